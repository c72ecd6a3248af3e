/*
 * Answers questions about small enum codes from constant tables: names to codes and back, byte
 * sizes, and conversions between the stage numberings. Look-ups by code first pass a shared range
 * check and give a fixed fallback for a code outside the table, while look-ups by name scan the
 * same rows, so both directions agree. A second table pairs value types with GLSL names; one
 * function uses it to decide whether a parameter can set a uniform, another to word the message
 * when it cannot. No state is kept, so calls may come in any order.
 */
#include "v/v_ShaderTypes.h"

#include <array>

namespace v {

namespace {

struct ParameterTypeEntry {
  const char *name;
  int size;
};

// Indexed by ShaderParameterType, so the rows must stay in enum order. A surplus row does not
// compile, but a missing one would leave a null name at the end, which the string comparison in
// ShaderParameterTypeFromString cannot take.
constexpr std::array<ParameterTypeEntry, kShaderParameterTypeCount> kParameterTypes = {{
    {"", 0},
    {"INT1", 4},
    {"INT2", 8},
    {"INT3", 12},
    {"INT4", 16},
    {"FLOAT1", 4},
    {"FLOAT2", 8},
    {"FLOAT3", 12},
    {"FLOAT4", 16},
    {"FLOAT_MAT22", 16},
    {"FLOAT_MAT33", 36},
    {"FLOAT_MAT44", 64},
    {"SAMPLER", 4},
    {"IMAGE", 4},
}};

// Indexed by ShaderResourceType and also searched by name, so the order fixes both directions.
constexpr std::array<const char *, kShaderResourceTypeCount> kResourceTypeNames = {
    "UNKNOWN", "VERTEX", "TESS_CONTROL", "TESS_EVAL", "GEOMETRY", "FRAGMENT", "COMPUTE"};

// Indexed by ShaderResourceType.
constexpr std::array<ShaderCrossStage, kShaderResourceTypeCount> kResourceToCross = {
    ShaderCrossStage::None,     ShaderCrossStage::Vertex,   ShaderCrossStage::TessControl,
    ShaderCrossStage::TessEval, ShaderCrossStage::Geometry, ShaderCrossStage::Fragment,
    ShaderCrossStage::Compute};

// Indexed by ShaderStage::Type.
constexpr std::array<ShaderCrossStage, ShaderStage::kCount> kStageToCross = {
    ShaderCrossStage::Vertex,   ShaderCrossStage::TessControl, ShaderCrossStage::TessEval,
    ShaderCrossStage::Geometry, ShaderCrossStage::Fragment,    ShaderCrossStage::Compute};

// Indexed by TextureFormat. A 0 here makes TextureFormatImageBytes answer 0 for the whole image.
constexpr std::array<int, kTextureFormatCount> kBytesPerPixel = {
    0,  // None
    0,  // RGB5A1
    0,  // RGBA4
    1,  // A8
    1,  // L8
    2,  // L8A8
    4,  // RGB8
    4,  // RGBA8
    4,  // SRGBA8
    3,  // BGR8
    4,  // BGRA8
    4,  // RG16
    2,  // R16F
    4,  // RG16F
    8,  // RGBA16F
    4,  // R32F
    8,  // RG32F
    16, // RGBA32F
    0,  // DXT1
    0,  // DXT3
    0,  // DXT5
    2,  // D16
    3,  // D24
    4,  // D32
    4,  // D24S8
};

// Tests the signed value, so a negative code is refused before it can index a table. With a count
// of 14, code 13 passes while 14 and -1 do not.
template <typename Enum> constexpr bool InTable(Enum code, int count) {
  const auto index = static_cast<std::int32_t>(code);
  return index >= 0 && index < count;
}

} // namespace

const char *ShaderParameterTypeToString(ShaderParameterType type) {
  return InTable(type, kShaderParameterTypeCount) ? kParameterTypes[static_cast<int>(type)].name
                                                  : "";
}

ShaderParameterType ShaderParameterTypeFromString(const std::string &name) {
  for (int i = 0; i < kShaderParameterTypeCount; ++i) {
    // The row number is the code: "FLOAT3" is found in row 7 and gives Float3.
    if (name == kParameterTypes[i].name)
      return static_cast<ShaderParameterType>(i);
  }
  return ShaderParameterType::None;
}

int ShaderParameterTypeSize(ShaderParameterType type) {
  return InTable(type, kShaderParameterTypeCount) ? kParameterTypes[static_cast<int>(type)].size
                                                  : 0;
}

std::size_t ShaderParameterValueBytes(ShaderParameterType type, std::int32_t count) {
  // The size table lists 4 for samplers and images, but they carry a texture
  // link instead of value bytes.
  if (type == ShaderParameterType::Sampler || type == ShaderParameterType::Image || count < 1)
    return 0;
  // The count is at least 1 here, so the cast to an unsigned type keeps its value. Three
  // FloatMat44 elements give 3 x 64 = 192 bytes; a code outside the table has size 0 and gives 0.
  return static_cast<std::size_t>(count) * static_cast<std::size_t>(ShaderParameterTypeSize(type));
}

namespace {

// The parameters that send a value, with the GLSL name of their type and of
// the bool type of their size that the same glUniform call also sets.
struct ValueParameter {
  ShaderParameterType type;
  const char *name;
  const char *boolean; // empty: none
};
// Searched by type, not indexed, so the order of the rows is free.
constexpr ValueParameter kValueParameters[] = {
    {ShaderParameterType::Int1, "int", "bool"},     {ShaderParameterType::Int2, "ivec2", "bvec2"},
    {ShaderParameterType::Int3, "ivec3", "bvec3"},  {ShaderParameterType::Int4, "ivec4", "bvec4"},
    {ShaderParameterType::Float1, "float", "bool"}, {ShaderParameterType::Float2, "vec2", "bvec2"},
    {ShaderParameterType::Float3, "vec3", "bvec3"}, {ShaderParameterType::Float4, "vec4", "bvec4"},
    {ShaderParameterType::FloatMat22, "mat2", ""},  {ShaderParameterType::FloatMat33, "mat3", ""},
    {ShaderParameterType::FloatMat44, "mat4", ""},
};

// The pointer leads into the constant table and stays valid for the whole run. It is null for
// None, Sampler, Image and codes outside the enum, so callers must test it.
const ValueParameter *FindValueParameter(ShaderParameterType type) {
  for (const ValueParameter &entry : kValueParameters) {
    if (entry.type == type)
      return &entry;
  }
  return nullptr;
}

} // namespace

bool ShaderParameterSetsUniform(ShaderParameterType parameter, const std::string &uniformType) {
  const bool unit = uniformType.empty();
  if (parameter == ShaderParameterType::Sampler || parameter == ShaderParameterType::Image)
    return unit;
  // Only an int without a named uniform type passes here; with one it goes on to the table, where
  // it matches "int" or "bool".
  if (parameter == ShaderParameterType::Int1 && unit)
    return true;
  const ValueParameter *entry = FindValueParameter(parameter);
  // A parameter with no value type, such as None, is not reported as a mismatch.
  if (entry == nullptr)
    return true;
  // The first-character test matters for matrices: their bool name is empty and would otherwise
  // equal the empty type of a sampler. Float3 accepts "vec3" and "bvec3" but not "ivec3".
  return uniformType == entry->name || (*entry->boolean != '\0' && uniformType == entry->boolean);
}

std::string ShaderParameterMismatchText(const std::string &name, ShaderParameterType parameter,
                                        const std::string &uniformType) {
  // Stays "none" for types that are neither a texture, an image nor in the value table.
  std::string what = "none";
  if (parameter == ShaderParameterType::Sampler)
    what = "a texture";
  else if (parameter == ShaderParameterType::Image)
    what = "an image";
  else if (const ValueParameter *entry = FindValueParameter(parameter))
    what = entry->name;
  return "Parameter '" + name + "' is " + what + ", but the shader declares it as " +
         (uniformType.empty() ? std::string("a texture or image") : uniformType) +
         ": its value does not reach the shader";
}

const char *ShaderResourceTypeToString(ShaderResourceType type) {
  return InTable(type, kShaderResourceTypeCount) ? kResourceTypeNames[static_cast<int>(type)] : "";
}

ShaderResourceType ShaderResourceTypeFromString(const std::string &name) {
  for (int i = 0; i < kShaderResourceTypeCount; ++i) {
    if (name == kResourceTypeNames[i])
      return static_cast<ShaderResourceType>(i);
  }
  return ShaderResourceType::Unknown;
}

// The two numberings cannot be cast into each other: Fragment is 5 as a resource type but 2 as a
// cross stage.
ShaderCrossStage ShaderResourceTypeToCrossStage(ShaderResourceType type) {
  return InTable(type, kShaderResourceTypeCount) ? kResourceToCross[static_cast<int>(type)]
                                                 : ShaderCrossStage::None;
}

// This numbering starts with Vertex at 0, so code 4 means Fragment here but Geometry in
// ShaderResourceType.
ShaderCrossStage ShaderStageToCrossStage(ShaderStage::Type type) {
  return InTable(type, ShaderStage::kCount) ? kStageToCross[static_cast<int>(type)]
                                            : ShaderCrossStage::Vertex;
}

int TextureFormatBytesPerPixel(TextureFormat format) {
  return InTable(format, kTextureFormatCount) ? kBytesPerPixel[static_cast<int>(format)] : 0;
}

// A range test, which holds only while the depth formats stay consecutive in the enum.
bool IsDepthFormat(TextureFormat format) {
  return format >= TextureFormat::D16 && format <= TextureFormat::D24S8;
}

std::size_t TextureFormatImageBytes(TextureFormat format, std::int32_t width, std::int32_t height) {
  const int bpp = TextureFormatBytesPerPixel(format);
  // Dimensions must be positive before the casts below, which would turn a negative one into a
  // huge unsigned value.
  if (bpp == 0 || width < 1 || height < 1)
    return 0;
  std::size_t pixels = 0;
  std::size_t bytes = 0;
  // Each product is checked on its own, because a pixel count can fit in std::size_t and still
  // overflow once multiplied by the pixel size. A 256 x 256 RGBA8 image gives 65536 pixels, then
  // 262144 bytes.
  if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             &pixels) ||
      __builtin_mul_overflow(pixels, static_cast<std::size_t>(bpp), &bytes))
    return 0;
  return bytes;
}

} // namespace v
