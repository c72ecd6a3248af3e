/*
 * Turns the media types a camera reports into sizes and rates, picks the entry closest to a
 * request and derives from it the type to set. ChooseCaptureType leads the way: ListFormats fills
 * two parallel vectors, WebcamDevice::FindBestFormat returns an index into the first, and the same
 * index reads the second. The formats must therefore not be sorted or thinned between listing and
 * choosing. Rates travel as fractions in the media types but as floats in the listed formats, so
 * float rates are compared with a tolerance.
 */
#include "v/v_CaptureFormats.h"

#include "v/v_WebcamDevice.h"

#include <Poco/Format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

namespace v {

namespace {

// The uncompressed layouts that are offered, in this order of preference.
constexpr std::array<std::uint32_t, 9> kUncompressed = {
    CaptureSubtype::NV12,  CaptureSubtype::YUY2,  CaptureSubtype::UYVY,
    CaptureSubtype::I420,  CaptureSubtype::IYUV,  CaptureSubtype::YV12,
    CaptureSubtype::RGB24, CaptureSubtype::RGB32, CaptureSubtype::ARGB32};

bool IsUncompressed(std::uint32_t subtype) {
  return std::find(kUncompressed.begin(), kUncompressed.end(), subtype) != kUncompressed.end();
}

// Widened before multiplying, because 65536 x 65536 already exceeds 32 bits.
std::int64_t Area(const WebcamFormat &format) {
  return static_cast<std::int64_t>(format.width) * format.height;
}

bool RatesEqual(float a, float b) {
  return std::fabs(a - b) < kFrameRateTolerance;
}

// One pass of ListFormats: the uncompressed types, or the MJPG ones.
void ListPass(CaptureTypeHandler &handler, std::uint32_t count, bool compressed,
              std::vector<WebcamFormat> &formats, std::vector<WebcamMediaType> *mediaTypes) {
  for (std::uint32_t i = 0; i < count; ++i) {
    CaptureMediaType type;
    if (!handler.GetMediaTypeByIndex(i, type)) {
      continue;
    }
    const std::uint32_t subtype = type.subtype.value_or(0);
    const CaptureRate nominal = type.frameRate.value_or(CaptureRate{});
    // A subtype that is neither in kUncompressed nor MJPG fails this test in both passes and is
    // not listed.
    if (compressed ? subtype != CaptureSubtype::MJPG : !IsUncompressed(subtype)) {
      continue;
    }
    const std::uint32_t width = type.width.value_or(0);
    const std::uint32_t height = type.height.value_or(0);
    if (width == 0 || height == 0) {
      continue;
    }
    // Stays unset when the type gives neither a range nor a nominal rate, so readers check IsSet
    // first.
    CaptureRate minimum = nominal;
    if (type.rateRangeMin && type.rateRangeMin->IsSet()) {
      minimum = *type.rateRangeMin;
    }
    CaptureRate maximum;
    if (type.rateRangeMax && type.rateRangeMax->IsSet()) {
      maximum = *type.rateRangeMax;
    } else if (nominal.IsSet()) {
      maximum = nominal;
    } else {
      continue;
    }
    formats.push_back({static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                       static_cast<float>(maximum.ToDouble())});
    // Each accepted type is pushed to both vectors in the same step; a skip between the two pushes
    // would shift the indexes apart.
    if (mediaTypes) {
      mediaTypes->push_back({type, subtype, minimum, maximum});
    }
  }
}

} // namespace

void ListFormats(CaptureTypeHandler &handler, std::vector<WebcamFormat> &formats,
                 std::vector<WebcamMediaType> *mediaTypes) {
  std::uint32_t count = 0;
  if (!handler.GetMediaTypeCount(count)) {
    return;
  }
  ListPass(handler, count, false, formats, mediaTypes);
  ListPass(handler, count, true, formats, mediaTypes);
}

// A format covering the request in both dimensions beats one that does not. Among covering formats
// the smallest area wins, otherwise the largest. For 1280 x 720, 1920 x 1080 beats 3840 x 2160,
// and both beat 800 x 600, which in turn beats 640 x 480.
int CompareFormatSize(const WebcamFormat &a, const WebcamFormat &b, const WebcamFormat &requested) {
  const std::int64_t areaA = Area(a);
  const std::int64_t areaB = Area(b);
  // With just one dimension requested, the other is zero or less and any real size satisfies it
  // below.
  if (requested.width <= 0 && requested.height <= 0) {
    if (areaA == areaB) {
      return 0;
    }
    return areaA > areaB ? -1 : 1;
  }
  const bool fitsA = a.width >= requested.width && a.height >= requested.height;
  const bool fitsB = b.width >= requested.width && b.height >= requested.height;
  if (fitsA != fitsB) {
    return fitsA ? -1 : 1;
  }
  if (areaA == areaB) {
    return 0;
  }
  if (fitsA) {
    return areaA < areaB ? -1 : 1;
  }
  return areaA > areaB ? -1 : 1;
}

int CompareFormatRate(const WebcamFormat &a, const WebcamFormat &b, const WebcamFormat &requested) {
  if (RatesEqual(a.frameRate, b.frameRate)) {
    return 0;
  }
  // The lowest rate that reaches the request wins. For 30, a rate of 29.97 counts as reaching it
  // (limit 29.95) and beats 60; if neither reaches it, as with 15 and 24, the higher one wins.
  if (requested.frameRate > 0) {
    const bool reachesA = a.frameRate >= requested.frameRate - kFrameRateTolerance;
    const bool reachesB = b.frameRate >= requested.frameRate - kFrameRateTolerance;
    if (reachesA != reachesB) {
      return reachesA ? -1 : 1;
    }
    if (reachesA) {
      return a.frameRate < b.frameRate ? -1 : 1;
    }
  }
  return a.frameRate > b.frameRate ? -1 : 1;
}

void OrderFormats(std::vector<WebcamFormat> &formats) {
  std::stable_sort(formats.begin(), formats.end(),
                   [](const WebcamFormat &a, const WebcamFormat &b) {
                     if (Area(a) != Area(b)) {
                       return Area(a) < Area(b);
                     }
                     // Separates sizes of equal area, such as 1280 x 720 and 720 x 1280, so that
                     // equal sizes end up adjacent for the pass below.
                     if (a.width != b.width) {
                       return a.width < b.width;
                     }
                     return a.frameRate < b.frameRate;
                   });
  std::vector<WebcamFormat> kept;
  kept.reserve(formats.size());
  for (const WebcamFormat &format : formats) {
    // Compares with the last kept entry, not the last one seen. Of 29.90, 29.94 and 29.98 the
    // second is dropped, but the third is 0.08 from the first and stays.
    if (!kept.empty() && kept.back().width == format.width && kept.back().height == format.height &&
        RatesEqual(kept.back().frameRate, format.frameRate)) {
      continue;
    }
    kept.push_back(format);
  }
  formats.swap(kept);
}

CaptureRate AverageTimePerFrameToFrameRate(std::uint64_t averageTimePerFrame) {
  // The broadcast rates of 1000/1001 whose frame durations are rounded.
  struct Known {
    std::uint64_t duration;
    CaptureRate rate;
  };
  static constexpr Known kKnown[] = {
      {417083, {24000, 1001}}, {333667, {30000, 1001}}, {166833, {60000, 1001}}};
  for (const Known &known : kKnown) {
    if (known.duration == averageTimePerFrame) {
      return known.rate;
    }
  }
  // Without this, the reduction below would produce the fraction 1/0.
  if (averageTimePerFrame == 0) {
    return {};
  }
  // One second in 100-nanosecond units over the duration, in lowest terms: 400000 becomes 25/1.
  std::uint64_t numerator = 10000000;
  std::uint64_t denominator = averageTimePerFrame;
  const std::uint64_t divisor = std::gcd(numerator, denominator);
  numerator /= divisor;
  denominator /= divisor;
  // A duration beyond 32 bits is kept as a coarser fraction of the same rate.
  while (denominator > 0xFFFFFFFFull) {
    // Rounding up keeps the numerator at 1 or more; plain halving would end at 0.
    numerator = (numerator + 1) / 2;
    denominator /= 2;
  }
  return {static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(denominator)};
}

void ChooseCaptureType(CaptureTypeHandler &handler, const WebcamFormat &requested,
                       std::vector<WebcamFormat> &formats, WebcamCaptureType &result) {
  std::vector<WebcamMediaType> mediaTypes;
  // The formats vector must arrive empty: listing appends to it while mediaTypes starts empty, and
  // one index is used for both.
  ListFormats(handler, formats, &mediaTypes);

  // The default steers just the search. The rate test further down reads the request itself, so
  // with no rate requested the target stays the type's maximum.
  WebcamFormat effective = requested;
  if (requested.width <= 0 && requested.height <= 0 && requested.frameRate <= 0) {
    effective = {1920, 1080, 30.0f};
  }
  const std::int32_t index = WebcamDevice::FindBestFormat(formats, effective);
  // Nothing matched, so the result keeps what the caller passed in.
  if (index < 0) {
    return;
  }
  const WebcamMediaType &chosen = mediaTypes[static_cast<std::size_t>(index)];
  const WebcamFormat &listed = formats[static_cast<std::size_t>(index)];

  CaptureRate target = chosen.maximumRate;
  if (requested.frameRate > 0 && requested.frameRate < listed.frameRate - kFrameRateTolerance) {
    // A request below the type's range is raised to the minimum: 15 against a minimum of 20 gives
    // 20.
    if (chosen.minimumRate.IsSet() &&
        chosen.minimumRate.ToDouble() + kFrameRateTolerance >= requested.frameRate) {
      target = chosen.minimumRate;
    } else {
      // Adding 0.5 rounds to the nearest duration. 29.97 gives 333667, which the table of known
      // durations turns into exactly 30000/1001.
      target = AverageTimePerFrameToFrameRate(
          static_cast<std::uint64_t>(10000000.0 / requested.frameRate + 0.5));
    }
  }
  const CaptureRate nominal = chosen.mediaType.frameRate.value_or(CaptureRate{});

  result.nativeType = chosen.mediaType;
  result.subtype = chosen.subtype;
  // A zero denominator cannot be divided by, so the listed maximum stands in for the nominal rate.
  result.nativeFormat = {listed.width, listed.height,
                         nominal.denominator != 0 ? static_cast<float>(nominal.ToDouble())
                                                  : listed.frameRate};
  result.chosenFormat = result.nativeFormat;
  if (target.IsSet() && target != nominal) {
    // The rate is changed on a copy, so nativeType still describes what the camera listed.
    CaptureMediaType copy = chosen.mediaType;
    copy.frameRate = target;
    result.typeToSet = copy;
    result.typeToSetIsNative = false;
    result.chosenFormat.frameRate = static_cast<float>(target.ToDouble());
  } else {
    result.typeToSet = chosen.mediaType;
    result.typeToSetIsNative = true;
  }
}

bool GetFrameLayout(const CaptureMediaType &mediaType, WebcamFrameLayout &layout) {
  const std::uint32_t codedWidth = mediaType.width.value_or(0);
  const std::uint32_t codedHeight = mediaType.height.value_or(0);
  // Sizes above 0x7FFFFFFF would turn negative in the signed layout fields. On failure the layout
  // is left untouched.
  if (codedWidth == 0 || codedHeight == 0 || codedWidth > 0x7FFFFFFF || codedHeight > 0x7FFFFFFF) {
    return false;
  }
  layout.width = static_cast<std::int32_t>(codedWidth);
  layout.height = static_cast<std::int32_t>(codedHeight);
  layout.rows = static_cast<std::int32_t>(codedHeight);
  // The aperture shrinks the visible size but not the rows. A coded 1920 x 1088 with a 1920 x 1080
  // aperture gives height 1080 and rows 1088, so the chroma plane is still found after 1088 rows.
  if (mediaType.aperture && mediaType.aperture->width > 0 && mediaType.aperture->height > 0) {
    layout.width = std::min(mediaType.aperture->width, layout.width);
    layout.height = std::min(mediaType.aperture->height, layout.height);
  }
  // NV12 rows hold one byte a pixel.
  layout.stride = mediaType.defaultStride.value_or(static_cast<std::int32_t>(codedWidth));
  // Also replaces a negative stride.
  if (layout.stride < static_cast<std::int32_t>(codedWidth)) {
    layout.stride = static_cast<std::int32_t>(codedWidth);
  }
  return true;
}

std::string ErrorText(int result) {
  // Either sign is accepted. On Linux -16 gives "EBUSY" plus the hint below; a number without a
  // name is printed with the sign it came with.
  const int number = result < 0 ? -result : result;
  const char *name = number != 0 ? strerrorname_np(number) : nullptr;
  std::string text = name ? std::string(name) : Poco::format("error %d", result);
  switch (number) {
  case EACCES:
  case EPERM:
    text += " (access denied, check the device's permissions)";
    break;
  case EBUSY:
    text += " (device in use by another application)";
    break;
  case ENODEV:
    text += " (device removed)";
    break;
  default:
    break;
  }
  return text;
}

std::string SubtypeName(std::uint32_t subtype) {
  if (subtype <= 255) {
    return "RGB";
  }
  std::string name(4, ' ');
  for (int i = 0; i < 4; ++i) {
    // The lowest byte is the first letter: 0x3231564E reads 4E, 56, 31, 32 and gives "NV12".
    name[static_cast<std::size_t>(i)] = static_cast<char>((subtype >> (8 * i)) & 0xFF);
  }
  return name;
}

} // namespace v
