/*
 * Wraps a GL framebuffer object and skips attach calls that would change nothing. Each colour slot
 * and the depth point has a texture record, a renderbuffer record and an unknown flag; at most one
 * of the two records is set. The attach methods compare the request with these, update them and
 * then call GL on whichever framebuffer is bound. ForgetTexture makes no GL call, but raises the
 * flag so that the next attach cannot be skipped.
 */
#include "v_renderer_gl/v_Framebuffer_GL.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Renderbuffer_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"

#include <algorithm>
#include <cstddef>

namespace v::VGL_NAMESPACE {

namespace {

// OpenGL 2 reaches framebuffer objects through the extension; the enum
// values are the core ones.
void GenFramebuffer(GLuint &name) {
#if VGL_GL2
  gl::GenFramebuffersEXT(1, &name);
#else
  gl::GenFramebuffers(1, &name);
#endif
}

void DeleteFramebuffer(GLuint name) {
#if VGL_GL2
  gl::DeleteFramebuffersEXT(1, &name);
#else
  gl::DeleteFramebuffers(1, &name);
#endif
}

// Name 0 detaches whatever is at the point; the 2D target then only fills the parameter. Mipmap
// level 0 is the one attached.
void AttachTexture(GLenum point, const PdrTexture *texture) {
  const GLenum target = texture != nullptr ? texture->GetTarget() : GL_TEXTURE_2D;
  const GLuint name = texture != nullptr ? texture->GetName() : 0;
#if VGL_GL2
  gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER, point, target, name, 0);
#else
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, point, target, name, 0);
#endif
}

void AttachRenderbuffer(GLenum point, const PdrRenderbuffer *renderbuffer) {
  const GLuint name = renderbuffer != nullptr ? renderbuffer->GetName() : 0;
#if VGL_GL2
  gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, name);
#else
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, name);
#endif
}

// One attachment point's records and the rule for re-attaching.
bool SameTexture(const PdrTexture *recorded, const PdrRenderbuffer *recordedRenderbuffer,
                 bool unknown, const PdrTexture *texture) {
  // A recorded renderbuffer forces the call even for a null texture, because GL still has to
  // detach that renderbuffer. A dirty texture is attached again although its pointer matches.
  return !unknown && texture == recorded && recordedRenderbuffer == nullptr &&
         (texture == nullptr || !texture->IsDirty());
}

} // namespace

// The vectors are sized from slotCount_, which works because the header declares it before them. A
// negative device count becomes 0, leaving no colour slots.
PdrFramebuffer::PdrFramebuffer(PdrRenderDevice &device)
    : slotCount_(std::max(device.GetCaps().MAX_DRAW_BUFFERS, 0)),
      colorTextures_(static_cast<std::size_t>(slotCount_), nullptr),
      colorRenderbuffers_(static_cast<std::size_t>(slotCount_), nullptr),
      colorUnknown_(static_cast<std::size_t>(slotCount_), false) {
  GenFramebuffer(name_);
}

PdrFramebuffer::~PdrFramebuffer() {
  DeleteFramebuffer(name_);
}

// Null can mean an empty slot, a slot holding a renderbuffer, a forgotten texture or an index out
// of range.
PdrTexture *PdrFramebuffer::GetColorTexture(std::int32_t slot) const {
  return IsSlot(slot) ? colorTextures_[static_cast<std::size_t>(slot)] : nullptr;
}

PdrRenderbuffer *PdrFramebuffer::GetColorRenderbuffer(std::int32_t slot) const {
  return IsSlot(slot) ? colorRenderbuffers_[static_cast<std::size_t>(slot)] : nullptr;
}

void PdrFramebuffer::AttachColorTexture(std::int32_t slot, PdrTexture *texture) {
  if (!IsSlot(slot))
    return;
  const auto i = static_cast<std::size_t>(slot);
  if (SameTexture(colorTextures_[i], colorRenderbuffers_[i], colorUnknown_[i], texture))
    return;
  colorTextures_[i] = texture;
  // A GL attachment point holds one image, so the new texture displaces any renderbuffer and its
  // record must go too.
  colorRenderbuffers_[i] = nullptr;
  colorUnknown_[i] = false;
  AttachTexture(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot), texture);
}

void PdrFramebuffer::AttachDepthTexture(PdrTexture *texture) {
  if (SameTexture(depthTexture_, depthRenderbuffer_, depthUnknown_, texture))
    return;
  depthTexture_ = texture;
  depthRenderbuffer_ = nullptr;
  depthUnknown_ = false;
  AttachTexture(GL_DEPTH_ATTACHMENT, texture);
}

void PdrFramebuffer::AttachColorRenderbuffer(std::int32_t slot, PdrRenderbuffer *renderbuffer) {
  if (!IsSlot(slot))
    return;
  const auto i = static_cast<std::size_t>(slot);
  // The texture record must be null as well: otherwise detaching with a null renderbuffer would be
  // skipped while a texture is still attached.
  if (!colorUnknown_[i] && renderbuffer == colorRenderbuffers_[i] && colorTextures_[i] == nullptr)
    return;
  colorRenderbuffers_[i] = renderbuffer;
  colorTextures_[i] = nullptr;
  colorUnknown_[i] = false;
  AttachRenderbuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot), renderbuffer);
}

void PdrFramebuffer::AttachDepthRenderbuffer(PdrRenderbuffer *renderbuffer) {
  if (!depthUnknown_ && renderbuffer == depthRenderbuffer_ && depthTexture_ == nullptr)
    return;
  depthRenderbuffer_ = renderbuffer;
  depthTexture_ = nullptr;
  depthUnknown_ = false;
  AttachRenderbuffer(GL_DEPTH_ATTACHMENT, renderbuffer);
}

void PdrFramebuffer::ForgetTexture(const PdrTexture *texture) {
  if (texture == nullptr)
    return;
  // One texture may be recorded in several slots, so the search does not stop at the first match.
  for (std::size_t i = 0; i < colorTextures_.size(); ++i) {
    if (colorTextures_[i] == texture) {
      colorTextures_[i] = nullptr;
      // A null record alone would read as "nothing attached", and a later detach would be skipped.
      colorUnknown_[i] = true;
    }
  }
  if (depthTexture_ == texture) {
    depthTexture_ = nullptr;
    depthUnknown_ = true;
  }
}

} // namespace v::VGL_NAMESPACE
