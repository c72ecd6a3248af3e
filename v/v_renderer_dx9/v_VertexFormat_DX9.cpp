/*
 * Translates a framework vertex format into a Direct3D 9 vertex declaration. The constructor
 * passes the format through BuildElements, which maps each attribute with the two lookup tables
 * and closes the list with an end marker, then hands the array to the device. The resulting native
 * object is held until the destructor releases it; on failure the pointer is null and a message is
 * logged.
 */
#include "v_renderer_dx9/v_VertexFormat_DX9.h"

#include "v/v_Log.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"

#include <array>
#include <cstdint>

namespace v::dx9 {

using namespace d3d9;

namespace {

// By element type code: not normalized, normalized. Direct3D 9 has no
// signed-byte, 1- or 3-component byte or short, or non-normalized unsigned
// short types.
constexpr std::array<std::array<D3DDECLTYPE, 2>, kVertexElementTypeCount> kDeclTypes = {{
    {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT1},   {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT2},
    {D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3},   {D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT4},
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED}, // BYTE1
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},   {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED}, // BYTE4
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED}, // UBYTE1
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},   {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},
    {D3DDECLTYPE_UBYTE4, D3DDECLTYPE_UBYTE4N},  {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED}, // SHORT1
    {D3DDECLTYPE_SHORT2, D3DDECLTYPE_SHORT2N},  {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},
    {D3DDECLTYPE_SHORT4, D3DDECLTYPE_SHORT4N},  {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED}, // USHORT1
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_USHORT2N}, {D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED},
    {D3DDECLTYPE_UNUSED, D3DDECLTYPE_USHORT4N},
}};

// By semantic code.
constexpr std::array<D3DDECLUSAGE, 10> kDeclUsages = {
    D3DDECLUSAGE_POSITION,     D3DDECLUSAGE_NORMAL,      D3DDECLUSAGE_TANGENT,
    D3DDECLUSAGE_BINORMAL,     D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_COLOR,
    D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_TESSFACTOR,
    D3DDECLUSAGE_PSIZE,
};

// The type code picks the row and the flag the column: code 11 gives UBYTE4, or UBYTE4N when
// normalized, while code 17 has only the normalized USHORT2N. The rows must therefore stay in the
// order of the type codes. A code past the table gives UNUSED, like a type without an equivalent.
D3DDECLTYPE DeclType(VertexElementType type, bool normalized) {
  const auto code = static_cast<std::size_t>(type);
  return code < kDeclTypes.size() ? kDeclTypes[code][normalized ? 1 : 0] : D3DDECLTYPE_UNUSED;
}

// A semantic code past the table falls back to POSITION, so the array is never read out of range.
D3DDECLUSAGE DeclUsage(VertexSemantic semantic) {
  const auto code = static_cast<std::size_t>(semantic);
  return code < kDeclUsages.size() ? kDeclUsages[code] : D3DDECLUSAGE_POSITION;
}

} // namespace

std::vector<D3DVERTEXELEMENT9> PdrVertexFormat::BuildElements(const VertexFormat &format) {
  std::vector<D3DVERTEXELEMENT9> elements;
  elements.reserve(format.GetAttributeCount() + 1);
  // Separate counters keep the two kinds independent: the order POSITION, TEXCOORD, COLOR,
  // TEXCOORD gets the usage indices 0, 0, 0, 1. Other semantics stay at index 0, even when
  // repeated.
  BYTE texcoords = 0;
  BYTE colors = 0;
  for (std::size_t i = 0; i < format.GetAttributeCount(); ++i) {
    const VertexAttribute &attribute = *format.GetAttribute(i);
    BYTE usageIndex = 0;
    if (attribute.semantic == VertexSemantic::TEXCOORD)
      usageIndex = texcoords++;
    else if (attribute.semantic == VertexSemantic::COLOR)
      usageIndex = colors++;
    // Stream and offset are narrowed to 16 bits, so values above 65535 would wrap.
    elements.push_back(
        D3DVERTEXELEMENT9{static_cast<WORD>(attribute.stream), static_cast<WORD>(attribute.offset),
                          DeclType(attribute.type, attribute.normalized), D3DDECLMETHOD_DEFAULT,
                          DeclUsage(attribute.semantic), usageIndex});
  }
  // Direct3D is given no element count and reads up to this marker, so it must come last.
  elements.push_back(
      D3DVERTEXELEMENT9{D3DDECL_END_STREAM, 0, D3DDECLTYPE_UNUSED, D3DDECLMETHOD_DEFAULT, 0, 0});
  return elements;
}

PdrVertexFormat::PdrVertexFormat(RenderDevice &device, const VertexFormat &format) {
  // The checks run left to right: without a device, or with too many attributes, no elements are
  // built. The temporary vector lives until the whole condition is evaluated, so its data outlasts
  // the call.
  IDirect3DDevice9 *d3dDevice = GetD3DDevice(device);
  // A longer declaration would not fit Direct3D 9's element array.
  if (d3dDevice == nullptr || format.GetAttributeCount() > kMaxElements ||
      FAILED(d3dDevice->CreateVertexDeclaration(BuildElements(format).data(), &native_))) {
    native_ = nullptr;
    poco_information(GetFrameworkLogger(),
                     "v.dx9.PdrVertexFormat: CreateVertexDeclaration failed!");
  }
}

PdrVertexFormat::~PdrVertexFormat() {
  if (native_ != nullptr)
    native_->Release();
}

} // namespace v::dx9
