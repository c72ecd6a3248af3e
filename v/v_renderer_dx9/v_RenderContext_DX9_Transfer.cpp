// The texture-transfer part of the Direct3D 9 render context: read-back of
// rendered textures and updates of a texture in place. Failures go to the
// context's logger at error priority; every surface taken is given back on
// every path.

#include "v/v_Log.h"
#include "v/v_TextureResource.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"

#include <algorithm>
#include <cstring>

namespace v::dx9 {

using namespace d3d9;

// Copies the texture from video memory to a system-memory surface, locks that and converts it row
// by row. The buffer is allocated with new and no pointer to it is kept, so the caller must delete
// it.
Poco::Buffer<std::uint8_t> *PdrRenderContext::ReadPixels(TextureResource *resource) {
  PdrRenderDevice *device = GetPdrDevice();
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  if (resource == nullptr || device == nullptr || d3d == nullptr)
    return nullptr;

  // The texture's level 0.
  PdrTexture2D *texture = device->GetPdrTexture2D(resource);
  // Taken from the resource, not from the surface. GetRenderTargetData demands that source and
  // copy agree in format and size, so a resource that no longer describes its texture fails there.
  const D3DFORMAT format = ToD3DFormat(resource->GetFormat());
  IDirect3DSurface9 *level = nullptr;
  if (texture == nullptr || texture->GetTexture() == nullptr ||
      FAILED(texture->GetTexture()->GetSurfaceLevel(0, &level))) {
    poco_error(logger_, "GetSurfaceLevel failed!");
    return nullptr;
  }

  // A system-memory copy.
  const int width = resource->GetWidth();
  const int height = resource->GetHeight();
  IDirect3DSurface9 *copy = nullptr;
  // Render targets in the default pool cannot be locked directly in general, hence the detour
  // through a SYSTEMMEM surface, the only pool GetRenderTargetData writes to.
  if (FAILED(d3d->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                              format, D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
    poco_error(logger_, "CreateOffscreenPlainSurface failed!");
    level->Release();
    return nullptr;
  }
  const HRESULT copied = d3d->GetRenderTargetData(level, copy);
  // The level is not needed after the copy, so it is released before the result is examined and
  // the failure path has only the copy left to free.
  level->Release();
  if (FAILED(copied)) {
    poco_error(logger_, "GetRenderTargetData failed!");
    copy->Release();
    return nullptr;
  }

  // Locked for reading.
  D3DLOCKED_RECT locked{};
  if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    poco_error(logger_, "ReadPixels: LockRect failed!");
    copy->Release();
    return nullptr;
  }

  // Rows top first in the resource's layout (3-byte RGB keeps
  // 3 bytes a pixel, as its upload reads it); Direct3D's B, G, R, A
  //    become R, G, B, A, with alpha 255 for X8R8G8B8.
  const int bytesPerPixel = SourceBytesPerPixel(resource->GetFormat(), resource->GetDepth());
  // Length of a packed output row: 100 pixels of 3-byte RGB make 300 bytes, while the same row
  // takes at least 400 in an X8R8G8B8 surface.
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
  auto *result = new Poco::Buffer<std::uint8_t>(row * static_cast<std::size_t>(height));
  const bool swap = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by Pitch, which may be larger than the pixel data because of padding; the
    // output has none.
    const auto *source = static_cast<const std::uint8_t *>(locked.pBits) +
                         static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    std::uint8_t *target = result->begin() + static_cast<std::size_t>(y) * row;
    if (!swap) {
      std::memcpy(target, source, row);
      continue;
    }
    // Source and target advance at different rates: always 4 bytes in, but 3 or 4 out. Bytes 10,
    // 20, 30, 40 (B, G, R, A) become 30, 20, 10 and, with four bytes a pixel, 40 or 255.
    for (int x = 0; x < width; ++x, source += 4, target += bytesPerPixel) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
      if (bytesPerPixel == 4)
        target[3] = format == D3DFMT_X8R8G8B8 ? 255 : source[3];
    }
  }

  // Given back.
  copy->UnlockRect();
  copy->Release();
  return result;
}

void PdrRenderContext::UpdateTexture(TextureResource *resource, int, int x, int y, int width,
                                     int height, TextureFormat format, const void *pixels) {
  if (resource == nullptr)
    return;
  // The pixels are the block alone, rows back to back.
  const int bytesPerPixel = SourceBytesPerPixel(format, resource->GetDepth());
  // Each factor is widened before multiplying, so large blocks do not overflow int. A zero or
  // negative size gives 0 instead of wrapping; WriteTexture refuses such a rectangle anyway.
  const std::size_t block = width > 0 && height > 0 && bytesPerPixel > 0
                                ? static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height) *
                                      static_cast<std::size_t>(bytesPerPixel)
                                : 0;
  WriteTexture(resource, x, y, width, height, format, pixels, width, 0, 0, block);
}

// Here pixels is an image of the whole texture, from which only the rectangle is copied: the row
// length is the texture's width and the source offset equals the target position. For x 8, y 4 in
// a 64-wide texture, the copy starts at source pixel 4 * 64 + 8 = 264.
void PdrRenderContext::UpdateTextureRegion(TextureResource *resource, int, int x, int y, int width,
                                           int height, TextureFormat format, const void *pixels) {
  if (resource == nullptr)
    return;
  const int bytesPerPixel = SourceBytesPerPixel(format, resource->GetDepth());
  const std::size_t image = static_cast<std::size_t>(std::max(resource->GetWidth(), 0)) *
                            static_cast<std::size_t>(std::max(resource->GetHeight(), 0)) *
                            static_cast<std::size_t>(std::max(bytesPerPixel, 0));
  WriteTexture(resource, x, y, width, height, format, pixels, resource->GetWidth(), x, y, image);
}

// Shared end of both updates. rowLength, sourceX and sourceY are in pixels and describe the
// source; pixelBytes is its total size. The bounds test compares with width subtracted: in a
// 64-wide texture a 16-wide block may start at x 48 at most.
void PdrRenderContext::WriteTexture(TextureResource *resource, int x, int y, int width, int height,
                                    TextureFormat format, const void *pixels, int rowLength,
                                    int sourceX, int sourceY, std::size_t pixelBytes) {
  PdrRenderDevice *device = GetPdrDevice();
  // Null pixels end the call silently, without the error that a refused rectangle logs.
  if (resource == nullptr || device == nullptr || pixels == nullptr)
    return;
  PdrTexture2D *texture = device->GetPdrTexture2D(resource);
  // A rectangle outside the texture is refused here, whatever the driver
  // would do with it.
  const bool inside = x >= 0 && y >= 0 && width > 0 && height > 0 &&
                      x <= resource->GetWidth() - width && y <= resource->GetHeight() - height;
  const RECT rect{x, y, x + width, y + height};
  D3DLOCKED_RECT locked{};
  // The order of the tests matters: LockRect comes last, so a missing texture or a refused
  // rectangle never leaves a lock behind that would need undoing.
  if (texture == nullptr || texture->GetTexture() == nullptr || !inside ||
      FAILED(texture->GetTexture()->LockRect(0, &locked, &rect, 0))) {
    poco_error(logger_, "UpdateTexture2D: LockRect failed!");
    return;
  }
  // locked.pBits points at the rectangle's own top-left pixel, not the texture's, so x and y are
  // not passed on.
  CopyPixelsToLockedRect(locked, static_cast<const std::uint8_t *>(pixels), pixelBytes, format,
                         SourceBytesPerPixel(format, resource->GetDepth()), width, height,
                         rowLength, sourceX, sourceY);
  texture->GetTexture()->UnlockRect(0);
}

} // namespace v::dx9
