#pragma once

// A vertex declaration. Direct3D 9 matches its elements to a vertex
// shader's inputs by usage and usage index when it draws; here each vertex
// shader's map of inputs to attribute locations gives one GL vertex array
// per declaration and map, made on first use, with the GL buffer bindings
// it was last given. Internal to the layer.

#include "d3d9gl/d3d9gl_Object.h"
#include "d3d9gl/d3d9gl_ShaderBlob.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v::d3d9gl {

class VertexDeclaration : public Unknown<d3d9::IDirect3DVertexDeclaration9> {
public:
  static constexpr std::size_t kMaxElements = 64;

  // The elements up to the end element; false with the reason for an
  // element the layer cannot feed a shader from (D3DDECLTYPE_UNUSED or an
  // unknown type, a stream or usage out of range, a usage used twice) or
  // for more than kMaxElements without an end.
  static bool Read(const d3d9::D3DVERTEXELEMENT9 *elements,
                   std::vector<d3d9::D3DVERTEXELEMENT9> &out, std::string &error);

  explicit VertexDeclaration(std::vector<d3d9::D3DVERTEXELEMENT9> elements);
  ~VertexDeclaration() override;

  struct Binding {
    std::uint64_t serial = 0;
    d3d9::UINT offset = 0;
    d3d9::UINT stride = 0;
  };
  struct VertexArray {
    std::string signature;
    std::uint32_t name = 0;
    // Never reused, unlike GL's names.
    std::uint64_t serial = 0;
    // Streams that feed an input of the shader.
    std::uint32_t streams = 0;
    std::array<Binding, 16> bindings{};
    std::uint64_t elementSerial = 0;
  };
  // The vertex array for a vertex shader's inputs (a signature of them).
  VertexArray &GetVertexArray(const std::string &signature,
                              const std::vector<ShaderBlob::Input> &inputs);

private:
  std::vector<d3d9::D3DVERTEXELEMENT9> elements_;
  // Each stays where it is: the device keeps the one it drew with.
  std::vector<std::unique_ptr<VertexArray>> arrays_;
};

} // namespace v::d3d9gl
