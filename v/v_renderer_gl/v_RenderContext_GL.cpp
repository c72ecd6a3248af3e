#include "v_renderer_gl/v_RenderContext_GL.h"

#include "v/v_Log.h"
#include "v_renderer_gl/v_GLFunctions.h"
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
    : RenderContext(&device, options),
      logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrRenderContext")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  poco_notice(logger_, "Init...");
  RenderContext::SetCurrent(this);

  native_ = std::make_unique<PdrNativeRenderContext>(options_, &device.GetNativeContext());
  properties_["window"] = Identity(native_->GetWindow());
  defaultFramebuffer_ = native_->GetDefaultFramebuffer();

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

PdrRenderDevice *PdrRenderContext::GetDevice() const {
  return static_cast<PdrRenderDevice *>(device_);
}

void PdrRenderContext::NotAvailableYet(const std::string &operation) {
  if (notAvailableLogged_.insert(operation).second) {
    poco_debug(logger_, operation + ": not available yet");
  }
}

void PdrRenderContext::BindVertexBuffer(VertexBuffer *) {
  NotAvailableYet("BindVertexBuffer");
}

void PdrRenderContext::BindIndexBuffer(IndexBuffer *) {
  NotAvailableYet("BindIndexBuffer");
}

Poco::Buffer<std::uint8_t> *PdrRenderContext::ReadPixels(TextureResource *) {
  NotAvailableYet("ReadPixels");
  return nullptr;
}

void PdrRenderContext::UpdateTexture(TextureResource *, int, int, int, int, int, TextureFormat,
                                     const void *) {
  NotAvailableYet("UpdateTexture");
}

void PdrRenderContext::UpdateTextureRegion(TextureResource *, int, int, int, int, int,
                                           TextureFormat, const void *) {
  NotAvailableYet("UpdateTextureRegion");
}

bool PdrRenderContext::BeginGPUFrame() {
  if (native_->GetWindow() == nullptr)
    return false;
  native_->MakeCurrent();
  return true;
}

void PdrRenderContext::EndGPUFrame() {
  NotAvailableYet("EndGPUFrame");
}

void PdrRenderContext::SwapBuffers() {
  if (native_->GetWindow() != nullptr)
    glfwSwapBuffers(native_->GetWindow());
}

void PdrRenderContext::Draw(PrimitiveType, std::uint32_t, std::uint32_t, const RenderState &,
                            std::uint32_t) {
  NotAvailableYet("Draw");
}

void PdrRenderContext::Clear(const ClearState &state) {
  GLbitfield mask = 0;
  if (state.flags & ClearState::COLOR) {
    gl::ClearColor(state.color[0], state.color[1], state.color[2], state.color[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (state.flags & ClearState::DEPTH) {
#if VGL_ES2
    gl::ClearDepthf(static_cast<GLfloat>(state.depth));
#else
    gl::ClearDepth(state.depth);
#endif
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (state.flags & ClearState::STENCIL) {
    gl::ClearStencil(state.stencil);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0)
    return;
  gl::Clear(mask);
  ++callsThisFrame_;
}

void PdrRenderContext::Dispatch(const DispatchState &) {
  NotAvailableYet("Dispatch");
}

void PdrRenderContext::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// The context binds nothing of the device's objects yet and keeps no
// framebuffer objects, so there is nothing to forget.
void PdrRenderContext::ReleaseBuffer(PdrBuffer *) {}
void PdrRenderContext::ReleaseProgram(PdrShaderProgram *) {}
void PdrRenderContext::ReleaseTexture(PdrTexture *) {}
void PdrRenderContext::ReleaseRenderTarget(RenderTarget *) {}

} // namespace v::VGL_NAMESPACE
