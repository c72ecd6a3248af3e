/*
 * Reads a regular file through stdio callbacks, lets libavformat split it into packets and
 * libavcodec decode them, and scales each picture to NV12. OpenInput comes first, then
 * OpenVideoStream; until a decoder exists, DecodeNext and Seek return an error. The demuxer,
 * packet, frame and file position are shared by these calls without a lock, so only one thread at
 * a time may use an object. Times handed out count from the stream's start time.
 */
#include "v/native/v_VideoDecoder_FFMPEG.h"

#include "v/native/v_RegularFile_LINUX.h"

#include "v/native/v_FFmpegFunctions_FFMPEG.h"

#include <sys/stat.h>

#include <cerrno>

namespace v::native {

namespace {

constexpr AVRational k100ns{1, 10000000};
constexpr int kIOBufferSize = 1 << 16;

std::string ErrorString(const FFmpegFunctions &ff, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff.av_strerror(error, text, sizeof text);
  return text;
}

} // namespace

VideoDecoder_FFMPEG::VideoDecoder_FFMPEG() = default;

VideoDecoder_FFMPEG::~VideoDecoder_FFMPEG() {
  Close();
}

void VideoDecoder_FFMPEG::Close() {
  // Nothing of FFmpeg's was made before its functions were loaded.
  if (ff_) {
    ff_->sws_freeContext(scaler_.context);
    scaler_.context = nullptr;
    ff_->av_frame_free(&frame_);
    ff_->av_packet_free(&packet_);
    ff_->avcodec_free_context(&decoder_);
    ff_->avformat_close_input(&format_);
    // With custom I/O, avformat_close_input leaves this context to its owner. The buffer is taken
    // from the context because libavformat may have replaced the one OpenInput allocated.
    if (io_) {
      ff_->av_freep(&io_->buffer);
      ff_->avio_context_free(&io_);
    }
  }
  // The file goes last, since Read and SeekFile work on it for as long as the demuxer exists.
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

int VideoDecoder_FFMPEG::Read(void *opaque, std::uint8_t *buffer, int size) {
  auto *self = static_cast<VideoDecoder_FFMPEG *>(opaque);
  const std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(size), self->file_);
  // A short read is passed on as it is. Only a read of nothing is sorted into an error or the end,
  // which libavformat expects as AVERROR_EOF and not as 0.
  if (read == 0) {
    return std::ferror(self->file_) ? AVERROR(EIO) : AVERROR_EOF;
  }
  return static_cast<int>(read);
}

std::int64_t VideoDecoder_FFMPEG::SeekFile(void *opaque, std::int64_t offset, int whence) {
  auto *self = static_cast<VideoDecoder_FFMPEG *>(opaque);
  // This asks for the file's size and must leave the read position alone.
  if (whence == AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(::fileno(self->file_), &status) == 0 ? status.st_size : AVERROR(EIO);
  }
  // AVSEEK_FORCE may be combined with whence, but fseeko accepts only the plain origin values.
  if (::fseeko(self->file_, offset, whence & ~AVSEEK_FORCE) != 0) {
    return AVERROR(errno);
  }
  return ::ftello(self->file_);
}

int VideoDecoder_FFMPEG::OpenInput(const std::string &path, std::string &reason) {
  Close();
  file_ = OpenRegularFile(path);
  if (!file_) {
    reason = "not a readable file";
    return AVERROR(ENOENT);
  }
  // The libraries are loaded by the first file that exists.
  ff_ = FFmpegFunctions::Get();
  if (!ff_) {
    reason = "the video libraries cannot be loaded (" + FFmpegFunctions::GetError() + ")";
    return AVERROR(ENOSYS);
  }
  auto *buffer = static_cast<std::uint8_t *>(ff_->av_malloc(kIOBufferSize));
  io_ = buffer ? ff_->avio_alloc_context(buffer, kIOBufferSize, 0, this, &Read, nullptr, &SeekFile)
               : nullptr;
  format_ = ff_->avformat_alloc_context();
  if (!io_ || !format_) {
    // Once the context exists it owns the buffer and Close frees both. Without it the buffer would
    // leak; av_free accepts null when that allocation was what failed.
    if (!io_) {
      ff_->av_free(buffer);
    }
    reason = "out of memory";
    return AVERROR(ENOMEM);
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary *options = nullptr;
  ff_->av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  ff_->av_dict_set(&options, "protocol_whitelist", "file", 0);
  // The path only serves as a name here, because the bytes come through pb.
  int result = ff_->avformat_open_input(&format_, path.c_str(), nullptr, &options);
  ff_->av_dict_free(&options);
  if (result < 0) {
    // The context was freed by the failed open. A format that probing
    // recognised but the list leaves out (an animated GIF, a playlist) comes
    // back as a bare "Invalid argument", which tells the user nothing.
    reason = result == AVERROR(EINVAL)
                 ? std::string("not a video format this player reads (") + kDemuxers + ")"
                 : ErrorString(*ff_, result);
    return result;
  }
  result = ff_->avformat_find_stream_info(format_, nullptr);
  if (result < 0) {
    reason = ErrorString(*ff_, result);
    return result;
  }
  // The container's duration is in microseconds: 2500000 becomes 25000000 units, or 2.5 seconds.
  duration_ = format_->duration != AV_NOPTS_VALUE
                  ? ff_->av_rescale_q(format_->duration, AV_TIME_BASE_Q, k100ns)
                  : 0;
  return 0;
}

int VideoDecoder_FFMPEG::OpenVideoStream(std::string &reason) {
  if (!format_) {
    reason = "no input";
    return AVERROR(EINVAL);
  }
  stream_ = -1;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream *stream = format_->streams[i];
    // Cover art is stored as a video stream with a single picture, so it must not be taken for the
    // film.
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                       (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
    if (video && stream_ < 0) {
      stream_ = static_cast<int>(i);
    } else {
      stream->discard = AVDISCARD_ALL;
    }
  }
  if (stream_ < 0) {
    reason = "no video stream";
    return AVERROR_STREAM_NOT_FOUND;
  }
  AVStream *stream = format_->streams[stream_];
  width_ = stream->codecpar->width;
  height_ = stream->codecpar->height;
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide) {
    reason = "no usable picture size";
    return AVERROR_INVALIDDATA;
  }
  const AVCodec *codec = ff_->avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    reason = "no decoder for its video";
    return AVERROR_DECODER_NOT_FOUND;
  }
  decoder_ = ff_->avcodec_alloc_context3(codec);
  packet_ = ff_->av_packet_alloc();
  frame_ = ff_->av_frame_alloc();
  if (!decoder_ || !packet_ || !frame_) {
    reason = "out of memory";
    return AVERROR(ENOMEM);
  }
  int result = ff_->avcodec_parameters_to_context(decoder_, stream->codecpar);
  if (result >= 0) {
    // The decoder needs the packets' time base to interpret their timestamps; a thread count of 0
    // lets libavcodec choose one.
    decoder_->pkt_timebase = stream->time_base;
    decoder_->thread_count = 0;
    result = ff_->avcodec_open2(decoder_, codec, nullptr);
  }
  if (result < 0) {
    reason = ErrorString(*ff_, result);
    return result;
  }
  const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                              ? stream->avg_frame_rate
                              : stream->r_frame_rate;
  // A rate of 25/1 is inverted to 1/25 second, which gives 400000 units. Without a usable rate,
  // about 30 frames per second is assumed.
  frameDuration_ =
      rate.num > 0 && rate.den > 0 ? ff_->av_rescale_q(1, av_inv_q(rate), k100ns) : 333333;
  if (duration_ <= 0 && stream->duration != AV_NOPTS_VALUE) {
    duration_ = ff_->av_rescale_q(stream->duration, stream->time_base, k100ns);
  }
  return 0;
}

int VideoDecoder_FFMPEG::Convert(std::vector<std::uint8_t> &nv12, std::int32_t &pitch,
                                 std::int32_t &rows) {
  // The picture size can change within a stream, so the check made when opening is repeated for
  // each decoded frame.
  if (frame_->width <= 0 || frame_->height <= 0 || frame_->width > kMaxSide ||
      frame_->height > kMaxSide) {
    return AVERROR_INVALIDDATA;
  }
  // Rounds the width up to a multiple of 32: 1918 becomes 1920, 1920 stays, and 1921 becomes 1952.
  pitch = (frame_->width + 31) & ~31;
  rows = frame_->height;
  const std::size_t bytes = FrameBytes(pitch, rows);
  if (nv12.size() != bytes) {
    nv12.resize(bytes);
  }
  return ScaleToNV12(scaler_, frame_->data, frame_->linesize, frame_->format,
                     frame_->color_range == AVCOL_RANGE_JPEG, frame_->width, frame_->height,
                     nv12.data(), pitch, rows)
             ? 0
             : AVERROR(EINVAL);
}

// Asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN, because
// one packet may yield no frame or several. The loop ends with a frame, the end of the stream or
// an error.
int VideoDecoder_FFMPEG::DecodeNext(std::vector<std::uint8_t> &nv12, std::int32_t &pitch,
                                    std::int32_t &rows, std::int64_t &time) {
  if (!decoder_) {
    return AVERROR(EINVAL);
  }
  AVStream *stream = format_->streams[stream_];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  for (;;) {
    int result = ff_->avcodec_receive_frame(decoder_, frame_);
    if (result == 0) {
      // With a time base of 1/90000 and a start of 9000, a stamp of 12600 is 3600 ticks in, or
      // 400000 units. A frame without a stamp gets time 0.
      const std::int64_t stamp = frame_->best_effort_timestamp;
      time =
          stamp != AV_NOPTS_VALUE ? ff_->av_rescale_q(stamp - start, stream->time_base, k100ns) : 0;
      result = Convert(nv12, pitch, rows);
      ff_->av_frame_unref(frame_);
      return result == 0 ? 1 : result;
    }
    if (result == AVERROR_EOF) {
      return 0;
    }
    if (result != AVERROR(EAGAIN)) {
      return result;
    }
    // Nothing more can be fed after the null packet, so a decoder that still asks for input counts
    // as finished.
    if (draining_) {
      return 0;
    }
    result = ff_->av_read_frame(format_, packet_);
    if (result < 0) {
      // The end of the file, or a read that fails: what was sent is still
      // decoded.
      draining_ = true;
      ff_->avcodec_send_packet(decoder_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      // A damaged packet is skipped; the stream goes on.
      ff_->avcodec_send_packet(decoder_, packet_);
    }
    // Every successful read holds a reference, which is released for packets of other streams too.
    ff_->av_packet_unref(packet_);
  }
}

int VideoDecoder_FFMPEG::Seek(std::int64_t time) {
  if (!decoder_) {
    return AVERROR(EINVAL);
  }
  AVStream *stream = format_->streams[stream_];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const std::int64_t target = ff_->av_rescale_q(time, k100ns, stream->time_base) + start;
  const int result = ff_->av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
  // A drained decoder takes no packets until it is flushed, and frames from before the seek would
  // otherwise still come out. This happens even when the seek failed.
  ff_->avcodec_flush_buffers(decoder_);
  draining_ = false;
  return result < 0 ? result : 0;
}

} // namespace v::native
