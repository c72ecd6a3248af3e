#pragma once

#include "v/v_CaptureDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace v::native {

struct FFmpegFunctions;

// A scaler context and the source it was set up for.
struct NV12Scaler {
  NV12Scaler() = default;
  ~NV12Scaler();
  NV12Scaler(const NV12Scaler &) = delete;
  NV12Scaler &operator=(const NV12Scaler &) = delete;

  SwsContext *context = nullptr;
  int format = -1;
  bool fullRange = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Scales a picture into NV12 at its own size: `rows` luma rows of `pitch`
// bytes, then the interleaved chroma rows. YUV values pass unchanged (the
// decoders' full-range layouts are taken as their plain ones with a full
// range); RGB becomes full-range YUV. The scaler is set up again only when
// the source changes. False when it cannot be made or does not fill the
// picture.
bool ScaleToNV12(NV12Scaler &scaler, const std::uint8_t *const planes[4], const int strides[4],
                 int format, bool fullRange, std::int32_t width, std::int32_t height,
                 std::uint8_t *target, std::int32_t pitch, std::int32_t rows);

// Turns a camera's frames into NV12: NV12 itself is copied, the other
// uncompressed layouts go through libswscale, MJPEG is decoded by libavcodec
// first. Luma comes out full range, as the conversion shader reads it: YUV
// values pass unchanged and RGB becomes full-range YUV. One converter serves
// one reader thread; nothing is allocated per frame once the first frame
// has been made.
class NV12Converter {
public:
  NV12Converter();
  ~NV12Converter();
  NV12Converter(const NV12Converter &) = delete;
  NV12Converter &operator=(const NV12Converter &) = delete;

  // Whether frames of this V4L2 pixel format can be converted.
  static bool CanConvert(std::uint32_t pixelFormat);

  // Prepares for frames of the format at the coded size, with the driver's
  // row length (0 when it gives none) and, for NV12, its luma rows. False
  // for a layout that cannot be converted.
  bool Init(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
            std::int32_t bytesPerLine, std::int32_t rows);

  // The layout of the frames it makes.
  std::int32_t GetPitch() const { return pitch_; }
  std::int32_t GetRows() const { return rows_; }

  // Converts one frame of `length` bytes into the sample (a 2-D NV12
  // image). False for a frame that cannot be read: shorter than its layout,
  // or a JPEG that does not decode to the size.
  bool Convert(const std::uint8_t *data, std::size_t length, CaptureSample &sample);

private:
  bool ConvertPlanes(const std::uint8_t *const planes[4], const int strides[4], int sourceFormat,
                     bool fullRangeSource, CaptureSample &sample);
  void Reset();

  std::uint32_t pixelFormat_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t bytesPerLine_ = 0;
  std::int32_t sourceRows_ = 0;
  std::int32_t pitch_ = 0;
  std::int32_t rows_ = 0;
  // FFmpeg's functions, from the first format that needs them on.
  const FFmpegFunctions *ff_ = nullptr;
  NV12Scaler scaler_;
  AVCodecContext *decoder_ = nullptr;
  AVPacket *packet_ = nullptr;
  AVFrame *frame_ = nullptr;
  // A JPEG copied with the padding the decoder reads past its end.
  std::vector<std::uint8_t> padded_;
};

} // namespace v::native
