#pragma once

// The base of the DX9 textures and the pixel conversion their uploads
// share. Internal to the DX9 back-end.

#include "v/v_ShaderTypes.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace v::dx9 {

// A texture as the render context binds it: the Direct3D texture (none for
// kinds Direct3D 9 lacks) and the five sampler words the context applies,
// 1, 1, 1, 1, 0 when built (minification, magnification, wrap s, wrap t, a
// word that is kept but not applied).
class PdrTexture {
public:
  enum Kind : std::int32_t { kTexture2D = 0, kTexture2DArray = 1, kCube = 2 };

  explicit PdrTexture(Kind kind) : kind_(kind) {}
  virtual ~PdrTexture() = default;

  PdrTexture(const PdrTexture &) = delete;
  PdrTexture &operator=(const PdrTexture &) = delete;

  // The Direct3D texture to bind, or null.
  virtual d3d9::IDirect3DBaseTexture9 *GetNativeTexture() const = 0;

  Kind GetKind() const { return kind_; }

  std::array<std::int32_t, 5> sampler{1, 1, 1, 1, 0};

private:
  Kind kind_;
};

// The Direct3D format of a framework format; D3DFMT_UNKNOWN for the formats
// Direct3D 9 has no counterpart of (creation fails for them).
d3d9::D3DFORMAT ToD3DFormat(TextureFormat format);

// Bytes per pixel of the CPU pixels as the uploads read them: 3 for BGR8 and
// for RGB8 of three channels (RGB8 of four channels keeps its fourth byte),
// otherwise the framework's size of the format.
int SourceBytesPerPixel(TextureFormat format, std::int32_t depth);

// Writes a block of source pixels into a locked rectangle, one row at a time
// at the rectangle's pitch. RGB8 and BGR8 arrive as B, G, R, 255; RGBA8 and
// SRGBA8 as B, G, R, A; every other format is copied as it is.
//   pixels, pixelBytes   the source image and its size in bytes
//   bytesPerPixel        of the source (SourceBytesPerPixel)
//   width, rows          of the block, which the locked rectangle holds
//   rowLength            source pixels from one row to the next
//   x, y                 where the block starts in the source
// Reads stop where the source ends; nothing is written past the block.
void CopyPixelsToLockedRect(const d3d9::D3DLOCKED_RECT &locked, const std::uint8_t *pixels,
                            std::size_t pixelBytes, TextureFormat format, int bytesPerPixel,
                            int width, int rows, int rowLength, int x, int y);

} // namespace v::dx9
