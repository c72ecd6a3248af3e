/*
 * Forwards each frame to its owner under the lock, so Detach returns only once a frame already
 * being handed over is done with.
 */
#include "v/native/v_SampleGrabberCB.h"

#include "v/native/v_AVPlayer_FFMPEG.h"

namespace v {

void SampleGrabberCB::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  owner_ = nullptr;
}

void SampleGrabberCB::OnProcessSample(const std::uint8_t *data, std::size_t size,
                                      std::int32_t sinkWidth, std::int32_t sinkHeight) {
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_) {
    owner_->ProcessSample(data, size, sinkWidth, sinkHeight);
  }
}

} // namespace v
