#pragma once

// What a framework 2D array texture is on Direct3D 9, which has none.
// Internal to the DX9 back-end.

#include "v_renderer_dx9/v_Texture_DX9.h"

namespace v {
class RenderDevice;
}

namespace v::dx9 {

// No Direct3D texture: binding it binds none.
class PdrTexture2DArray : public PdrTexture {
public:
  explicit PdrTexture2DArray(RenderDevice &device);

  d3d9::IDirect3DBaseTexture9 *GetNativeTexture() const override { return nullptr; }
};

} // namespace v::dx9
