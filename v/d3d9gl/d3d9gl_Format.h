#pragma once

// How each Direct3D 9 format of the subset is kept in GL: the internal
// format, the transfer format and type that move its bytes in Direct3D's
// memory order, and the swizzle that makes a shader see what Direct3D 9
// shows it. Internal to the layer.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstdint>

namespace v::d3d9gl {

struct Format {
  d3d9::D3DFORMAT format;
  std::uint32_t internal; // 0: not a format of the layer
  std::uint32_t transfer;
  std::uint32_t type;
  // Bytes a pixel takes in memory; for the block-compressed formats the
  // bytes of a 4 × 4 block.
  int bytes;
  bool compressed;
  bool depth;
  bool stencil;
  // GL_TEXTURE_SWIZZLE_RGBA; all zero (no channel read as GL_ZERO): the
  // identity.
  std::int32_t swizzle[4];
};

// The row of the format, or null when the layer has none. D3DFMT_UNKNOWN
// (the display's format, for back buffers) is X8R8G8B8.
const Format *FindFormat(d3d9::D3DFORMAT format);

// Row pitch and the size of a locked area, in whole blocks for the
// compressed formats.
int RowPitch(const Format &format, int width);
int RowCount(const Format &format, int height);

} // namespace v::d3d9gl
