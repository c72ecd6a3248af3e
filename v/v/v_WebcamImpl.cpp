/*
 * Stands in for a camera where there is no capture: the device id and format setters store what
 * they are given and their getters return it, while the capture calls do nothing and report no
 * image. Subclasses override whatever they can really provide.
 */
#include "v/v_WebcamImpl.h"

namespace v {

WebcamImpl::WebcamImpl(Webcam &owner) : owner_(owner) {}

WebcamImpl::~WebcamImpl() = default;

const std::string &WebcamImpl::GetDeviceID() const {
  return deviceID_;
}

void WebcamImpl::SetDeviceID(const std::string &id) {
  deviceID_ = id;
}

std::vector<WebcamFormat> WebcamImpl::GetFormats() {
  return {};
}

const WebcamFormat &WebcamImpl::GetFormat() const {
  return format_;
}

void WebcamImpl::SetFormat(const WebcamFormat &format) {
  format_ = format;
}

// Both outputs are written, so a caller's old values do not pass for a size.
void WebcamImpl::GetFrameSize(std::int32_t &width, std::int32_t &height) const {
  width = 0;
  height = 0;
}

std::int32_t WebcamImpl::GetRotation() const {
  return 0;
}

bool WebcamImpl::IsCapturing() const {
  return false;
}

void WebcamImpl::Start() {}

void WebcamImpl::Stop() {}

void WebcamImpl::Update() {}

Texture2D *WebcamImpl::GetTexture() const {
  return nullptr;
}

} // namespace v
