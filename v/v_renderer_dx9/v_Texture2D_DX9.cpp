/*
 * Creates a single-level Direct3D texture for a texture resource and fills it with the resource's
 * pixels. The constructor derives the usage from format and resource usage, then the pool from
 * that usage, and calls Upload only after creation succeeded. Upload brackets the shared pixel
 * conversion between locking the level and unlocking it.
 */
#include "v_renderer_dx9/v_Texture2D_DX9.h"

#include "v/v_Log.h"
#include "v/v_TextureResource.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"

namespace v::dx9 {

using namespace d3d9;

// The depth test comes first, so a depth format gets depth-stencil usage even when the resource
// usage is 1.
DWORD PdrTexture2D::UsageFor(TextureFormat format, std::int32_t resourceUsage) {
  if (IsDepthFormat(format))
    return D3DUSAGE_DEPTHSTENCIL;
  return resourceUsage == 1 ? D3DUSAGE_RENDERTARGET : 0;
}

// Direct3D 9 does not allow render-target or depth-stencil usage in the managed pool, so any usage
// flag moves the texture to the default pool.
D3DPOOL PdrTexture2D::PoolFor(DWORD usage) {
  return usage == 0 ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

PdrTexture2D::PdrTexture2D(RenderDevice &device, TextureResource *resource)
    : PdrTexture(kTexture2D) {
  if (resource == nullptr)
    return;
  // Linked before creation is tried, so GetResource works even when there is no Direct3D texture.
  resource_.Set(resource);
  const TextureFormat format = resource->GetFormat();
  const DWORD usage = UsageFor(format, resource->GetUsage());
  const D3DFORMAT d3dFormat = ToD3DFormat(format);
  IDirect3DDevice9 *d3dDevice = GetD3DDevice(device);
  // Formats without a Direct3D counterpart are refused without asking.
  if (d3dDevice == nullptr || d3dFormat == D3DFMT_UNKNOWN || resource->GetWidth() <= 0 ||
      resource->GetHeight() <= 0 ||
      FAILED(d3dDevice->CreateTexture(static_cast<UINT>(resource->GetWidth()),
                                      static_cast<UINT>(resource->GetHeight()), 1, usage, d3dFormat,
                                      PoolFor(usage), &texture_, nullptr))) {
    texture_ = nullptr;
    poco_information(GetFrameworkLogger(), "v.dx9.PdrTexture2D: CreateTexture failed!");
    return;
  }
  if (resource->IsFileBacked() || resource->GetKeepData())
    Upload(*resource);
}

PdrTexture2D::~PdrTexture2D() {
  if (texture_ != nullptr)
    texture_->Release();
}

void PdrTexture2D::Upload(TextureResource &resource) {
  D3DLOCKED_RECT locked{};
  if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) {
    poco_information(GetFrameworkLogger(), "v.dx9.PdrTexture2D: LockRect failed!");
    return;
  }
  // Loaded only once the lock holds, so a failed lock needs no matching UnloadData. The pixels
  // must stay loaded until the copy is done.
  const TextureResource::Data data = resource.LoadData(false);
  const TextureFormat format = resource.GetFormat();
  CopyPixelsToLockedRect(locked, data.pixels, static_cast<std::size_t>(data.size), format,
                         SourceBytesPerPixel(format, resource.GetDepth()), resource.GetWidth(),
                         resource.GetHeight(), resource.GetWidth(), 0, 0);
  texture_->UnlockRect(0);
  resource.UnloadData();
}

} // namespace v::dx9
