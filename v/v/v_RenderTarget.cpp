/*
 * Holds the slot table of an off-screen target: for each colour slot a texture pointer and a draw
 * bit, with one depth texture beside them. The setters check the slot number before it is used as
 * an index and log a refusal, while the getters turn a bad number down without a log line.
 */
#include "v/v_RenderTarget.h"

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_Texture.h"

#include <Poco/Format.h>

#include <algorithm>
#include <limits>

namespace v {

namespace {

void LogBadSlot(const char *operation, int slot) {
  poco_error(GetFrameworkLogger(),
             Poco::format("v::RenderTarget::%s: Colour slot %i is not in 0 to 15!",
                          std::string(operation), slot));
}

} // namespace

RenderTarget::RenderTarget() = default;

RenderTarget::~RenderTarget() {
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseRenderTarget(this);
  }
}

void RenderTarget::SetColorAttachment(int slot, Texture2D *texture, bool draw) {
  if (!IsSlot(slot)) {
    LogBadSlot("SetColorAttachment", slot);
    return;
  }
  colors_[static_cast<std::size_t>(slot)] = texture;
  // The bit is stored for a null texture too, so an emptied slot can still have its flag set.
  draw_.set(static_cast<std::size_t>(slot), draw);
}

void RenderTarget::SetColorAttachmentFlag(int slot, bool draw) {
  if (!IsSlot(slot)) {
    LogBadSlot("SetColorAttachmentFlag", slot);
    return;
  }
  draw_.set(static_cast<std::size_t>(slot), draw);
}

void RenderTarget::SetColorAttachmentFlags(bool draw) {
  if (draw) {
    draw_.set();
  } else {
    draw_.reset();
  }
}

Texture2D *RenderTarget::GetColorAttachment(int slot) const {
  return IsSlot(slot) ? colors_[static_cast<std::size_t>(slot)] : nullptr;
}

bool RenderTarget::GetColorAttachmentFlag(int slot) const {
  return IsSlot(slot) && draw_.test(static_cast<std::size_t>(slot));
}

bool RenderTarget::HasColorAttachments() const {
  return std::any_of(colors_.begin(), colors_.end(), [](Texture2D *t) { return t != nullptr; });
}

RenderTarget::Size RenderTarget::GetSize() const {
  // Starting at the maximum lets the first texture set the size: 800x600 and 640x720 give 640x600,
  // which fits neither texture exactly.
  std::int32_t width = std::numeric_limits<std::int32_t>::max();
  std::int32_t height = std::numeric_limits<std::int32_t>::max();
  bool anyColor = false;
  for (Texture2D *texture : colors_) {
    if (texture) {
      anyColor = true;
      width = std::min(width, texture->GetWidth());
      height = std::min(height, texture->GetHeight());
    }
  }
  if (depth_) {
    // With no colour texture the maxima are still in place, so the depth texture's own size
    // results.
    return {std::min(width, depth_->GetWidth()), std::min(height, depth_->GetHeight())};
  }
  return anyColor ? Size{width, height} : Size{};
}

} // namespace v
