/*
 * Translates Direct3D 9 formats into GL terms through one constant table and works out memory
 * sizes from its rows. A caller gets a row from FindFormat, then passes it to RowPitch and
 * RowCount, whose product is the byte size of a tightly packed image.
 */
#include "d3d9gl/d3d9gl_Format.h"

#include "d3d9gl/d3d9gl_GL.h"

namespace v::d3d9gl {

using namespace d3d9;

namespace {

// One letter per channel keeps a swizzle readable: {Z, Z, Z, R} yields colour 0 and alpha from
// red, where A8's byte is stored. GL_ZERO is 0, so four Z would be taken for the identity and
// cannot be expressed.
constexpr GLint R = GL_RED;
constexpr GLint G = GL_GREEN;
constexpr GLint B = GL_BLUE;
constexpr GLint A = GL_ALPHA;
constexpr GLint Z = GL_ZERO;
constexpr GLint O = GL_ONE;

// Direct3D 9 shows a channel a format lacks as 1 (and A8's colour as 0);
// A8L8 keeps luminance in its low byte and alpha in the high one.
const Format kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, {}},
    // No alpha: it reads 1, also when read back.
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, {}},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, {Z, Z, Z, R}},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, {R, R, R, G}},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false, false, false, {R, G, O, O}},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, {R, O, O, O}},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, {R, G, O, O}},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, {}},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, {R, O, O, O}},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, {R, G, O, O}},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, {}},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, {}},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, {}},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, {}},
    // Depth reads as a grey value.
    {D3DFMT_D24S8,
     GL_DEPTH24_STENCIL8,
     GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8,
     4,
     false,
     true,
     true,
     {R, R, R, O}},
    {D3DFMT_D24X8,
     GL_DEPTH_COMPONENT24,
     GL_DEPTH_COMPONENT,
     GL_UNSIGNED_INT,
     4,
     false,
     true,
     false,
     {R, R, R, O}},
    {D3DFMT_D32,
     GL_DEPTH_COMPONENT32,
     GL_DEPTH_COMPONENT,
     GL_UNSIGNED_INT,
     4,
     false,
     true,
     false,
     {R, R, R, O}},
};

} // namespace

// The result points into the static table, so it stays valid and is never freed; callers must
// handle null.
const Format *FindFormat(D3DFORMAT format) {
  if (format == D3DFMT_UNKNOWN)
    format = D3DFMT_X8R8G8B8;
  for (const Format &row : kFormats) {
    if (row.format == format)
      return &row;
  }
  return nullptr;
}

// Partial blocks count whole: a DXT1 width of 5 gives (5 + 3) / 4 = 2 blocks, 16 bytes.
// Uncompressed rows get no padding: an A8L8 width of 3 is 6 bytes, which GL's default row
// alignment of 4 does not match.
int RowPitch(const Format &format, int width) {
  return format.compressed ? (width + 3) / 4 * format.bytes : width * format.bytes;
}

// A compressed height of 6 gives 2 rows of blocks.
int RowCount(const Format &format, int height) {
  return format.compressed ? (height + 3) / 4 : height;
}

} // namespace v::d3d9gl
