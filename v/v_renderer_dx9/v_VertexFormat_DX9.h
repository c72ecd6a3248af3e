#pragma once

// The Direct3D 9 vertex declaration of a framework vertex format. Internal
// to the DX9 back-end.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstddef>
#include <vector>

namespace v {
class RenderDevice;
class VertexFormat;
} // namespace v

namespace v::dx9 {

// One declaration element per attribute, in order, then the end element.
// Texture coordinates and colours are numbered (UsageIndex) each among
// their own kind. A declaration that could not be made (more than
// kMaxElements attributes, or refused by the device) logs once and stays
// null. Owns its native declaration.
class PdrVertexFormat {
public:
  // Direct3D 9 declares at most this many elements besides the end element.
  static constexpr std::size_t kMaxElements = 17;

  PdrVertexFormat(RenderDevice &device, const VertexFormat &format);
  ~PdrVertexFormat();

  PdrVertexFormat(const PdrVertexFormat &) = delete;
  PdrVertexFormat &operator=(const PdrVertexFormat &) = delete;

  d3d9::IDirect3DVertexDeclaration9 *GetNative() const { return native_; }

  // The elements a format declares, end element included.
  static std::vector<d3d9::D3DVERTEXELEMENT9> BuildElements(const VertexFormat &format);

private:
  d3d9::IDirect3DVertexDeclaration9 *native_ = nullptr;
};

} // namespace v::dx9
