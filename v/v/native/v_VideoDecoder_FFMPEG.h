#pragma once

#include "v/native/v_NV12Converter_FFMPEG.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace v::native {

// The first video stream of a file, decoded frame by frame into NV12.
//
// A project's media path is outside input: only a regular file is opened
// (so a pipe or a device cannot block the caller), libavformat reads it
// through this object alone, its nested opens are limited to the "file"
// protocol, and only the demuxers of plain video files may read it, so no
// playlist or concatenation can reach the network or other files.
class VideoDecoder_FFMPEG {
public:
  // The demuxers a file may be read with.
  static constexpr const char *kDemuxers = "mov,mp4,matroska,webm,avi,mpeg,mpegts,ogg,nut,ivf";
  // Larger pictures are refused before a frame is decoded.
  static constexpr std::int32_t kMaxSide = 16384;

  VideoDecoder_FFMPEG();
  ~VideoDecoder_FFMPEG();
  VideoDecoder_FFMPEG(const VideoDecoder_FFMPEG &) = delete;
  VideoDecoder_FFMPEG &operator=(const VideoDecoder_FFMPEG &) = delete;

  // Opens the file and reads its stream information: 0, or a negative error
  // number (an AVERROR). `reason` tells a user why it failed.
  int OpenInput(const std::string &path, std::string &reason);
  // Picks the first video stream, leaves every other unread, and opens its
  // decoder: 0, or a negative error number.
  int OpenVideoStream(std::string &reason);

  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // 100-nanosecond units; 0 when unknown.
  std::int64_t GetDuration() const { return duration_; }
  // The stream's nominal frame duration, 100-nanosecond units.
  std::int64_t GetFrameDuration() const { return frameDuration_; }

  // Decodes the next frame into `nv12` (rows of `pitch` bytes: `rows` luma
  // rows, then the interleaved chroma rows): 1 with a frame and its time in
  // 100-nanosecond units, 0 at the end of the stream, negative on an error.
  // The buffer's storage is reused.
  int DecodeNext(std::vector<std::uint8_t> &nv12, std::int32_t &pitch, std::int32_t &rows,
                 std::int64_t &time);
  // Goes to the key frame at or before the time and forgets what was being
  // decoded: 0 or a negative error number.
  int Seek(std::int64_t time);

  // The bytes a frame of that layout takes.
  static std::size_t FrameBytes(std::int32_t pitch, std::int32_t rows) {
    return static_cast<std::size_t>(pitch) * rows +
           static_cast<std::size_t>(pitch) * ((rows + 1) / 2);
  }

private:
  static int Read(void *opaque, std::uint8_t *buffer, int size);
  static std::int64_t SeekFile(void *opaque, std::int64_t offset, int whence);
  int Convert(std::vector<std::uint8_t> &nv12, std::int32_t &pitch, std::int32_t &rows);
  void Close();

  // FFmpeg's functions, from the first OpenInput of an existing file on.
  const FFmpegFunctions *ff_ = nullptr;
  std::FILE *file_ = nullptr;
  AVIOContext *io_ = nullptr;
  AVFormatContext *format_ = nullptr;
  AVCodecContext *decoder_ = nullptr;
  AVPacket *packet_ = nullptr;
  AVFrame *frame_ = nullptr;
  NV12Scaler scaler_;
  int stream_ = -1;
  bool draining_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int64_t duration_ = 0;
  std::int64_t frameDuration_ = 0;
};

} // namespace v::native
