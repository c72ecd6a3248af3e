#include "v_renderer_dx9/v_VertexShader_DX9.h"

namespace v::dx9 {

PdrVertexShader::PdrVertexShader(RenderDevice &device, ShaderResource *resource)
    : PdrShader(device, resource) {
  Build("PdrVertexShader", "vs_main", "vs_3_0");
}

PdrVertexShader::~PdrVertexShader() {
  if (shader_ != nullptr)
    shader_->Release();
}

bool PdrVertexShader::CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) {
  if (d3d9::FAILED(device->CreateVertexShader(tokens, &shader_)))
    shader_ = nullptr;
  return shader_ != nullptr;
}

} // namespace v::dx9
