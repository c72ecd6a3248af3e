/*
 * Makes the Direct3D 9 pixel shader from compiled tokens and owns it: CreateNative stores the one
 * reference, null on failure, and the destructor gives it back.
 */
#include "v_renderer_dx9/v_FragmentShader_DX9.h"

namespace v::dx9 {

PdrFragmentShader::PdrFragmentShader(RenderDevice &device, ShaderResource *resource)
    : PdrShader(device, resource) {
  Build("PdrFragmentShader", "ps_main", "ps_3_0");
}

PdrFragmentShader::~PdrFragmentShader() {
  if (shader_ != nullptr)
    shader_->Release();
}

bool PdrFragmentShader::CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) {
  if (d3d9::FAILED(device->CreatePixelShader(tokens, &shader_)))
    shader_ = nullptr;
  return shader_ != nullptr;
}

} // namespace v::dx9
