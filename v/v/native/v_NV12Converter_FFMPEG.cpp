/*
 * Turns camera frames in V4L2 pixel formats into NV12 pictures. Init fixes the format, the size
 * and the output layout and opens a decoder for JPEG; it has to succeed before Convert is used.
 * Convert checks the length of the data and then copies NV12 as it is, describes packed or planar
 * data by plane pointers, or decodes a JPEG. All but the copy pass through ConvertPlanes to
 * ScaleToNV12, which keeps its scaling context from frame to frame.
 */
#include "v/native/v_NV12Converter_FFMPEG.h"

#include "v/native/v_FFmpegFunctions_FFMPEG.h"

#include <linux/videodev2.h>

#include <cstring>

namespace v::native {

namespace {

// Larger pictures are no camera's; refused before anything is allocated.
constexpr std::int32_t kMaxSide = 16384;

// AV_PIX_FMT_NONE doubles as the answer "not packed", which CanConvert, Init and Convert test for.
AVPixelFormat PackedFormat(std::uint32_t pixelFormat) {
  switch (pixelFormat) {
  case V4L2_PIX_FMT_YUYV:
    return AV_PIX_FMT_YUYV422;
  case V4L2_PIX_FMT_UYVY:
    return AV_PIX_FMT_UYVY422;
  case V4L2_PIX_FMT_BGR24:
    return AV_PIX_FMT_BGR24;
  case V4L2_PIX_FMT_XBGR32:
  case V4L2_PIX_FMT_BGR32:
    return AV_PIX_FMT_BGR0;
  // V4L2 and FFmpeg name the same layout differently: the bytes lie in memory as B, G, R, A.
  case V4L2_PIX_FMT_ABGR32:
    return AV_PIX_FMT_BGRA;
  default:
    return AV_PIX_FMT_NONE;
  }
}

bool IsPlanar420(std::uint32_t pixelFormat) {
  return pixelFormat == V4L2_PIX_FMT_YUV420 || pixelFormat == V4L2_PIX_FMT_YVU420;
}

bool IsJPEG(std::uint32_t pixelFormat) {
  return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

} // namespace

NV12Scaler::~NV12Scaler() {
  // A context exists only once the functions are loaded.
  if (context) {
    FFmpegFunctions::Get()->sws_freeContext(context);
  }
}

// `rows` is the number of luma rows before the chroma plane and may exceed `height`. The target
// must hold `pitch` * `rows` bytes plus `pitch` bytes for each chroma row.
bool ScaleToNV12(NV12Scaler &scaler, const std::uint8_t *const planes[4], const int strides[4],
                 int format, bool fullRange, std::int32_t width, std::int32_t height,
                 std::uint8_t *target, std::int32_t pitch, std::int32_t rows) {
  const FFmpegFunctions *functions = FFmpegFunctions::Get();
  if (!functions) {
    return false;
  }
  const FFmpegFunctions &ff = *functions;
  // The full-range layouts are the plain ones with a range.
  AVPixelFormat source = static_cast<AVPixelFormat>(format);
  // Done before the context is compared, so YUVJ420P and YUV420P marked as full range share one
  // context.
  switch (source) {
  case AV_PIX_FMT_YUVJ420P:
    source = AV_PIX_FMT_YUV420P;
    fullRange = true;
    break;
  case AV_PIX_FMT_YUVJ422P:
    source = AV_PIX_FMT_YUV422P;
    fullRange = true;
    break;
  case AV_PIX_FMT_YUVJ444P:
    source = AV_PIX_FMT_YUV444P;
    fullRange = true;
    break;
  default:
    break;
  }
  if (!scaler.context || scaler.format != source || scaler.fullRange != fullRange ||
      scaler.width != width || scaler.height != height) {
    // Freeing a null context is allowed, which covers the first call. If the new one cannot be
    // made, the context stays null and the next call tries again.
    ff.sws_freeContext(scaler.context);
    scaler.context = ff.sws_getContext(width, height, source, width, height, AV_PIX_FMT_NV12,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
    scaler.format = source;
    scaler.fullRange = fullRange;
    scaler.width = width;
    scaler.height = height;
    if (!scaler.context) {
      return false;
    }
    int *inverse = nullptr;
    int *table = nullptr;
    int sourceRange = 0;
    int targetRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    // Read first and written back below, so that only the two ranges change and the colour tables,
    // brightness, contrast and saturation stay as they were.
    ff.sws_getColorspaceDetails(scaler.context, &inverse, &sourceRange, &table, &targetRange,
                                &brightness, &contrast, &saturation);
    const AVPixFmtDescriptor *description = ff.av_pix_fmt_desc_get(source);
    const bool rgb = description && (description->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    // `fullRange` can only raise the range; false keeps what the library chose for this format.
    sourceRange = fullRange ? 1 : sourceRange;
    // YUV keeps its values; RGB becomes full-range YUV.
    targetRange = rgb ? 1 : sourceRange;
    ff.sws_setColorspaceDetails(scaler.context, inverse, sourceRange, table, targetRange,
                                brightness, contrast, saturation);
  }
  // NV12 has two planes, luma and then interleaved chroma. With a pitch of 1920 and 1080 rows the
  // chroma starts at byte 2073600.
  std::uint8_t *const targets[4] = {target, target + static_cast<std::size_t>(pitch) * rows,
                                    nullptr, nullptr};
  const int targetStrides[4] = {pitch, pitch, 0, 0};
  return ff.sws_scale(scaler.context, planes, strides, 0, height, targets, targetStrides) == height;
}

NV12Converter::NV12Converter() = default;

NV12Converter::~NV12Converter() {
  Reset();
}

void NV12Converter::Reset() {
  // Nothing of FFmpeg's was made before its functions were loaded.
  if (ff_) {
    ff_->sws_freeContext(scaler_.context);
    // Cleared so that the destructor of `scaler_` does not free it a second time. The three calls
    // below null their pointers themselves, so Reset may run repeatedly.
    scaler_.context = nullptr;
    ff_->avcodec_free_context(&decoder_);
    ff_->av_packet_free(&packet_);
    ff_->av_frame_free(&frame_);
  }
}

bool NV12Converter::CanConvert(std::uint32_t pixelFormat) {
  return pixelFormat == V4L2_PIX_FMT_NV12 || IsPlanar420(pixelFormat) || IsJPEG(pixelFormat) ||
         PackedFormat(pixelFormat) != AV_PIX_FMT_NONE;
}

bool NV12Converter::Init(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                         std::int32_t bytesPerLine, std::int32_t rows) {
  Reset();
  // The limit on the line length allows four bytes per pixel at the greatest width.
  if (!CanConvert(pixelFormat) || width <= 0 || height <= 0 || width > kMaxSide ||
      height > kMaxSide || bytesPerLine < 0 || bytesPerLine > 4 * kMaxSide) {
    return false;
  }
  // The camera's first format loads the libraries; without them only NV12
  // itself, a copy, can be served.
  if (pixelFormat != V4L2_PIX_FMT_NV12 && !ff_) {
    ff_ = FFmpegFunctions::Get();
    if (!ff_) {
      return false;
    }
  }
  pixelFormat_ = pixelFormat;
  width_ = width;
  height_ = height;
  if (pixelFormat == V4L2_PIX_FMT_NV12) {
    pitch_ = bytesPerLine >= width ? bytesPerLine : width;
    // A buffer may have spare rows between luma and chroma: 1088 is kept for a height of 1080,
    // while 0 falls back to 1080.
    rows_ = rows >= height && rows <= kMaxSide ? rows : height;
    return true;
  }
  // Rounds up to a multiple of 64: 1366 becomes 1408, and 1920 stays.
  pitch_ = (width + 63) & ~63;
  rows_ = height;
  const AVPixelFormat packed = PackedFormat(pixelFormat);
  if (packed != AV_PIX_FMT_NONE) {
    // The least a row can take, such as 1280 bytes for YUYV at a width of 640; a smaller reported
    // value is replaced by it.
    const int minimum = ff_->av_image_get_linesize(packed, width, 0);
    bytesPerLine_ = bytesPerLine >= minimum ? bytesPerLine : minimum;
  } else {
    bytesPerLine_ = bytesPerLine >= width ? bytesPerLine : width;
  }
  if (IsJPEG(pixelFormat)) {
    const AVCodec *codec = ff_->avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    decoder_ = codec ? ff_->avcodec_alloc_context3(codec) : nullptr;
    packet_ = ff_->av_packet_alloc();
    frame_ = ff_->av_frame_alloc();
    // avcodec_open2 is reached only when all three objects exist; on failure Reset frees those
    // that do.
    if (!decoder_ || !packet_ || !frame_ || ff_->avcodec_open2(decoder_, codec, nullptr) < 0) {
      Reset();
      return false;
    }
  }
  return true;
}

bool NV12Converter::ConvertPlanes(const std::uint8_t *const planes[4], const int strides[4],
                                  int sourceFormat, bool fullRangeSource, CaptureSample &sample) {
  // The chroma rows are rounded up, so a height of 5 has 3 of them.
  const std::size_t length = static_cast<std::size_t>(pitch_) * rows_ +
                             static_cast<std::size_t>(pitch_) * ((height_ + 1) / 2);
  // The buffer only grows, so a reused sample need not allocate again; `length` tells how much of
  // it counts.
  if (sample.bytes.size() < length) {
    sample.bytes.resize(length);
  }
  if (!ScaleToNV12(scaler_, planes, strides, sourceFormat, fullRangeSource, width_, height_,
                   sample.bytes.data(), pitch_, rows_)) {
    return false;
  }
  sample.length = length;
  sample.pitch = pitch_;
  return true;
}

bool NV12Converter::Convert(const std::uint8_t *data, std::size_t length, CaptureSample &sample) {
  if (pixelFormat_ == 0 || !data) {
    return false;
  }
  const std::size_t chromaRows = static_cast<std::size_t>((height_ + 1) / 2);
  if (pixelFormat_ == V4L2_PIX_FMT_NV12) {
    const std::size_t needed =
        static_cast<std::size_t>(pitch_) * rows_ + static_cast<std::size_t>(pitch_) * chromaRows;
    if (length < needed) {
      return false;
    }
    if (sample.bytes.size() < needed) {
      sample.bytes.resize(needed);
    }
    // Copied with any padding, so the chroma stays at `pitch_` * `rows_`.
    std::memcpy(sample.bytes.data(), data, needed);
    sample.length = needed;
    sample.pitch = pitch_;
    return true;
  }
  const AVPixelFormat packed = PackedFormat(pixelFormat_);
  if (packed != AV_PIX_FMT_NONE) {
    if (length < static_cast<std::size_t>(bytesPerLine_) * height_) {
      return false;
    }
    const std::uint8_t *const planes[4] = {data, nullptr, nullptr, nullptr};
    const int strides[4] = {bytesPerLine_, 0, 0, 0};
    return ConvertPlanes(planes, strides, packed, false, sample);
  }
  if (IsPlanar420(pixelFormat_)) {
    // For 640x480 without padding, luma takes 307200 bytes and each chroma plane 320 * 240 =
    // 76800, together 460800.
    const std::size_t chromaStride = static_cast<std::size_t>(bytesPerLine_ + 1) / 2;
    const std::size_t lumaBytes = static_cast<std::size_t>(bytesPerLine_) * height_;
    const std::size_t chromaBytes = chromaStride * chromaRows;
    if (length < lumaBytes + 2 * chromaBytes) {
      return false;
    }
    const std::uint8_t *first = data + lumaBytes;
    const std::uint8_t *second = first + chromaBytes;
    // FFmpeg expects U before V, but YVU420 stores V first, so the two pointers change places.
    const bool swapped = pixelFormat_ == V4L2_PIX_FMT_YVU420;
    const std::uint8_t *const planes[4] = {data, swapped ? second : first, swapped ? first : second,
                                           nullptr};
    const int strides[4] = {bytesPerLine_, static_cast<int>(chromaStride),
                            static_cast<int>(chromaStride), 0};
    return ConvertPlanes(planes, strides, AV_PIX_FMT_YUV420P, false, sample);
  }
  // JPEG: the decoder reads a little past the end of its input.
  if (length == 0 || length > (std::size_t(1) << 30)) {
    return false;
  }
  if (padded_.size() < length + AV_INPUT_BUFFER_PADDING_SIZE) {
    padded_.resize(length + AV_INPUT_BUFFER_PADDING_SIZE);
  }
  std::memcpy(padded_.data(), data, length);
  // The buffer is reused, so bytes of a longer earlier frame could otherwise follow this one.
  std::memset(padded_.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  packet_->data = padded_.data();
  packet_->size = static_cast<int>(length);
  const int sent = ff_->avcodec_send_packet(decoder_, packet_);
  // The packet only borrowed `padded_`, which may move when it grows for a later frame.
  packet_->data = nullptr;
  packet_->size = 0;
  if (sent < 0 || ff_->avcodec_receive_frame(decoder_, frame_) < 0) {
    return false;
  }
  bool converted = false;
  // A picture of another size is dropped, because the output is laid out for the size given to
  // Init.
  if (frame_->width == width_ && frame_->height == height_) {
    converted = ConvertPlanes(frame_->data, frame_->linesize, frame_->format,
                              frame_->color_range == AVCOL_RANGE_JPEG, sample);
  }
  // Releases the picture whether or not it was converted, so the frame is empty for the next one.
  ff_->av_frame_unref(frame_);
  return converted;
}

} // namespace v::native
