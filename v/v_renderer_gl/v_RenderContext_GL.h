#pragma once

// The render context of the GL back-end this library is built for: one
// window's context, sharing its objects with the device's own context.
// Internal to the back-end libraries and their tests.

#include "v/v_RenderContext.h"
#include "v/v_VarMap.h"

#include <Poco/Logger.h>

#include <memory>
#include <set>
#include <string>

namespace v::VGL_NAMESPACE {

class PdrBuffer;
class PdrNativeRenderContext;
class PdrRenderDevice;
class PdrShaderProgram;
class PdrTexture;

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

  void BindVertexBuffer(VertexBuffer *buffer) override;
  void BindIndexBuffer(IndexBuffer *buffer) override;
  Poco::Buffer<std::uint8_t> *ReadPixels(TextureResource *texture) override;
  void UpdateTexture(TextureResource *texture, int level, int x, int y, int width, int height,
                     TextureFormat format, const void *pixels) override;
  void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width, int height,
                           TextureFormat format, const void *pixels) override;
  // Makes the window's context current on the calling thread; false when the
  // context has no window.
  bool BeginGPUFrame() override;
  void EndGPUFrame() override;
  void SwapBuffers() override;
  void Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
            const RenderState &state, std::uint32_t instances) override;
  // Clears the buffers named by the state's flags in whatever framebuffer is
  // bound, with the state's colour, depth and stencil values.
  void Clear(const ClearState &state) override;
  void Dispatch(const DispatchState &state) override;

  // Drops everything the context holds of the device's objects.
  void ReleaseAll();

  // Release hooks: the device calls them on every context in its list, with
  // that context's GL context current, just before it deletes the object.
  // Each forgets only this context's own bindings of the object; the render
  // target hook deletes the context's framebuffer object for the target.
  void ReleaseBuffer(PdrBuffer *buffer);
  void ReleaseProgram(PdrShaderProgram *program);
  void ReleaseTexture(PdrTexture *texture);
  void ReleaseRenderTarget(RenderTarget *target);

  // The device, or null once it was destroyed before this context.
  PdrRenderDevice *GetDevice() const;
  // Called by the device's destructor on the contexts that outlive it.
  void DetachDevice() { device_ = nullptr; }

  const PdrNativeRenderContext &GetNativeContext() const { return *native_; }

private:
  // Logs at debug priority, once per operation and context, that
  // `operation` has no implementation in this back-end yet.
  void NotAvailableYet(const std::string &operation);

  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;
  std::set<std::string> notAvailableLogged_;
};

} // namespace v::VGL_NAMESPACE
