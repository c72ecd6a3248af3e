/*
 * Looks up OpenGL functions through GLFW and keeps them as pointers for the transfer code. Load
 * has to succeed before HasSize or a transfer, as these call the pointers without testing them,
 * and CanReadAsynchronously tells whether the optional ones were found too.
 */
#include "v_share/v_ShareGLCalls.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::share {

namespace {

// F is deduced from the pointer being filled, so the cast always fits its declared type.
template <class F> void Get(F &to, const char *name) {
  to = reinterpret_cast<F>(glfwGetProcAddress(name));
}

} // namespace

void Because(std::string *why, const char *reason) {
  if (why) {
    *why = reason;
  }
}

bool ShareGLCalls::Load(std::string *why) {
  // Tested even when the pointers are already loaded, because they are of no use on a thread
  // without a current context.
  if (!glfwGetCurrentContext()) {
    Because(why, "no OpenGL context is current on this thread");
    return false;
  }
  if (loaded_) {
    return true;
  }
  Get(getIntegerv, "glGetIntegerv");
  Get(bindTexture, "glBindTexture");
  Get(getTexLevelParameteriv, "glGetTexLevelParameteriv");
  Get(getTexImage, "glGetTexImage");
  Get(texSubImage2D, "glTexSubImage2D");
  Get(pixelStorei, "glPixelStorei");
  Get(bindBuffer, "glBindBuffer");
  Get(genBuffers, "glGenBuffers");
  Get(deleteBuffers, "glDeleteBuffers");
  Get(bufferData, "glBufferData");
  Get(mapBufferRange, "glMapBufferRange");
  Get(unmapBuffer, "glUnmapBuffer");
  Get(fenceSync, "glFenceSync");
  Get(clientWaitSync, "glClientWaitSync");
  Get(deleteSync, "glDeleteSync");
  Get(flush, "glFlush");
  // Only the calls that every transfer needs decide the result. When one is null, loaded_ stays
  // false and the next Load looks them all up again.
  loaded_ = getIntegerv && bindTexture && getTexLevelParameteriv && getTexImage && texSubImage2D &&
            pixelStorei;
  if (!loaded_) {
    Because(why, "the OpenGL context lacks texture read-back (glGetTexImage)");
  }
  return loaded_;
}

bool ShareGLCalls::HasSize(std::uint32_t width, std::uint32_t height, std::string *why) const {
  // Starting from 0 makes a query that writes nothing count as a mismatch, since a wanted size of
  // 0 is refused as well.
  GLint w = 0;
  GLint h = 0;
  getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (width == 0 || height == 0 || w < 0 || h < 0 || std::uint32_t(w) != width ||
      std::uint32_t(h) != height) {
    Because(why, "the texture's size differs from the size given");
    return false;
  }
  return true;
}

bool ShareGLCalls::CanReadAsynchronously() const {
  return genBuffers && deleteBuffers && bindBuffer && bufferData && mapBufferRange && unmapBuffer &&
         fenceSync && clientWaitSync && deleteSync && flush;
}

} // namespace v::share
