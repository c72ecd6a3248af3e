/*
 * Maps framework texture formats to Direct3D ones and copies CPU pixels into locked textures.
 * Uploads take the source pixel size from SourceBytesPerPixel and pass it to
 * CopyPixelsToLockedRect, which either copies rows whole or rebuilds each pixel as four bytes. The
 * functions share no state apart from the constant format table.
 */
#include "v_renderer_dx9/v_Texture_DX9.h"

#include <algorithm>
#include <cstring>

namespace v::dx9 {

using namespace d3d9;

namespace {

// By framework format code.
constexpr std::array<D3DFORMAT, kTextureFormatCount> kD3DFormats = {
    D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,       D3DFMT_A8,       D3DFMT_UNKNOWN,
    D3DFMT_A8L8,     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,      D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
    D3DFMT_A8R8G8B8, D3DFMT_G16R16,   D3DFMT_R16F,          D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,     D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F, D3DFMT_DXT1,     D3DFMT_DXT3,
    D3DFMT_DXT5,     D3DFMT_D24S8,    D3DFMT_D24X8,         D3DFMT_D32,      D3DFMT_D24S8,
};

} // namespace

D3DFORMAT ToD3DFormat(TextureFormat format) {
  // The code is a plain index, so the table's order must follow the enum. A code past its end
  // gives D3DFMT_UNKNOWN.
  const auto code = static_cast<std::size_t>(format);
  return code < kD3DFormats.size() ? kD3DFormats[code] : D3DFMT_UNKNOWN;
}

int SourceBytesPerPixel(TextureFormat format, std::int32_t depth) {
  if (format == TextureFormat::BGR8 || (format == TextureFormat::RGB8 && depth == 3))
    return 3;
  return TextureFormatBytesPerPixel(format);
}

void CopyPixelsToLockedRect(const D3DLOCKED_RECT &locked, const std::uint8_t *pixels,
                            std::size_t pixelBytes, TextureFormat format, int bytesPerPixel,
                            int width, int rows, int rowLength, int x, int y) {
  if (locked.pBits == nullptr || pixels == nullptr || bytesPerPixel <= 0 || width <= 0 ||
      rows <= 0 || rowLength <= 0 || x < 0 || y < 0)
    return;
  const auto b = static_cast<std::size_t>(bytesPerPixel);
  const bool swapRB = format == TextureFormat::RGB8 || format == TextureFormat::RGBA8 ||
                      format == TextureFormat::SRGBA8;
  const bool opaque = format == TextureFormat::RGB8 || format == TextureFormat::BGR8;
  // Set for each format that needs the per-pixel path, including RGBA8, whose pixels change order
  // but not size.
  const bool widen = swapRB || opaque;
  // The loop reads three source bytes for opaque formats and four for the others; smaller pixels
  // would make it read into the next one.
  if (widen && bytesPerPixel < (opaque ? 3 : 4))
    return;
  auto *target = static_cast<std::uint8_t *>(locked.pBits);
  for (int row = 0; row < rows; ++row) {
    // With x 2, y 1, a row length of 8 and 3 bytes per pixel, the first row starts at byte (1 * 8
    // + 2) * 3 = 30.
    const std::size_t start =
        (static_cast<std::size_t>(y + row) * static_cast<std::size_t>(rowLength) +
         static_cast<std::size_t>(x)) *
        b;
    // Also keeps the unsigned subtraction below from wrapping. With 40 source bytes and a start of
    // 30, the remaining 10 bytes hold 3 whole pixels of 3 bytes.
    if (start >= pixelBytes)
      return;
    // Whole pixels the source still holds from here.
    const auto count = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(width), (pixelBytes - start) / b));
    const std::uint8_t *source = pixels + start;
    // The pitch may be larger than the row's pixels, so each row is placed from the rectangle's
    // start.
    std::uint8_t *out = target + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
    if (!widen) {
      std::memcpy(out, source, static_cast<std::size_t>(count) * b);
    } else {
      for (int i = 0; i < count; ++i, source += b, out += 4) {
        // An RGBA8 pixel 10, 20, 30, 40 becomes 30, 20, 10, 40; as RGB8 it becomes 30, 20, 10,
        // 255.
        out[0] = swapRB ? source[2] : source[0];
        out[1] = source[1];
        out[2] = swapRB ? source[0] : source[2];
        out[3] = opaque ? 255 : source[3];
      }
    }
    // A short row means the source has run out, so the rows after it are left unwritten.
    if (count < width)
      return;
  }
}

} // namespace v::dx9
