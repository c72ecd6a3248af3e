#include "v_share/v_ShareGL.h"

#include <GL/glcorearb.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>

namespace v::share {

namespace {

template <class F> F As(void *p) {
  return reinterpret_cast<F>(p);
}

void Because(std::string *why, const char *reason) {
  if (why) {
    *why = reason;
  }
}

} // namespace

bool ShareGL::Load(std::string *why) {
  if (!glfwGetCurrentContext()) {
    Because(why, "no OpenGL context is current on this thread");
    return false;
  }
  if (loaded_) {
    return true;
  }
  const auto get = [](const char *name) {
    return reinterpret_cast<void *>(glfwGetProcAddress(name));
  };
  getIntegerv_ = get("glGetIntegerv");
  bindTexture_ = get("glBindTexture");
  getTexLevelParameteriv_ = get("glGetTexLevelParameteriv");
  getTexImage_ = get("glGetTexImage");
  texSubImage2D_ = get("glTexSubImage2D");
  pixelStorei_ = get("glPixelStorei");
  bindBuffer_ = get("glBindBuffer");
  loaded_ = getIntegerv_ && bindTexture_ && getTexLevelParameteriv_ && getTexImage_ &&
            texSubImage2D_ && pixelStorei_;
  if (!loaded_) {
    Because(why, "the OpenGL context lacks texture read-back (glGetTexImage)");
  }
  return loaded_;
}

namespace {

// Binds the texture and sets the row layout for one transfer; the
// destructor puts back what it changed. pack selects the read direction.
class TransferState {
public:
  TransferState(void *getIntegerv, void *bindTexture, void *pixelStorei, void *bindBuffer,
                bool pack, unsigned texture)
      : getIntegerv_(As<PFNGLGETINTEGERVPROC>(getIntegerv)),
        bindTexture_(As<PFNGLBINDTEXTUREPROC>(bindTexture)),
        pixelStorei_(As<PFNGLPIXELSTOREIPROC>(pixelStorei)),
        bindBuffer_(As<PFNGLBINDBUFFERPROC>(bindBuffer)) {
    getIntegerv_(GL_TEXTURE_BINDING_2D, &texture_);
    bindTexture_(GL_TEXTURE_2D, texture);
    // A bound pixel buffer would turn our memory pointer into an offset.
    bufferTarget_ = pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER;
    getIntegerv_(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer_);
    if (buffer_ != 0 && bindBuffer_) {
      bindBuffer_(bufferTarget_, 0);
    }
    settings_ = pack ? std::array<GLenum, 4>{GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                             GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT}
                     : std::array<GLenum, 4>{GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                             GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
    const std::array<GLint, 4> wanted = {0, 0, 0, 4};
    for (std::size_t i = 0; i < settings_.size(); ++i) {
      getIntegerv_(settings_[i], &saved_[i]);
      if (saved_[i] != wanted[i]) {
        pixelStorei_(settings_[i], wanted[i]);
      }
    }
  }
  ~TransferState() {
    const std::array<GLint, 4> wanted = {0, 0, 0, 4};
    for (std::size_t i = 0; i < settings_.size(); ++i) {
      if (saved_[i] != wanted[i]) {
        pixelStorei_(settings_[i], saved_[i]);
      }
    }
    if (buffer_ != 0 && bindBuffer_) {
      bindBuffer_(bufferTarget_, static_cast<GLuint>(buffer_));
    }
    bindTexture_(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  }
  TransferState(const TransferState &) = delete;
  TransferState &operator=(const TransferState &) = delete;

private:
  PFNGLGETINTEGERVPROC getIntegerv_;
  PFNGLBINDTEXTUREPROC bindTexture_;
  PFNGLPIXELSTOREIPROC pixelStorei_;
  PFNGLBINDBUFFERPROC bindBuffer_;
  GLint texture_ = 0;
  GLenum bufferTarget_ = 0;
  GLint buffer_ = 0;
  std::array<GLenum, 4> settings_{};
  std::array<GLint, 4> saved_{};
};

} // namespace

bool ShareGL::CheckSize(std::uint32_t width, std::uint32_t height, std::string *why) {
  GLint w = 0;
  GLint h = 0;
  auto getLevel = As<PFNGLGETTEXLEVELPARAMETERIVPROC>(getTexLevelParameteriv_);
  getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (w < 0 || h < 0 || std::uint32_t(w) != width || std::uint32_t(h) != height) {
    Because(why, "the texture's size differs from the size given");
    return false;
  }
  return true;
}

bool ShareGL::ReadTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                          std::uint8_t *pixels, std::string *why) {
  if (!Load(why)) {
    return false;
  }
  TransferState state(getIntegerv_, bindTexture_, pixelStorei_, bindBuffer_, true, texture);
  // Read-back writes the whole level, so its size must be exactly ours.
  if (!CheckSize(width, height, why)) {
    return false;
  }
  As<PFNGLGETTEXIMAGEPROC>(getTexImage_)(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return true;
}

bool ShareGL::WriteTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                           const std::uint8_t *pixels, std::string *why) {
  if (!Load(why)) {
    return false;
  }
  TransferState state(getIntegerv_, bindTexture_, pixelStorei_, bindBuffer_, false, texture);
  if (!CheckSize(width, height, why)) {
    return false;
  }
  As<PFNGLTEXSUBIMAGE2DPROC>(texSubImage2D_)(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                                             static_cast<GLsizei>(height), GL_RGBA,
                                             GL_UNSIGNED_BYTE, pixels);
  return true;
}

} // namespace v::share
