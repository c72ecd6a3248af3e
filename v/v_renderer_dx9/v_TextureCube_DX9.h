#pragma once

// The Direct3D 9 cube texture of a framework cube texture. Internal to the
// DX9 back-end.

#include "v/v_Link.h"
#include "v_renderer_dx9/v_Texture_DX9.h"

#include <array>

namespace v {
class RenderDevice;
class TextureCube;
class TextureResource;
} // namespace v

namespace v::dx9 {

// One level, in the managed pool, with face 0's size and format; Direct3D's
// face i is the cube's face i. Each face present is uploaded row by row
// with the 2D textures' conversion (3-byte pixels arrive with alpha 255);
// a missing face is skipped. Owns its Direct3D texture; the faces are only
// linked.
class PdrTextureCube : public PdrTexture {
public:
  PdrTextureCube(RenderDevice &device, const TextureCube &cube);
  ~PdrTextureCube() override;

  d3d9::IDirect3DBaseTexture9 *GetNativeTexture() const override { return texture_; }
  // Null for a face without a resource or once it is gone.
  TextureResource *GetFace(std::size_t index) const;

private:
  // Writes the faces' pixels; stops at the first face that cannot be
  // reached or locked.
  void Upload(TextureFormat format, std::int32_t depth, int edge);

  d3d9::IDirect3DCubeTexture9 *texture_ = nullptr;
  std::array<Link<TextureResource>, 6> faces_;
};

} // namespace v::dx9
