#pragma once

// The rules every camera part relies on: which picture formats of a camera
// are offered and in which order, which one is closest to a request, which
// media type is set for a request (with a rate the camera does not list),
// how an NV12 frame of a media type is laid out, and the texts of error
// numbers and pixel layouts. Logic over values only: no state, no thread.

#include "v/v_CaptureDevice.h"
#include "v/v_WebcamFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace v {

// Two rates closer than this are the same rate.
inline constexpr float kFrameRateTolerance = 0.05f;

// One listed media type, kept only while a type is being chosen.
struct WebcamMediaType {
  CaptureMediaType mediaType;
  std::uint32_t subtype = 0;
  CaptureRate minimumRate;
  CaptureRate maximumRate;
};

// What was chosen for a request.
struct WebcamCaptureType {
  // The type to set on the camera: its own, or a copy at another rate; none
  // when nothing was chosen.
  std::optional<CaptureMediaType> typeToSet;
  // The camera's own type that was chosen.
  std::optional<CaptureMediaType> nativeType;
  // Whether the type to set is the native type itself.
  bool typeToSetIsNative = false;
  std::uint32_t subtype = 0;
  // What the type to set delivers, and the native type at its own rate.
  WebcamFormat chosenFormat;
  WebcamFormat nativeFormat;
};

// How an NV12 frame lies in memory.
struct WebcamFrameLayout {
  // Visible size in pixels.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Luma rows stored before the chroma plane (the coded height).
  std::int32_t rows = 0;
  // Bytes from one row to the next, never less than the coded width.
  std::int32_t stride = 0;
};

// Appends one format per usable media type of the handler (every
// uncompressed one before every MJPG one) and, when mediaTypes is given, the
// type at the same index. The listed rate is the highest the type allows.
void ListFormats(CaptureTypeHandler &handler, std::vector<WebcamFormat> &formats,
                 std::vector<WebcamMediaType> *mediaTypes);

// -1 when a is the better match for the request, 1 when b is, 0 when they
// are equal by this criterion.
int CompareFormatSize(const WebcamFormat &a, const WebcamFormat &b, const WebcamFormat &requested);
int CompareFormatRate(const WebcamFormat &a, const WebcamFormat &b, const WebcamFormat &requested);

// Sorts by area, width and rate, and drops repeats (same size, rates within
// the tolerance), keeping the first of each run.
void OrderFormats(std::vector<WebcamFormat> &formats);

// Lists the handler's formats into `formats` and chooses the type to set for
// the request; nothing requested stands for 1920 x 1080 at 30 without a rate
// change.
void ChooseCaptureType(CaptureTypeHandler &handler, const WebcamFormat &requested,
                       std::vector<WebcamFormat> &formats, WebcamCaptureType &result);

// The rate of an average frame duration in 100-nanosecond units.
CaptureRate AverageTimePerFrameToFrameRate(std::uint64_t averageTimePerFrame);

// The layout of an NV12 frame of the type; false without a usable size.
bool GetFrameLayout(const CaptureMediaType &mediaType, WebcamFrameLayout &layout);

// The text of a negative error number, with a hint for the ones a user can
// act on.
std::string ErrorText(int result);
// The four letters of a pixel layout, or "RGB".
std::string SubtypeName(std::uint32_t subtype);

} // namespace v
