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

  // Stages translated from GLSL move their vertices by the half pixel that
  // Direct3D 9's pixel centres differ from OpenGL's, read from the uniform
  // "gl_HalfPixel" (1 / viewport width, 1 / viewport height), which no
  // parameter declares: the render context sends it before each draw with
  // the viewport it set, when the constant table has it (every time, as
  // the parameters are: other shaders share the registers).
  void SendHalfPixel(float width, float height);

protected:
  bool CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) override;

private:
  d3d9::IDirect3DVertexShader9 *shader_ = nullptr;
};

} // namespace v::dx9
