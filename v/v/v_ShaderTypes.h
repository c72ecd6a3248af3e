#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The small numberings shared by the resource layer, the render back-ends, the
// shader-translation glue and the project model. The three stage numberings
// (ShaderResourceType, ShaderCrossStage, ShaderStage::Type) are deliberately
// distinct; convert between them only through the functions below.
//
// All tables are constant-initialised, so they can be read from any thread and
// before any resource exists. Every look-up accepts codes outside its table
// (they arrive from files and older projects) and answers with the "none" entry
// instead of reading past the table.

namespace v {

// The value type of a shader parameter (32-bit code, written by name in the
// resource XML and the project file).
enum class ShaderParameterType : std::int32_t {
  None = 0,
  Int1 = 1,
  Int2 = 2,
  Int3 = 3,
  Int4 = 4,
  Float1 = 5,
  Float2 = 6,
  Float3 = 7,
  Float4 = 8,
  FloatMat22 = 9,
  FloatMat33 = 10,
  FloatMat44 = 11,
  Sampler = 12, // a linked texture, no value bytes
  Image = 13,   // a linked read/write texture, no value bytes
};
inline constexpr int kShaderParameterTypeCount = 14;

// "INT1" ... "IMAGE"; "" for None and for codes outside the table.
const char *ShaderParameterTypeToString(ShaderParameterType type);
// Exact, case-sensitive match over the table; None when nothing matches.
ShaderParameterType ShaderParameterTypeFromString(const std::string &name);
// Bytes per element as listed in the size table (4 for Sampler and Image even
// though those hold no value bytes); 0 outside the table.
int ShaderParameterTypeSize(ShaderParameterType type);
// The value bytes a parameter of `count` elements holds: count x element size,
// but none for Sampler and Image (they hold a texture link) and none for a
// count below 1.
std::size_t ShaderParameterValueBytes(ShaderParameterType type, std::int32_t count);

// Whether a parameter of the type sets a uniform whose GLSL type is
// `uniformType` ("mat4", "bvec2"; empty for a type that holds no value, a
// sampler or an image): a value type sets a uniform of its own type and the
// bool type of its size; a texture (and an int, as a unit number) sets a
// sampler or image.
bool ShaderParameterSetsUniform(ShaderParameterType parameter, const std::string &uniformType);
// What is said of a parameter whose value the uniform of its name cannot
// take: "Parameter 'nrm' is mat3, but the shader declares it as mat4: its
// value does not reach the shader".
std::string ShaderParameterMismatchText(const std::string &name, ShaderParameterType parameter,
                                        const std::string &uniformType);

// The stage of a shader resource ("type" attribute in the resource XML).
enum class ShaderResourceType : std::int32_t {
  Unknown = 0,
  Vertex = 1,
  TessControl = 2,
  TessEval = 3,
  Geometry = 4,
  Fragment = 5,
  Compute = 6,
};
inline constexpr int kShaderResourceTypeCount = 7;

// "UNKNOWN" ... "COMPUTE"; "" for codes outside the table.
const char *ShaderResourceTypeToString(ShaderResourceType type);
// Exact, case-sensitive match over the table; Unknown when nothing matches.
// This is the look-up behind ShaderResource::TypeFromString.
ShaderResourceType ShaderResourceTypeFromString(const std::string &name);

// The stage code taken by the shader-translation glue (sc::Glslang,
// sc::SPIRVCross).
enum class ShaderCrossStage : std::int32_t {
  None = 0,
  Vertex = 1,
  Fragment = 2,
  Geometry = 3,
  TessControl = 4,
  TessEval = 5,
  Compute = 6,
};

// The stage index of the render devices, the code editor and the project
// model's stage arrays.
namespace ShaderStage {
enum Type : std::int32_t {
  Vertex = 0,
  TessControl = 1,
  TessEval = 2,
  Geometry = 3,
  Fragment = 4,
  Compute = 5,
};
inline constexpr int kCount = 6;
} // namespace ShaderStage

// Used when a resource's portable source is compiled: Unknown and codes
// outside the table give ShaderCrossStage::None.
ShaderCrossStage ShaderResourceTypeToCrossStage(ShaderResourceType type);
// Used when an edited stage is validated: vertex and any code outside the
// table give ShaderCrossStage::Vertex.
ShaderCrossStage ShaderStageToCrossStage(ShaderStage::Type type);

// The pixel format of a texture resource.
enum class TextureFormat : std::int32_t {
  None = 0,
  RGB5A1 = 1,
  RGBA4 = 2,
  A8 = 3,
  L8 = 4,
  L8A8 = 5,
  RGB8 = 6, // held in four bytes a pixel
  RGBA8 = 7,
  SRGBA8 = 8,
  BGR8 = 9,
  BGRA8 = 10,
  RG16 = 11,
  R16F = 12,
  RG16F = 13,
  RGBA16F = 14,
  R32F = 15,
  RG32F = 16,
  RGBA32F = 17,
  DXT1 = 18,
  DXT3 = 19,
  DXT5 = 20,
  D16 = 21, // first depth format
  D24 = 22,
  D32 = 23,
  D24S8 = 24,
};
inline constexpr int kTextureFormatCount = 25;

// Size of one pixel of a resource's CPU copy; 0 for formats that keep no CPU
// copy (packed 16-bit and block-compressed) and for codes outside the table.
int TextureFormatBytesPerPixel(TextureFormat format);
// True for the depth formats D16 to D24S8.
bool IsDepthFormat(TextureFormat format);
// Bytes of a width x height CPU copy; 0 when the format keeps none, a
// dimension is not positive or the size does not fit in std::size_t.
std::size_t TextureFormatImageBytes(TextureFormat format, std::int32_t width, std::int32_t height);

} // namespace v
