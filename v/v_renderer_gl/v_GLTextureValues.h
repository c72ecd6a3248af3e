#pragma once

// The GL values of texture formats and sampling codes for the GL back-end
// this library is built for. Internal to the back-end libraries and their
// tests.

#include "v/v_ShaderTypes.h"
#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLValues.h"

#include <array>
#include <cstdint>

namespace v::VGL_NAMESPACE {

// How one texture format code is handed to GL. A back-end without the
// format has 0 in the cells GL would need, so GL rejects the image and the
// texture stays without one.
struct GLTextureFormat {
  GLenum format = 0;
  GLint internalFormat = 0;
  GLenum type = 0;
};

// The back-end's row for a format code; codes outside the table get the
// all-zero row of format None.
const GLTextureFormat &ToGLTextureFormat(TextureFormat format);

// The swizzle that repeats the single channel of the one-channel format (A8)
// into all four components on the desktop back-ends.
const std::array<GLint, 4> &SingleChannelSwizzle();

// Sampling codes of a framework texture. A code outside its table maps to
// kInvalidGLValue, which GL rejects without changing the parameter.
GLint ToGLMinFilter(std::int32_t code);
GLint ToGLMagFilter(std::int32_t code);
GLint ToGLWrap(std::int32_t code);
// Depth compare: code 0 turns comparison off (function GL_NEVER, mode
// GL_NONE); codes 1 to 8 give the function and GL_COMPARE_REF_TO_TEXTURE.
GLint ToGLCompareFunc(std::int32_t code);
GLint ToGLCompareMode(std::int32_t code);

// Parameter names, spelled as each API names them.
extern const GLenum kGLTextureCompareFunc;
extern const GLenum kGLTextureCompareMode;

} // namespace v::VGL_NAMESPACE
