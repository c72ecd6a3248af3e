/*
 * Stands in where no decoder exists: Open logs and notifies, updates and setters do nothing, and
 * getters report no texture and zeros.
 */
#include "v/v_AVPlayerImpl.h"

#include "v/v_AVPlayer.h"
#include "v/v_Log.h"

namespace v {

AVPlayerImpl::AVPlayerImpl(AVPlayer &owner) : owner_(owner) {}

AVPlayerImpl::~AVPlayerImpl() = default;

void AVPlayerImpl::Open(const std::string &path) {
  // Stored before the notification, so handlers asking GetPath see the new file.
  path_ = path;
  poco_warning(Log::GetLogger("v.AVPlayer"),
               "Can't play file: '" + path + "'. No video decoding on this platform.");
  owner_.Notify(&owner_);
}

void AVPlayerImpl::Update() {}

Texture2D *AVPlayerImpl::GetTexture() const {
  return nullptr;
}

float AVPlayerImpl::GetRate() const {
  return 0.0f;
}

void AVPlayerImpl::SetRate(float) {}

float AVPlayerImpl::GetPosition() const {
  return 0.0f;
}

void AVPlayerImpl::SetPosition(float) {}

} // namespace v
