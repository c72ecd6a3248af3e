/*
 * Allocates a GL renderbuffer's storage once, in the constructor, and deletes its name in the
 * destructor. The preprocessor branches differ in the entry points they call: EXT framebuffer
 * functions, core ones, or core ones with Apple's multisample extension.
 */
#include "v_renderer_gl/v_Renderbuffer_GL.h"

#include "v_renderer_gl/v_GLTextureValues.h"

namespace v::VGL_NAMESPACE {

PdrRenderbuffer::PdrRenderbuffer(PdrRenderDevice &, const Description &description)
    : width_(description.width), height_(description.height) {
  const auto internal = static_cast<GLenum>(ToGLTextureFormat(description.format).internalFormat);
  // Sample counts of 0 and 1 both mean plain storage; 4 asks for multisampling.
  const bool multisample = description.samples > 1;
#if VGL_GL2
  gl::GenRenderbuffersEXT(1, &name_);
  // Storage calls act on the bound renderbuffer, so this must come first; the binding remains
  // afterwards.
  gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, name_);
  if (multisample && gl::RenderbufferStorageMultisampleEXT)
    gl::RenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, description.samples, internal,
                                          width_, height_);
  else
    gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internal, width_, height_);
#elif VGL_API3
  gl::GenRenderbuffers(1, &name_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, name_);
  if (multisample)
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, description.samples, internal, width_,
                                       height_);
  else
    gl::RenderbufferStorage(GL_RENDERBUFFER, internal, width_, height_);
#else
  gl::GenRenderbuffers(1, &name_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, name_);
  // The extension's pointer may be null; a 4-sample request then gets single-sampled storage.
  if (multisample && gl::RenderbufferStorageMultisampleAPPLE)
    gl::RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, description.samples, internal, width_,
                                            height_);
  else
    gl::RenderbufferStorage(GL_RENDERBUFFER, internal, width_, height_);
#endif
}

PdrRenderbuffer::~PdrRenderbuffer() {
#if VGL_GL2
  gl::DeleteRenderbuffersEXT(1, &name_);
#else
  gl::DeleteRenderbuffers(1, &name_);
#endif
}

} // namespace v::VGL_NAMESPACE
