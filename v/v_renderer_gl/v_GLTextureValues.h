#pragma once

// The GL values of texture formats and sampling codes for the GL back-end
// this library is built for. Internal to the back-end libraries and their
// tests.

#include "v/v_ShaderTypes.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLValues.h"

#include <array>
#include <cstdint>
#include <span>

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

// One texture parameter call of a swizzle: the parameter and its values.
struct SwizzleSetting {
  GLenum parameter;
  std::array<GLint, 4> values;
};

// The texture parameter calls that show the single channel of the
// one-channel format (A8) as grey: in all four components on the desktop
// back-ends, in red, green and blue (alpha reads 1) on OpenGL ES 3; none on
// OpenGL ES 2, which cannot swizzle.
std::span<const SwizzleSetting> SingleChannelSwizzle();

// The row that allocates immutable storage for a format: the upload row,
// except that OpenGL ES 3 takes BGRA storage only in the sized form of
// GL_EXT_texture_storage, and without that extension not at all. An
// internal format of 0 means the format has no immutable storage: such an
// image is allocated mutable.
GLTextureFormat ToGLStorageFormat(TextureFormat format);

// The sampling codes a texture of `format` is sampled with. OpenGL ES 3
// cannot filter depth without comparison (such a texture is incomplete and
// samples 0), so there a depth format without a compare code samples with
// NEAREST (NEAREST_MIPMAP_NEAREST for the mipmapped minification filters);
// otherwise the codes are `state`.
SamplerState SampledState(TextureFormat format, const SamplerState &state);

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
