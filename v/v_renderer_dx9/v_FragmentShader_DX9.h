#pragma once

// The Direct3D 9 pixel (fragment) shader of a shader resource. Internal to the DX9
// back-end.

#include "v_renderer_dx9/v_Shader_DX9.h"

namespace v::dx9 {

// Entry point "ps_main", profile "ps_3_0"; constants go to the pixel
// shader's registers.
class PdrFragmentShader : public PdrShader {
public:
  PdrFragmentShader(RenderDevice &device, ShaderResource *resource);
  ~PdrFragmentShader() override;

  void UploadParameter(PdrShaderParameter &parameter) override { Send(parameter, true); }

  // Null when the shader could not be made.
  d3d9::IDirect3DPixelShader9 *GetNative() const { return shader_; }

protected:
  bool CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) override;

private:
  d3d9::IDirect3DPixelShader9 *shader_ = nullptr;
};

} // namespace v::dx9
