/*
 * Copies pixels between a 2D texture and memory. Both directions take the same path: load the
 * entry points, set up the transfer state for the texture, compare its size, then make a single GL
 * call.
 */
#include "v_share/v_ShareGL.h"

#include "v_share/v_ShareTransferState.h"

namespace v::share {

ShareGL::ShareGL() : gl_(std::make_unique<ShareGLCalls>()) {}

ShareGL::~ShareGL() = default;

bool ShareGL::ReadTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                          std::uint8_t *pixels, std::string *why) {
  if (!gl_->Load(why)) {
    return false;
  }
  // HasSize and the transfer act on whatever is bound to GL_TEXTURE_2D, so the state has to be set
  // up before either.
  ShareTransferState state(*gl_, true, texture);
  // Read-back writes the whole level, so its size must be exactly ours.
  if (!gl_->HasSize(width, height, why)) {
    return false;
  }
  gl_->getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return true;
}

bool ShareGL::WriteTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                           const std::uint8_t *pixels, std::string *why) {
  if (!gl_->Load(why)) {
    return false;
  }
  ShareTransferState state(*gl_, false, texture);
  if (!gl_->HasSize(width, height, why)) {
    return false;
  }
  // This call fills existing storage and never resizes it.
  gl_->texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return true;
}

} // namespace v::share
