#pragma once

// A GL framebuffer object of the GL back-end this library is built for,
// with a record of what is attached at each point, so that attaching what is
// already there costs no GL call. Internal to the back-end libraries and
// their tests.

#include "v_renderer_gl/v_GLFunctions.h"

#include <cstdint>
#include <vector>

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;
class PdrRenderbuffer;
class PdrTexture;

class PdrFramebuffer {
public:
  // One colour slot per draw buffer the device has; nothing attached.
  explicit PdrFramebuffer(PdrRenderDevice &device);
  // Deletes the GL framebuffer; the attached textures and renderbuffers are
  // not its own.
  ~PdrFramebuffer();

  PdrFramebuffer(const PdrFramebuffer &) = delete;
  PdrFramebuffer &operator=(const PdrFramebuffer &) = delete;

  // These act on the framebuffer bound to the framebuffer target: the caller
  // binds GetName() first. Null detaches. Attaching what is recorded at the
  // point already does nothing, unless the texture is dirty (its storage
  // may be new). A slot outside the colour slots is ignored.
  void AttachColorTexture(std::int32_t slot, PdrTexture *texture);
  void AttachDepthTexture(PdrTexture *texture);
  void AttachColorRenderbuffer(std::int32_t slot, PdrRenderbuffer *renderbuffer);
  void AttachDepthRenderbuffer(PdrRenderbuffer *renderbuffer);

  // Forgets every record of a texture that is about to be deleted: the next
  // attach at those points goes to GL whatever it names, so neither a new
  // texture at the same address nor a detach is skipped.
  void ForgetTexture(const PdrTexture *texture);

  GLuint GetName() const { return name_; }
  std::int32_t GetColorSlotCount() const { return slotCount_; }
  PdrTexture *GetColorTexture(std::int32_t slot) const;
  PdrRenderbuffer *GetColorRenderbuffer(std::int32_t slot) const;
  PdrTexture *GetDepthTexture() const { return depthTexture_; }
  PdrRenderbuffer *GetDepthRenderbuffer() const { return depthRenderbuffer_; }

private:
  bool IsSlot(std::int32_t slot) const { return slot >= 0 && slot < slotCount_; }

  std::int32_t slotCount_;
  GLuint name_ = 0;
  std::vector<PdrTexture *> colorTextures_;
  std::vector<PdrRenderbuffer *> colorRenderbuffers_;
  PdrTexture *depthTexture_ = nullptr;
  PdrRenderbuffer *depthRenderbuffer_ = nullptr;
  // Points whose GL attachment the records no longer describe.
  std::vector<bool> colorUnknown_;
  bool depthUnknown_ = false;
};

} // namespace v::VGL_NAMESPACE
