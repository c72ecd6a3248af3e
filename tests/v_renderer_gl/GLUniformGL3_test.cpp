// A program's uniform copies are the same code in every GL back-end; the
// OpenGL 3 build stands for all three.
#include "v_renderer_gl3/v_GL3.h"

#include "v/v_ShaderParameters.h"
#include "v_renderer_gl/v_Uniform_GL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using v::ShaderParameterType;
using v::gl3::PdrUniform;

std::vector<float> Floats(const PdrUniform &uniform) {
  std::vector<float> values(uniform.GetDataSize() / sizeof(float));
  std::memcpy(values.data(), uniform.GetData(), uniform.GetDataSize());
  return values;
}

// A parameter of `count` floats holding `values`.
std::unique_ptr<v::ShaderParameter> FloatParameter(std::int32_t count,
                                                   const std::vector<float> &values) {
  auto parameter = std::make_unique<v::ShaderParameter>(ShaderParameterType::Float1, "x", count);
  parameter->SetData(values.data());
  return parameter;
}

TEST(GLUniform, StartsModifiedAndZeroed) {
  const struct {
    ShaderParameterType type;
    std::int32_t count;
    std::size_t bytes;
  } cases[] = {
      {ShaderParameterType::Int3, 2, 24},       {ShaderParameterType::Float4, 1, 16},
      {ShaderParameterType::FloatMat33, 2, 72}, {ShaderParameterType::FloatMat44, 1, 64},
      {ShaderParameterType::Sampler, 3, 12},    {ShaderParameterType::Image, 1, 4},
      {ShaderParameterType::Float1, 0, 0},
  };
  for (const auto &c : cases) {
    PdrUniform uniform(c.type, "u", c.count);
    EXPECT_TRUE(uniform.IsModified());
    ASSERT_EQ(uniform.GetDataSize(), c.bytes) << static_cast<int>(c.type);
    const auto *bytes = static_cast<const std::uint8_t *>(uniform.GetData());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + c.bytes), std::vector<std::uint8_t>(c.bytes))
        << static_cast<int>(c.type);
  }
}

// Values are compared before they are copied, and a value of another type is
// ignored.
TEST(GLUniform, CopiesOnlyChangedValuesOfItsType) {
  PdrUniform uniform(ShaderParameterType::Float1, "x", 2);
  auto first = FloatParameter(2, {1.0f, 2.0f});
  uniform.CopyFrom(*first);
  EXPECT_EQ(Floats(uniform), (std::vector<float>{1.0f, 2.0f}));
  uniform.SetModified(false);

  uniform.CopyFrom(*first);
  EXPECT_FALSE(uniform.IsModified()) << "equal bytes";

  auto changed = FloatParameter(2, {1.0f, 3.0f});
  uniform.CopyFrom(*changed);
  EXPECT_TRUE(uniform.IsModified());
  EXPECT_EQ(Floats(uniform), (std::vector<float>{1.0f, 3.0f}));
  uniform.SetModified(false);

  v::ShaderParameter ints(ShaderParameterType::Int2, "x", 2);
  const std::int32_t pairs[4] = {7, 8, 9, 10};
  ints.SetInt2(pairs);
  uniform.CopyFrom(ints);
  EXPECT_FALSE(uniform.IsModified());
  EXPECT_EQ(Floats(uniform), (std::vector<float>{1.0f, 3.0f}));
}

// One id declared with different counts in two stages: the copy covers the
// elements both sides have and reads or writes nothing past either.
TEST(GLUniform, CopyIsBoundedByTheShorterSide) {
  const struct {
    const char *label;
    std::int32_t uniformCount;
    std::vector<float> before;
    std::vector<float> parameter;
    std::vector<float> after;
  } cases[] = {
      {"shorter parameter", 4, {5, 6, 7, 8}, {9}, {9, 6, 7, 8}},
      {"longer parameter", 1, {5}, {9, 10, 11, 12}, {9}},
      {"equal counts", 2, {5, 6}, {9, 10}, {9, 10}},
  };
  for (const auto &c : cases) {
    PdrUniform uniform(ShaderParameterType::Float1, "x", c.uniformCount);
    auto seed = FloatParameter(c.uniformCount, c.before);
    uniform.CopyFrom(*seed);
    uniform.SetModified(false);
    auto parameter = FloatParameter(static_cast<std::int32_t>(c.parameter.size()), c.parameter);
    uniform.CopyFrom(*parameter);
    EXPECT_TRUE(uniform.IsModified()) << c.label;
    EXPECT_EQ(Floats(uniform), c.after) << c.label;
  }
}

// Units of samplers and images, and plain integers, change only when they
// differ; other types ignore SetInt.
TEST(GLUniform, SetIntMarksRealChanges) {
  for (ShaderParameterType type :
       {ShaderParameterType::Int1, ShaderParameterType::Sampler, ShaderParameterType::Image}) {
    PdrUniform uniform(type, "unit", 3);
    uniform.SetModified(false);
    uniform.SetInt(0);
    EXPECT_FALSE(uniform.IsModified()) << static_cast<int>(type);
    uniform.SetInt(5);
    EXPECT_TRUE(uniform.IsModified()) << static_cast<int>(type);
    std::int32_t unit = 0;
    std::memcpy(&unit, uniform.GetData(), sizeof unit);
    EXPECT_EQ(unit, 5);
  }
  PdrUniform floats(ShaderParameterType::Float1, "f", 1);
  floats.SetModified(false);
  floats.SetInt(5);
  EXPECT_FALSE(floats.IsModified());
  EXPECT_EQ(Floats(floats), std::vector<float>{0.0f});
}

} // namespace
