#pragma once

// The Direct3D 9 vertex shader of a shader resource. Internal to the DX9
// back-end.

#include "v_renderer_dx9/v_Shader_DX9.h"

namespace v::dx9 {

// Entry point "vs_main", profile "vs_3_0"; constants go to the vertex
// shader's registers.
class PdrVertexShader : public PdrShader {
public:
  PdrVertexShader(RenderDevice &device, ShaderResource *resource);
  ~PdrVertexShader() override;

  void UploadParameter(PdrShaderParameter &parameter) override { Send(parameter, false); }

  // Null when the shader could not be made.
  d3d9::IDirect3DVertexShader9 *GetNative() const { return shader_; }

protected:
  bool CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) override;

private:
  d3d9::IDirect3DVertexShader9 *shader_ = nullptr;
};

} // namespace v::dx9
