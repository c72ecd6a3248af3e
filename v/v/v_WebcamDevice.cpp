/*
 * Picks the camera format closest to a request in one pass that keeps the best entry so far.
 */
#include "v/v_WebcamDevice.h"

#include "v/v_CaptureFormats.h"

namespace v {

std::int32_t WebcamDevice::FindBestFormat(const std::vector<WebcamFormat> &formats,
                                          const WebcamFormat &requested) {
  const bool sizeFirst = requested.width > 0 || requested.height > 0;
  std::int32_t best = -1;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (best < 0) {
      best = static_cast<std::int32_t>(i);
      continue;
    }
    const WebcamFormat &a = formats[i];
    const WebcamFormat &b = formats[static_cast<std::size_t>(best)];
    int result =
        sizeFirst ? CompareFormatSize(a, b, requested) : CompareFormatRate(a, b, requested);
    // A tie on the first criterion is settled by the other one. A tie on both keeps the earlier
    // entry, since only an exact -1 replaces the best.
    if (result == 0) {
      result = sizeFirst ? CompareFormatRate(a, b, requested) : CompareFormatSize(a, b, requested);
    }
    if (result == -1) {
      best = static_cast<std::int32_t>(i);
    }
  }
  return best;
}

} // namespace v
