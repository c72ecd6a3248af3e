#pragma once

// Vertex and pixel shaders: the GLSL of the bytecode's private comment
// compiled into a GL shader object, with the comment's constant copies,
// samplers and input map. The vertex stage's GLSL is wrapped so that every
// vertex lands half a pixel up and left of where GL would put it: Direct3D 9
// puts pixel centres on whole coordinates, GL half a pixel in. Internal to
// the layer.

#include "d3d9gl/d3d9gl_Object.h"
#include "d3d9gl/d3d9gl_ShaderBlob.h"

#include <cstdint>
#include <string>

namespace v::d3d9gl {

class Device;

// The uniform of the wrapped vertex stage that holds (1 / viewport width,
// -1 / viewport height).
extern const char *const kHalfPixelUniform;

template <class I, ShaderBlob::Stage S> class Shader : public Unknown<I> {
public:
  // Null with the refusal's result for bytecode without a good comment or
  // GLSL that does not compile (its log goes to the debug line).
  static d3d9::HRESULT Create(Device &device, const d3d9::DWORD *tokens, I **out);
  ~Shader() override;

  const ShaderBlob &GetBlob() const { return blob_; }
  std::uint32_t GetName() const { return name_; }
  // The inputs as text, equal for equal maps: the vertex arrays' key.
  const std::string &GetSignature() const { return signature_; }

private:
  Shader(Device &device, ShaderBlob blob);

  Device &device_;
  ShaderBlob blob_;
  std::uint32_t name_ = 0;
  std::string signature_;
};

using VertexShader = Shader<d3d9::IDirect3DVertexShader9, ShaderBlob::kVertex>;
using PixelShader = Shader<d3d9::IDirect3DPixelShader9, ShaderBlob::kPixel>;

} // namespace v::d3d9gl
