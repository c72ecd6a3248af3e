#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace v {

class AVPlayer_FFMPEG;

// Hands a decoding thread's frames to the player that opened the file. The
// player detaches it before it lets the file go, so a late frame of an old
// file never reaches the textures of a new one. Lock order: this lock, then
// the player's frame lock.
class SampleGrabberCB {
public:
  explicit SampleGrabberCB(AVPlayer_FFMPEG &owner) : owner_(&owner) {}

  void Detach();
  // One NV12 frame of `size` bytes: rows of `sinkWidth` bytes, `sinkHeight`
  // luma rows, then the chroma rows. Dropped once detached.
  void OnProcessSample(const std::uint8_t *data, std::size_t size, std::int32_t sinkWidth,
                       std::int32_t sinkHeight);

private:
  std::mutex lock_;
  AVPlayer_FFMPEG *owner_;
};

} // namespace v
