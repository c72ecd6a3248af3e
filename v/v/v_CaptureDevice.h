#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace v {

// A frame rate as a fraction of frames per second; either part 0: not given.
struct CaptureRate {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;

  bool IsSet() const { return numerator != 0 && denominator != 0; }
  double ToDouble() const {
    return denominator != 0 ? static_cast<double>(numerator) / denominator : 0.0;
  }
  bool operator==(const CaptureRate &other) const = default;
};

// The part of a coded picture that is meant to be seen.
struct CaptureAperture {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Pixel layouts of camera pictures: four-character codes, lowest byte first,
// except the RGB layouts, which carry small numbers.
namespace CaptureSubtype {
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}
inline constexpr std::uint32_t NV12 = FourCC('N', 'V', '1', '2');
inline constexpr std::uint32_t YUY2 = FourCC('Y', 'U', 'Y', '2');
inline constexpr std::uint32_t UYVY = FourCC('U', 'Y', 'V', 'Y');
inline constexpr std::uint32_t I420 = FourCC('I', '4', '2', '0');
inline constexpr std::uint32_t IYUV = FourCC('I', 'Y', 'U', 'V');
inline constexpr std::uint32_t YV12 = FourCC('Y', 'V', '1', '2');
inline constexpr std::uint32_t RGB24 = 20;
inline constexpr std::uint32_t RGB32 = 22;
inline constexpr std::uint32_t ARGB32 = 21;
inline constexpr std::uint32_t MJPG = FourCC('M', 'J', 'P', 'G');
} // namespace CaptureSubtype

// One picture format a camera offers, or the one it delivers. Every
// attribute may be missing, as a driver may not tell it.
struct CaptureMediaType {
  std::optional<std::uint32_t> subtype;
  // Coded width and height in pixels.
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  // The rate the camera runs at when this type is set.
  std::optional<CaptureRate> frameRate;
  // The slowest and the fastest rate this type allows.
  std::optional<CaptureRate> rateRangeMin;
  std::optional<CaptureRate> rateRangeMax;
  std::optional<CaptureAperture> aperture;
  // Bytes from one row to the next.
  std::optional<std::int32_t> defaultStride;
  // The platform's own code of the pixel layout, so the type can be set
  // again exactly as it was listed.
  std::uint32_t platformFormat = 0;
};

// Where a camera sits in its device.
struct CaptureLocation {
  // 0 external or not given, 1 front panel, 2 back panel.
  std::int32_t panel = 0;
  // Degrees the sensor is mounted at, a multiple of 90.
  std::int32_t mounting = 0;
};

// The media types of one open camera: what it offers and which one it uses.
class CaptureTypeHandler {
public:
  virtual ~CaptureTypeHandler();

  // False when the number of types cannot be told.
  virtual bool GetMediaTypeCount(std::uint32_t &count) = 0;
  // False for an index that cannot be read.
  virtual bool GetMediaTypeByIndex(std::uint32_t index, CaptureMediaType &type) = 0;
  // Makes the camera deliver the type: 0, or a negative error number when it
  // refuses (also when it would deliver another rate or size).
  virtual int SetCurrentMediaType(const CaptureMediaType &type) = 0;
};

// One captured NV12 frame, shared between the capture side that fills it
// and the main thread that copies it out; its storage is reused from frame
// to frame.
struct CaptureSample {
  std::vector<std::uint8_t> bytes;
  // Bytes of the frame at the start of `bytes`.
  std::size_t length = 0;
  // Bytes from one row to the next when the frame is a 2-D image; 0 for a
  // plain block, whose rows follow the layout's stride.
  std::int32_t pitch = 0;
};

// Flags of a delivered sample.
namespace CaptureReaderFlag {
inline constexpr std::uint32_t Error = 0x1;
inline constexpr std::uint32_t EndOfStream = 0x2;
inline constexpr std::uint32_t CurrentMediaTypeChanged = 0x20;
} // namespace CaptureReaderFlag

// Events of a reader's camera.
namespace CaptureEvent {
inline constexpr std::int32_t DeviceRemoved = 800;
inline constexpr std::int32_t DevicePreempted = 801;
} // namespace CaptureEvent

// Told by a reader about its frames and its camera, on the reader's own
// thread.
class CaptureReaderCallback {
public:
  virtual ~CaptureReaderCallback();
  // The answer to one ReadSample: a status (0 or a negative error number),
  // flags and the frame (none on an error or at the end of the stream).
  virtual void OnReadSample(int status, std::uint32_t flags,
                            const std::shared_ptr<CaptureSample> &sample) = 0;
  // Something happened to the camera: an event code with its status.
  virtual void OnEvent(std::int32_t type, int status) = 0;
};

// One open camera: its media types, and a reader that delivers its frames
// as NV12. Destroying it stops the reader and closes the camera.
class CaptureDevice : public CaptureTypeHandler {
public:
  // Where the camera sits; panel 0 when the device does not say.
  virtual CaptureLocation GetLocation() = 0;

  // The type the camera delivers now; false when it cannot be read.
  virtual bool GetCurrentMediaType(CaptureMediaType &type) = 0;
  // Makes the reader of the current type, delivering to the callback, which
  // it keeps until it is shut down: 0 or a negative error number.
  virtual int CreateReader(std::shared_ptr<CaptureReaderCallback> callback) = 0;
  // Makes the reader deliver NV12 frames of the current size: 0, or a
  // negative error number when the camera's layout cannot be converted.
  virtual int SetOutputNV12() = 0;
  // The NV12 type the reader delivers (size, visible part, stride).
  virtual bool GetOutputMediaType(CaptureMediaType &type) = 0;
  // Asks for the next frame; the reader answers once through OnReadSample.
  // 0 or a negative error number.
  virtual int ReadSample() = 0;
  // Stops the reader: when this returns, it calls its callback no more and
  // has let go of it. Also done by the destructor.
  virtual void Shutdown() = 0;
};

} // namespace v
