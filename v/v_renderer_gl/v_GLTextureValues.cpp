#include "v_renderer_gl/v_GLTextureValues.h"

#include <cstddef>

namespace v::VGL_NAMESPACE {

namespace {

#if VGL_ES2
// OpenGL ES 2 reaches these through its extensions, whose values are the
// desktop ones.
constexpr GLenum kRed = GL_RED_EXT;
constexpr GLenum kRG = GL_RG_EXT;
constexpr GLenum kHalfFloat = GL_HALF_FLOAT_OES;
constexpr GLenum kDepthStencil = GL_DEPTH_STENCIL_OES;
constexpr GLint kDepth24Stencil8 = GL_DEPTH24_STENCIL8_OES;
constexpr GLenum kUnsignedInt248 = GL_UNSIGNED_INT_24_8_OES;
constexpr GLenum kBGRA = GL_BGRA_EXT;
constexpr GLenum kCompareRefToTexture = GL_COMPARE_REF_TO_TEXTURE_EXT;
#elif VGL_ES3
constexpr GLenum kCompareRefToTexture = GL_COMPARE_REF_TO_TEXTURE;
#else
constexpr GLenum kRed = GL_RED;
constexpr GLenum kRG = GL_RG;
constexpr GLenum kHalfFloat = GL_HALF_FLOAT;
constexpr GLenum kDepthStencil = GL_DEPTH_STENCIL;
constexpr GLint kDepth24Stencil8 = GL_DEPTH24_STENCIL8;
constexpr GLenum kUnsignedInt248 = GL_UNSIGNED_INT_24_8;
constexpr GLenum kBGRA = GL_BGRA;
constexpr GLenum kCompareRefToTexture = GL_COMPARE_REF_TO_TEXTURE;
#endif

// Indexed by format code, None to D24S8.
#if VGL_ES3
// OpenGL ES 3 checks every format, internal format and type against one
// table of valid combinations, so each row is one of them. It has no BGR
// layout and no block-compressed formats here; BGRA comes from
// GL_EXT_texture_format_BGRA8888, whose internal format is unsized.
constexpr GLTextureFormat kFormats[kTextureFormatCount] = {
    {0, 0, 0},
    {GL_RGBA, GL_RGB5_A1, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA, GL_RGBA4, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RED, GL_R8, GL_UNSIGNED_BYTE},
    {GL_RED, GL_R8, GL_UNSIGNED_BYTE},
    {GL_RG, GL_RG8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE},
    {0, 0, GL_UNSIGNED_BYTE},
    {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {GL_RG_INTEGER, GL_RG16UI, GL_UNSIGNED_SHORT},
    {GL_RED, GL_R16F, GL_HALF_FLOAT},
    {GL_RG, GL_RG16F, GL_HALF_FLOAT},
    {GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT},
    {GL_RED, GL_R32F, GL_FLOAT},
    {GL_RG, GL_RG32F, GL_FLOAT},
    {GL_RGBA, GL_RGBA32F, GL_FLOAT},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32F, GL_FLOAT},
    {GL_DEPTH_STENCIL, GL_DEPTH24_STENCIL8, GL_UNSIGNED_INT_24_8},
};
#else
constexpr GLTextureFormat kFormats[kTextureFormatCount] = {
    {0, 0, 0},
    {GL_RGBA, GL_RGB5_A1, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA, GL_RGBA4, GL_UNSIGNED_SHORT_4_4_4_4},
#if VGL_GL3
    {GL_RED, GL_R8, GL_UNSIGNED_BYTE},
    {GL_RED, GL_R8, GL_UNSIGNED_BYTE},
    {GL_RG, GL_RG8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE},
    // BGR and BGRA are pixel layouts, not internal formats: desktop GL
    // rejects them as such and the texture would stay without an image.
    {GL_BGR, GL_RGB8, GL_UNSIGNED_BYTE},
    {GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RG_INTEGER, GL_RG16UI, GL_UNSIGNED_SHORT},
#elif VGL_GL2
    {GL_ALPHA, GL_ALPHA8, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_LUMINANCE8, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_BGR, GL_RGB8, GL_UNSIGNED_BYTE},
    {GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE},
    {0, 0, 0},
#else
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {0, 0, GL_UNSIGNED_BYTE},
    {kBGRA, kBGRA, GL_UNSIGNED_BYTE},
    {0, 0, 0},
#endif
    {kRed, GL_R16F_EXT, kHalfFloat},
    {kRG, GL_RG16F_EXT, kHalfFloat},
#if VGL_ES2
    // Half-float RGBA images take the unsized format on OpenGL ES 2; the
    // sized one is refused there.
    {GL_RGBA, GL_RGBA, kHalfFloat},
#else
    {GL_RGBA, GL_RGBA16F_EXT, kHalfFloat},
#endif
    {kRed, GL_R32F_EXT, GL_FLOAT},
    {kRG, GL_RG32F_EXT, GL_FLOAT},
    {GL_RGBA, GL_RGBA32F_EXT, GL_FLOAT},
#if VGL_ES2
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
#else
    // The compressed formats carry their format value in all three cells;
    // nothing uploads compressed images, so GL rejects them like a missing
    // format.
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
     GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
     GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
     GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32, GL_UNSIGNED_SHORT},
#endif
    {kDepthStencil, kDepth24Stencil8, kUnsignedInt248},
};
#endif

#if VGL_GL3
constexpr SwizzleSetting kSwizzleSettings[] = {
    {GL_TEXTURE_SWIZZLE_RGBA, {GL_RED, GL_RED, GL_RED, GL_RED}}};
#elif VGL_GL2
constexpr SwizzleSetting kSwizzleSettings[] = {
    {GL_TEXTURE_SWIZZLE_RGBA, {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_ALPHA}}};
#elif VGL_ES3
// OpenGL ES sets one component at a time. Alpha keeps its default, which
// reads 1 from a one-channel image.
constexpr SwizzleSetting kSwizzleSettings[] = {{GL_TEXTURE_SWIZZLE_R, {GL_RED}},
                                               {GL_TEXTURE_SWIZZLE_G, {GL_RED}},
                                               {GL_TEXTURE_SWIZZLE_B, {GL_RED}}};
#endif

constexpr GLint kMinFilters[] = {
    GL_NEAREST,
    GL_LINEAR,
    GL_NEAREST_MIPMAP_NEAREST,
    GL_NEAREST_MIPMAP_LINEAR,
    GL_LINEAR_MIPMAP_NEAREST,
    GL_LINEAR_MIPMAP_LINEAR,
};
constexpr GLint kMagFilters[] = {GL_NEAREST, GL_LINEAR};
constexpr GLint kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
constexpr GLint kCompareFuncs[] = {
    GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

template <std::size_t N> GLint Lookup(const GLint (&table)[N], std::int32_t code) {
  return code >= 0 && static_cast<std::size_t>(code) < N ? table[code]
                                                         : static_cast<GLint>(kInvalidGLValue);
}

} // namespace

#if VGL_ES2
const GLenum kGLTextureCompareFunc = GL_TEXTURE_COMPARE_FUNC_EXT;
const GLenum kGLTextureCompareMode = GL_TEXTURE_COMPARE_MODE_EXT;
#else
const GLenum kGLTextureCompareFunc = GL_TEXTURE_COMPARE_FUNC;
const GLenum kGLTextureCompareMode = GL_TEXTURE_COMPARE_MODE;
#endif

const GLTextureFormat &ToGLTextureFormat(TextureFormat format) {
  const auto code = static_cast<std::int32_t>(format);
  return code >= 0 && code < kTextureFormatCount ? kFormats[code] : kFormats[0];
}

std::span<const SwizzleSetting> SingleChannelSwizzle() {
#if VGL_ES2
  return {};
#else
  return kSwizzleSettings;
#endif
}

#if VGL_ES3
GLTextureFormat ToGLStorageFormat(TextureFormat format) {
  GLTextureFormat f = ToGLTextureFormat(format);
  // The unsized BGRA format is no storage format; GL_EXT_texture_storage
  // defines the sized one, and without it BGRA has no immutable form.
  if (f.internalFormat == GL_BGRA_EXT)
    f.internalFormat = gl::sys::HasExtension(gl::Ext::EXT_texture_storage) ? GL_BGRA8_EXT : 0;
  return f;
}

SamplerState SampledState(TextureFormat format, const SamplerState &state) {
  if (state.compare != 0 || !IsDepthFormat(format))
    return state;
  SamplerState nearest = state;
  // The mipmapped filters keep their mipmaps; NEAREST_MIPMAP_NEAREST is the
  // one among them that does not filter. Codes outside the tables stay as
  // they are, for GL to refuse.
  if (state.minFilter == 1)
    nearest.minFilter = 0;
  else if (state.minFilter > 2 && state.minFilter <= 5)
    nearest.minFilter = 2;
  if (state.magFilter == 1)
    nearest.magFilter = 0;
  return nearest;
}
#else
GLTextureFormat ToGLStorageFormat(TextureFormat format) {
  return ToGLTextureFormat(format);
}

SamplerState SampledState(TextureFormat, const SamplerState &state) {
  return state;
}
#endif

GLint ToGLMinFilter(std::int32_t code) {
  return Lookup(kMinFilters, code);
}

GLint ToGLMagFilter(std::int32_t code) {
  return Lookup(kMagFilters, code);
}

GLint ToGLWrap(std::int32_t code) {
  return Lookup(kWraps, code);
}

GLint ToGLCompareFunc(std::int32_t code) {
  return Lookup(kCompareFuncs, code);
}

GLint ToGLCompareMode(std::int32_t code) {
  if (code == 0)
    return GL_NONE;
  return code > 0 && static_cast<std::size_t>(code) < std::size(kCompareFuncs)
             ? static_cast<GLint>(kCompareRefToTexture)
             : static_cast<GLint>(kInvalidGLValue);
}

} // namespace v::VGL_NAMESPACE
