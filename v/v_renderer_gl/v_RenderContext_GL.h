#pragma once

// The render context of the GL back-end this library is built for: one
// window's context, sharing its objects with the device's own context.
// Internal to the back-end libraries and their tests.

#include "v/v_RenderContext.h"
#include "v/v_VarMap.h"

#include <Poco/Logger.h>

#include <memory>

namespace v::VGL_NAMESPACE {

class PdrNativeRenderContext;
class PdrRenderDevice;

class PdrRenderContext : public RenderContext {
public:
  // Becomes the calling thread's current render context, opens its window's
  // context sharing with the device's and enters the device's context list.
  // Options that do not convert throw the map's exception before anything is
  // created. Only PdrRenderDevice creates contexts.
  PdrRenderContext(PdrRenderDevice &device, const VarMap &options);
  // Releases what it holds with its own context current, leaves the device's
  // context list and destroys its window and context.
  ~PdrRenderContext() override;

  void UpdateTexture(TextureResource *texture, int level, int x, int y, int width, int height,
                     TextureFormat format, const void *pixels) override;
  void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width, int height,
                           TextureFormat format, const void *pixels) override;

  // Drops everything the context holds of the device's objects.
  void ReleaseAll();

  // The device, or null once it was destroyed before this context.
  PdrRenderDevice *GetDevice() const { return device_; }
  // Called by the device's destructor on the contexts that outlive it.
  void DetachDevice() { device_ = nullptr; }

  const VarMap &GetOptions() const { return options_; }
  // "window": the window-library window as a 64-bit integer (null when it
  // could not be created; the device then refuses the context).
  const VarMap &GetProperties() const { return properties_; }
  const PdrNativeRenderContext &GetNativeContext() const { return *native_; }

private:
  PdrRenderDevice *device_;
  VarMap options_;
  VarMap properties_;
  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;
};

} // namespace v::VGL_NAMESPACE
