#include "v_renderer_gl/v_RenderContext_GL.h"

#include "v/v_Log.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <Poco/Format.h>
#include <Poco/Types.h>

#include <cstdint>
#include <string>

namespace v::VGL_NAMESPACE {

namespace {

Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

} // namespace

PdrRenderContext::PdrRenderContext(PdrRenderDevice &device, const VarMap &options)
    : device_(&device), options_(options),
      logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrRenderContext")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  poco_notice(logger_, "Init...");
  RenderContext::SetCurrent(this);

  native_ = std::make_unique<PdrNativeRenderContext>(options_, &device.GetNativeContext());
  properties_["window"] = Identity(native_->GetWindow());

  // Entered last: a constructor that throws must leave no dangling entry.
  device.AddContext(this);
  poco_notice(logger_, "Init... DONE!");
}

PdrRenderContext::~PdrRenderContext() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  native_->MakeCurrent();
  ReleaseAll();
  if (device_ != nullptr)
    device_->RemoveContext(this);
  native_.reset();
}

void PdrRenderContext::UpdateTexture(TextureResource *, int, int, int, int, int, TextureFormat,
                                     const void *) {
  // This context creates no textures yet, so there is nothing to update.
}

void PdrRenderContext::UpdateTextureRegion(TextureResource *, int, int, int, int, int,
                                           TextureFormat, const void *) {
  // See UpdateTexture.
}

void PdrRenderContext::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  poco_debug(logger_, "ReleaseAll... DONE!");
}

} // namespace v::VGL_NAMESPACE
