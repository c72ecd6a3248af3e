/*
 * Plays a video file into a texture. Open hands a decoder and a grabber tied to this player to a
 * session; ProcessSample copies the planes of an NV12 frame into the textures' pixels, and Update
 * converts the latest copy to the picture. frameLock_ guards the pixels and frame flags these two
 * share. Without a session, rate and position read as zero and setting them does nothing.
 */
#include "v/native/v_AVPlayer_FFMPEG.h"

#include "v/native/v_SampleGrabberCB.h"
#include "v/native/v_VideoDecoder_FFMPEG.h"
#include "v/native/v_VideoSession_FFMPEG.h"
#include "v/v_AVPlayer.h"
#include "v/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace v {

AVPlayer_FFMPEG::AVPlayer_FFMPEG(AVPlayer &owner)
    : AVPlayerImpl(owner), logger_(Log::GetLogger("v.ffmpeg.AVPlayer")), textures_(this) {
  if (!textures_.HasConversion()) {
    poco_error(logger_, "YUV-to-RGB shader resource is missing");
  }
}

AVPlayer_FFMPEG::~AVPlayer_FFMPEG() {
  // Must precede the removal of the textures, whose pixels ProcessSample writes.
  Close();
  textures_.Remove();
}

void AVPlayer_FFMPEG::Close() {
  if (grabber_) {
    // The session shares ownership of the grabber, so dropping this pointer alone would not cut
    // its tie to the player.
    grabber_->Detach();
    grabber_.reset();
  }
  if (session_) {
    poco_debug(logger_, "Close...");
    // Running out of time is only logged; the session is released either way.
    if (!session_->Close(VideoSession_FFMPEG::kCloseTimeLimit)) {
      poco_error(logger_, "Failed to stop the video decoder within 5000 ms!");
    }
    session_.reset();
  }
}

void AVPlayer_FFMPEG::Open(const std::string &path) {
  Close();
  rate_ = 0.0f;
  path_ = path;

  auto decoder = std::make_unique<native::VideoDecoder_FFMPEG>();
  std::string reason;
  poco_debug(logger_, "CreateMediaSource...");
  // Negative means failure, as in FFmpeg. The stream is opened only after the input succeeded, so
  // reason belongs to the step that failed.
  int result = decoder->OpenInput(path, reason);
  if (result >= 0) {
    poco_debug(logger_, "CreatePlaybackTopology...");
    result = decoder->OpenVideoStream(reason);
  }
  if (result < 0) {
    poco_warning(logger_, Poco::format("Cannot play '%s': %s", path, reason));
    poco_error(logger_, "Failed!");
    Close();
    owner_.Notify(&owner_);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(frameLock_);
    frameWidth_ = decoder->GetWidth();
    frameHeight_ = decoder->GetHeight();
    sinkWidth_ = frameWidth_;
    sinkHeight_ = frameHeight_;
    firstSample_ = true;
    textures_.Create(frameWidth_, frameHeight_);
    // The black picture is drawn at the next update.
    newFrame_ = true;
    // Tells the black picture from a decoded frame, so replacing it does not count as a drop.
    pendingSample_ = false;
  }
  grabber_ = std::make_shared<SampleGrabberCB>(*this);
  poco_debug(logger_, "Start...");
  session_ = std::make_unique<VideoSession_FFMPEG>(std::move(decoder), grabber_, logger_);
  session_->Start();
  owner_.Notify(&owner_);
}

void AVPlayer_FFMPEG::ProcessSample(const std::uint8_t *data, std::size_t size,
                                    std::int32_t sinkWidth, std::int32_t sinkHeight) {
  std::lock_guard<std::mutex> guard(frameLock_);
  std::uint8_t *luma = textures_.GetLumaPixels();
  std::uint8_t *chroma = textures_.GetChromaPixels();
  if (!luma || !chroma || !data) {
    return;
  }
  // The first sample fixes the sink's size, which may exceed the frame's through padding.
  if (firstSample_) {
    firstSample_ = false;
    sinkWidth_ = sinkWidth;
    sinkHeight_ = sinkHeight;
  }
  // Only a frame of the sink's NV12 layout is read; anything else is dropped.
  const std::int64_t pitch = sinkWidth_;
  const std::int64_t rows = sinkHeight_;
  // Chroma has half the rows, rounded up. A 1920 by 1088 sink needs 2088960 + 1044480 = 3133440
  // bytes.
  const std::int64_t expected = pitch * rows + pitch * ((rows + 1) / 2);
  if (sinkWidth != sinkWidth_ || sinkHeight != sinkHeight_ || pitch < frameWidth_ ||
      rows < frameHeight_ || static_cast<std::int64_t>(size) != expected) {
    return;
  }
  for (std::int64_t row = 0; row < frameHeight_; ++row) {
    std::memcpy(luma + row * frameWidth_, data + row * pitch,
                static_cast<std::size_t>(frameWidth_));
  }
  // Chroma comes in byte pairs, so a width of 5 needs 6 bytes a row. Taking the smaller of this
  // and the pitch keeps the copy within the source row.
  const std::int64_t chromaRow = 2 * ((static_cast<std::int64_t>(frameWidth_) + 1) / 2);
  const std::int64_t copied = std::min(pitch, chromaRow);
  const std::uint8_t *source = data + pitch * rows;
  for (std::int64_t row = 0; row < (frameHeight_ + 1) / 2; ++row) {
    std::memcpy(chroma + row * chromaRow, source + row * pitch, static_cast<std::size_t>(copied));
  }
  ++framesTaken_;
  // The previous sample was never drawn and has just been overwritten.
  if (newFrame_ && pendingSample_) {
    ++framesDropped_;
  }
  newFrame_ = true;
  pendingSample_ = true;
}

void AVPlayer_FFMPEG::Update() {
  {
    std::lock_guard<std::mutex> guard(frameLock_);
    if (newFrame_ && (!textures_.Exist() || !textures_.HasConversion())) {
      // Clearing the flags limits the error to one message per frame instead of one per update.
      newFrame_ = false;
      pendingSample_ = false;
      poco_error(logger_,
                 "Cannot upload video frame: textures or YUV-to-RGB shader are unavailable");
    }
    if (newFrame_) {
      newFrame_ = false;
      pendingSample_ = false;
      // Both planes are uploaded and drawn before the lock goes: the picture
      // never mixes two frames.
      textures_.Convert();
    }
  }
  if (session_ && session_->TakeEnded()) {
    // At the end a nonzero rate starts the file over; a paused player stays where it is.
    if (rate_ != 0.0f) {
      session_->Seek(0);
    }
    owner_.Notify(&owner_);
  }
}

Texture2D *AVPlayer_FFMPEG::GetTexture() const {
  return textures_.GetFinal();
}

float AVPlayer_FFMPEG::GetRate() const {
  return session_ ? rate_ : 0.0f;
}

void AVPlayer_FFMPEG::SetRate(float rate) {
  if (!session_) {
    return;
  }
  // NaN compares false with both limits below, so it has to be stopped here.
  if (!std::isfinite(rate)) {
    poco_warning(logger_, Poco::format("Rate %f is not supported", static_cast<double>(rate)));
    owner_.Notify(&owner_);
    return;
  }
  if (rate < 0.0f) {
    poco_warning(logger_, Poco::format("Reverse playback is not supported, ignoring rate %f",
                                       static_cast<double>(rate)));
    owner_.Notify(&owner_);
    return;
  }
  if (rate > kMaxRate) {
    poco_warning(logger_, Poco::format("Rate %f is not supported, using %f",
                                       static_cast<double>(rate), static_cast<double>(kMaxRate)));
    rate = kMaxRate;
  }
  session_->SetRate(rate);
  rate_ = rate;
  owner_.Notify(&owner_);
}

float AVPlayer_FFMPEG::GetPosition() const {
  if (!session_ || session_->GetDuration() <= 0) {
    return 0.0f;
  }
  // A fraction of the duration: time 30 of 120 gives 0.25.
  return static_cast<float>(session_->GetTime()) / static_cast<float>(session_->GetDuration());
}

void AVPlayer_FFMPEG::SetPosition(float position) {
  if (!session_ || session_->GetDuration() <= 0 || !std::isfinite(position)) {
    return;
  }
  // Far outside the file is as good as its end or its start.
  const float time =
      std::clamp(static_cast<float>(session_->GetDuration()) * position, -9.0e18f, 9.0e18f);
  // The clamp keeps the value inside the 64-bit range, outside which the cast is undefined.
  // Position 0.25 of duration 120 seeks to 30.
  session_->Seek(static_cast<std::int64_t>(std::round(time)));
  owner_.Notify(&owner_);
}

} // namespace v
