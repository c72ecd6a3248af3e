#pragma once

// The Direct3D 9 texture of a texture resource. Internal to the DX9
// back-end.

#include "v/v_Link.h"
#include "v_renderer_dx9/v_Texture_DX9.h"

namespace v {
class RenderDevice;
class TextureResource;
} // namespace v

namespace v::dx9 {

// One level of the resource's size and format. Render-target resources get
// a render-target texture in the default pool, depth formats a depth-stencil
// one; the rest live in the managed pool and receive the resource's pixels
// (converted to Direct3D's byte order) when built. A texture that could not
// be made or filled logs once and stays so until the device drops it. Owns
// its Direct3D texture; the resource is only linked.
class PdrTexture2D : public PdrTexture {
public:
  PdrTexture2D(RenderDevice &device, TextureResource *resource);
  ~PdrTexture2D() override;

  d3d9::IDirect3DBaseTexture9 *GetNativeTexture() const override { return texture_; }
  d3d9::IDirect3DTexture9 *GetTexture() const { return texture_; }
  // Null once the resource is gone.
  TextureResource *GetResource() const { return resource_.Get(); }

  // Usage and pool of a new texture for a resource of that format and usage.
  static d3d9::DWORD UsageFor(TextureFormat format, std::int32_t resourceUsage);
  static d3d9::D3DPOOL PoolFor(d3d9::DWORD usage);

private:
  // Locks the whole level and writes the resource's pixels into it.
  void Upload(TextureResource &resource);

  d3d9::IDirect3DTexture9 *texture_ = nullptr;
  Link<TextureResource> resource_;
};

} // namespace v::dx9
