#pragma once

#include "v/v_AVPlayerImpl.h"
#include "v/v_NV12Textures.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Poco {
class Logger;
}

namespace v {

class SampleGrabberCB;
class VideoSession_FFMPEG;

// A video file played through FFmpeg. Its first video stream is decoded on
// a thread of the session; each frame is copied, under the frame lock, into
// the CPU pixels of a luma and a chroma texture, and converted once per
// frame in Update into the RGB texture by the YUV-to-RGB shader. A new file
// starts paused on its first frame. Audio is not played.
class AVPlayer_FFMPEG : public AVPlayerImpl {
public:
  // Rates above this play at it.
  static constexpr float kMaxRate = 8.0f;

  explicit AVPlayer_FFMPEG(AVPlayer &owner);
  ~AVPlayer_FFMPEG() override;

  // Closes the current file and opens the new one; the event fires either
  // way. A file that fails keeps the previous file's textures.
  void Open(const std::string &path) override;
  void Update() override;
  Texture2D *GetTexture() const override;
  float GetRate() const override;
  // 0 pauses; negative rates are refused with a warning.
  void SetRate(float rate) override;
  // The clock over the duration, not clamped.
  float GetPosition() const override;
  // Shows the frame at that part of the duration; the rate stays.
  void SetPosition(float position) override;

  // A frame of the decoding thread, under the grabber's lock: taken only
  // when its size is that of an NV12 picture of the sink's size.
  void ProcessSample(const std::uint8_t *data, std::size_t size, std::int32_t sinkWidth,
                     std::int32_t sinkHeight);

  const NV12Textures &GetTextures() const { return textures_; }
  // Frames taken from the decoder, and those among them that the next frame
  // replaced before an update converted them (dropped), since construction.
  std::uint64_t GetFramesTaken() const { return framesTaken_.load(); }
  std::uint64_t GetFramesDropped() const { return framesDropped_.load(); }

private:
  // Lets go of the file: the grabber is detached first, then the decoding
  // thread is stopped (waiting at most 5000 ms). The textures, the path and
  // the rate stay.
  void Close();

  Poco::Logger &logger_;
  // Guards the new-frame flag, the sizes and the planes' pixels.
  std::mutex frameLock_;
  bool newFrame_ = false;
  // The pending new frame is a decoded one (not the black picture).
  bool pendingSample_ = false;
  std::atomic<std::uint64_t> framesTaken_{0};
  std::atomic<std::uint64_t> framesDropped_{0};
  bool firstSample_ = true;
  std::int32_t frameWidth_ = 0;
  std::int32_t frameHeight_ = 0;
  std::int32_t sinkWidth_ = 0;
  std::int32_t sinkHeight_ = 0;
  float rate_ = 0.0f;
  // Shared with the decoding thread; detached before the file goes.
  std::shared_ptr<SampleGrabberCB> grabber_;
  std::unique_ptr<VideoSession_FFMPEG> session_;
  NV12Textures textures_;
};

} // namespace v
