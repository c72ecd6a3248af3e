/*
 * Creates a vertex shader through the shared PdrShader build path, keeps the native object until
 * destruction and sends it the half-pixel constant.
 */
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include "v_renderer_dx9/v_D3DDevice_DX9.h"

namespace v::dx9 {

PdrVertexShader::PdrVertexShader(RenderDevice &device, ShaderResource *resource)
    : PdrShader(device, resource) {
  // Runs here because virtual calls reach this class's CreateNative only after the base
  // constructor has finished.
  Build("PdrVertexShader", "vs_main", "vs_3_0");
}

PdrVertexShader::~PdrVertexShader() {
  if (shader_ != nullptr)
    shader_->Release();
}

void PdrVertexShader::SendHalfPixel(float width, float height) {
  const ShaderConstant *constant = GetConstantTable().Find("gl_HalfPixel");
  // Rejecting empty viewports also prevents a division by zero; 800 by 600 sends 0.00125 and about
  // 0.00167.
  if (constant == nullptr || width <= 0.0f || height <= 0.0f)
    return;
  const float value[4] = {1.0f / width, 1.0f / height, 0.0f, 0.0f};
  if (d3d9::IDirect3DDevice9 *device = GetD3DDevice(device_))
    device->SetVertexShaderConstantF(constant->registerIndex, value, 1);
}

bool PdrVertexShader::CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) {
  if (d3d9::FAILED(device->CreateVertexShader(tokens, &shader_)))
    shader_ = nullptr;
  return shader_ != nullptr;
}

} // namespace v::dx9
