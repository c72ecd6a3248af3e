/*
 * Pins down how shader parameter types, shader stages and texture formats map between enum codes,
 * names and byte sizes. Each test walks a table of expected rows and passes them to free functions
 * of v, so the tests share nothing but constants and can run in any order. Several also cast
 * integers outside an enum's range to that enum, because such codes must get a neutral answer such
 * as zero bytes or None. The parameter tests go on to which GLSL uniform type a parameter can set
 * and how a mismatch is worded.
 */
#include "v/v_ShaderTypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using v::ShaderCrossStage;
using v::ShaderParameterType;
using v::ShaderResourceType;
using v::TextureFormat;

struct ParameterTypeRow {
  ShaderParameterType type;
  const char *name;
  int size;
};

// Sizes are the number of components times four bytes, with no padding between matrix columns:
// FLOAT3 is 3 * 4 = 12 and FLOAT_MAT33 is 9 * 4 = 36. A new parameter type needs a row here, or
// the count check in the round-trip test fails.
constexpr ParameterTypeRow kParameterTypes[] = {
    {ShaderParameterType::None, "", 0},
    {ShaderParameterType::Int1, "INT1", 4},
    {ShaderParameterType::Int2, "INT2", 8},
    {ShaderParameterType::Int3, "INT3", 12},
    {ShaderParameterType::Int4, "INT4", 16},
    {ShaderParameterType::Float1, "FLOAT1", 4},
    {ShaderParameterType::Float2, "FLOAT2", 8},
    {ShaderParameterType::Float3, "FLOAT3", 12},
    {ShaderParameterType::Float4, "FLOAT4", 16},
    {ShaderParameterType::FloatMat22, "FLOAT_MAT22", 16},
    {ShaderParameterType::FloatMat33, "FLOAT_MAT33", 36},
    {ShaderParameterType::FloatMat44, "FLOAT_MAT44", 64},
    {ShaderParameterType::Sampler, "SAMPLER", 4},
    {ShaderParameterType::Image, "IMAGE", 4},
};

TEST(ShaderTypes, ParameterTypeNamesAndSizesRoundTrip) {
  // Ties the table to the enum's count, so a type added without a row stops the test here instead
  // of going unchecked.
  ASSERT_EQ(std::size(kParameterTypes), static_cast<std::size_t>(v::kShaderParameterTypeCount));
  for (const auto &row : kParameterTypes) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(v::ShaderParameterTypeToString(row.type), row.name);
    EXPECT_EQ(v::ShaderParameterTypeFromString(row.name), row.type);
    EXPECT_EQ(v::ShaderParameterTypeSize(row.type), row.size);
  }
}

// A name matches only in full and in the same case: a lower-case spelling, a trailing space and
// the bare prefix "FLOAT" all give None, while "IMAGE", the last row of the table, is still found.
TEST(ShaderTypes, ParameterTypeLookupIsExactAndBounded) {
  struct Case {
    const char *name;
    ShaderParameterType expected;
  } cases[] = {
      {"float1", ShaderParameterType::None},
      {"FLOAT1 ", ShaderParameterType::None},
      {"FLOAT", ShaderParameterType::None},
      {"IMAGE", ShaderParameterType::Image},
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::ShaderParameterTypeFromString(c.name), c.expected) << c.name;

  // Codes from files may lie outside the table; they read as "no type".
  for (const int code : {-1, 14, std::numeric_limits<int>::max()}) {
    // The table has 14 rows, so -1 and 14 are the nearest codes outside it on either side.
    const auto type = static_cast<ShaderParameterType>(code);
    EXPECT_STREQ(v::ShaderParameterTypeToString(type), "") << code;
    EXPECT_EQ(v::ShaderParameterTypeSize(type), 0) << code;
  }
}

// The byte count is the type's size times the element count: three Float3 take 3 * 12 = 36 bytes
// and two FloatMat44 take 2 * 64 = 128. Samplers and images give 0 for any count tried here
// although their type size is 4, so the two functions are not interchangeable. The count is
// signed, and zero or a negative one gives 0 instead of wrapping to a huge size_t.
TEST(ShaderTypes, ParameterValueBytes) {
  struct Case {
    ShaderParameterType type;
    std::int32_t count;
    std::size_t bytes;
  } cases[] = {
      {ShaderParameterType::Float3, 3, 36},      {ShaderParameterType::FloatMat33, 1, 36},
      {ShaderParameterType::FloatMat44, 2, 128}, {ShaderParameterType::Int2, 1, 8},
      {ShaderParameterType::Sampler, 1, 0},      {ShaderParameterType::Sampler, 8, 0},
      {ShaderParameterType::Image, 4, 0},        {ShaderParameterType::Float1, 0, 0},
      {ShaderParameterType::Float1, -5, 0},      {ShaderParameterType::None, 3, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(v::ShaderParameterValueBytes(c.type, c.count), c.bytes)
        << v::ShaderParameterTypeToString(c.type) << " x " << c.count;
  }
}

// Shape and base type both decide: Float2 sets a vec2 but not a vec3, and FloatMat22 does not set
// a bvec2 despite the shared 2. Int1 may set a sampler or image uniform because it carries the
// unit number, which Float1 cannot do.
TEST(ShaderTypes, WhichUniformsAParameterSetsAndWhatIsSaidOfTheOthers) {
  struct Case {
    ShaderParameterType type;
    const char *uniform; // its GLSL type; "" for a sampler or image
    bool sets;
  } cases[] = {
      {ShaderParameterType::FloatMat44, "mat4", true},
      {ShaderParameterType::FloatMat33, "mat4", false},
      {ShaderParameterType::Float2, "vec2", true},
      {ShaderParameterType::Float2, "bvec2", true}, // the same call sets a bool
      {ShaderParameterType::Float2, "vec3", false},
      {ShaderParameterType::Int1, "bool", true},
      {ShaderParameterType::Int1, "", true}, // a unit number for a sampler
      {ShaderParameterType::Float1, "", false},
      {ShaderParameterType::Sampler, "", true},
      {ShaderParameterType::Image, "", true},
      {ShaderParameterType::Sampler, "float", false},
      {ShaderParameterType::FloatMat22, "bvec2", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(v::ShaderParameterSetsUniform(c.type, c.uniform), c.sets)
        << v::ShaderParameterTypeToString(c.type) << " on '" << c.uniform << "'";
  }
  // The whole message is compared, so any rewording must be repeated here. Types appear in GLSL
  // spelling (mat3, not FLOAT_MAT33), and samplers or images are described in words on whichever
  // side of the mismatch they stand.
  EXPECT_EQ(v::ShaderParameterMismatchText("nrm", ShaderParameterType::FloatMat33, "mat4"),
            "Parameter 'nrm' is mat3, but the shader declares it as mat4: its value does not "
            "reach the shader");
  EXPECT_EQ(v::ShaderParameterMismatchText("tex", ShaderParameterType::Sampler, "float"),
            "Parameter 'tex' is a texture, but the shader declares it as float: its value does "
            "not reach the shader");
  EXPECT_EQ(v::ShaderParameterMismatchText("u", ShaderParameterType::Float1, ""),
            "Parameter 'u' is float, but the shader declares it as a texture or image: its value "
            "does not reach the shader");
}

TEST(ShaderTypes, ResourceTypeNamesRoundTrip) {
  // Indexed by the enum's code, so the order here must follow the enum's order.
  const char *names[] = {"UNKNOWN",  "VERTEX",   "TESS_CONTROL", "TESS_EVAL",
                         "GEOMETRY", "FRAGMENT", "COMPUTE"};
  for (int code = 0; code < v::kShaderResourceTypeCount; ++code) {
    const auto type = static_cast<ShaderResourceType>(code);
    EXPECT_STREQ(v::ShaderResourceTypeToString(type), names[code]);
    EXPECT_EQ(v::ShaderResourceTypeFromString(names[code]), type);
  }
  EXPECT_EQ(v::ShaderResourceTypeFromString("TESS_EVAL"), ShaderResourceType::TessEval);
  // An unmatched name gives Unknown, the same result as the literal "UNKNOWN", so a caller cannot
  // tell the two apart from the result.
  for (const char *unknown : {"UNKNOWN", "PIXEL", "vertex", ""})
    EXPECT_EQ(v::ShaderResourceTypeFromString(unknown), ShaderResourceType::Unknown) << unknown;
  // The names above take codes 0 to 6, which makes 7 the first code past them.
  EXPECT_STREQ(v::ShaderResourceTypeToString(static_cast<ShaderResourceType>(7)), "");
}

// The same stage in the three numberings.
TEST(ShaderTypes, StageNumberingsConvert) {
  struct Row {
    v::ShaderStage::Type stage;
    ShaderResourceType resource;
    ShaderCrossStage cross;
  } rows[] = {
      {v::ShaderStage::Vertex, ShaderResourceType::Vertex, ShaderCrossStage::Vertex},
      {v::ShaderStage::TessControl, ShaderResourceType::TessControl, ShaderCrossStage::TessControl},
      {v::ShaderStage::TessEval, ShaderResourceType::TessEval, ShaderCrossStage::TessEval},
      {v::ShaderStage::Geometry, ShaderResourceType::Geometry, ShaderCrossStage::Geometry},
      {v::ShaderStage::Fragment, ShaderResourceType::Fragment, ShaderCrossStage::Fragment},
      {v::ShaderStage::Compute, ShaderResourceType::Compute, ShaderCrossStage::Compute},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(v::ShaderResourceTypeToString(row.resource));
    EXPECT_EQ(v::ShaderResourceTypeToCrossStage(row.resource), row.cross);
    EXPECT_EQ(v::ShaderStageToCrossStage(row.stage), row.cross);
  }

  // Unlike the stage conversion below, this one answers None for a code that names no stage; 0 is
  // Unknown itself.
  for (const int code : {0, 7, -1})
    EXPECT_EQ(v::ShaderResourceTypeToCrossStage(static_cast<ShaderResourceType>(code)),
              ShaderCrossStage::None)
        << code;
  // The editor's validation treats anything it cannot place as a vertex stage.
  for (const int code : {0, 9, -1})
    EXPECT_EQ(v::ShaderStageToCrossStage(static_cast<v::ShaderStage::Type>(code)),
              ShaderCrossStage::Vertex)
        << code;
}

TEST(ShaderTypes, TextureFormatBytesPerPixel) {
  // Bytes per pixel, indexed by the format's code. Entries of 0 mark formats without a whole
  // per-pixel size to report, and the last four entries, codes 21 to 24, are the depth formats.
  const int expected[] = {0, 0, 0, 1, 1,  2, 4, 4, 4, 3, 4, 4, 2,
                          4, 8, 4, 8, 16, 0, 0, 0, 2, 3, 4, 4};
  // Must stop the test on failure, since the loop below indexes the array up to the format count.
  ASSERT_EQ(std::size(expected), static_cast<std::size_t>(v::kTextureFormatCount));
  for (int code = 0; code < v::kTextureFormatCount; ++code) {
    const auto format = static_cast<TextureFormat>(code);
    EXPECT_EQ(v::TextureFormatBytesPerPixel(format), expected[code]) << code;
    EXPECT_EQ(v::IsDepthFormat(format), code >= 21) << code;
  }
  for (const int code : {-1, 25})
    EXPECT_EQ(v::TextureFormatBytesPerPixel(static_cast<TextureFormat>(code)), 0) << code;
  // The loop only proves the lower bound of the depth range; this proves that it also ends at 24.
  EXPECT_FALSE(v::IsDepthFormat(static_cast<TextureFormat>(25)));
}

// Image size is width * height * bytes per pixel: RGB8 counts four bytes, so 100 * 50 * 4 = 20000,
// while BGR8 counts three and gives 15000. A zero or negative side gives 0, as does DXT5. The kMax
// by 2 case needs about 2^34 bytes, so the product must be formed in 64 bits; kMax squared times
// 16 is about 2^66 and fits in none.
TEST(ShaderTypes, TextureImageBytes) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    TextureFormat format;
    std::int32_t width, height;
    std::size_t bytes;
  } cases[] = {
      {TextureFormat::RGB8, 100, 50, 20000},
      {TextureFormat::BGR8, 100, 50, 15000},
      {TextureFormat::DXT5, 100, 50, 0},
      {TextureFormat::RGBA32F, 3, 2, 96},
      {TextureFormat::A8, 0, 50, 0},
      {TextureFormat::RGBA8, 100, -1, 0},
      {TextureFormat::RGBA8, kMax, 2, std::size_t(kMax) * 8u},
      // Does not fit in 64 bits: no size rather than a wrapped one.
      {TextureFormat::RGBA32F, kMax, kMax, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(v::TextureFormatImageBytes(c.format, c.width, c.height), c.bytes)
        << static_cast<int>(c.format) << " " << c.width << "x" << c.height;
  }
}

} // namespace
