/*
 * Checks QVParameter on its own, with no document around it. The tests cover the state its
 * constructor leaves, when SetTexture raises valueChanged, and what a v::Link holds after its
 * parameter is deleted.
 */
#include "QVParameter.h"

#include "v/v_EventHandler.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

namespace {

struct Counter {
  int count = 0;
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
};

TEST(Parameter, StartsWithOneZeroDirtyUniformNamedByTheVariable) {
  QVParameter parameter("Float 2", "value1", 30, v::ShaderParameterType::Float2);
  EXPECT_EQ(parameter.GetKind(), 30);
  EXPECT_EQ(parameter.GetDisplayName(), "Float 2");
  EXPECT_EQ(parameter.GetVariableName(), "value1");
  EXPECT_EQ(parameter.GetMappableName(), "Float 2") << "the display name, not the variable";
  ASSERT_EQ(parameter.GetUniformCount(), 1u);
  const v::ShaderParameter *uniform = parameter.GetUniform(0);
  EXPECT_EQ(uniform->GetType(), v::ShaderParameterType::Float2);
  EXPECT_EQ(uniform->GetCount(), 1);
  EXPECT_TRUE(uniform->IsDirty());
  // Float2 is two 4-byte floats, hence 8 bytes, and the loop checks each byte for zero.
  ASSERT_EQ(uniform->GetDataSize(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(uniform->GetData()[i], 0u);
  }
  EXPECT_EQ(parameter.GetUniform(1), nullptr);
  EXPECT_TRUE(parameter.uiExpanded);
  EXPECT_TRUE(parameter.properties.empty());
}

TEST(Parameter, SetTextureFiresTheValueEventWhenTheUniformIsDirty) {
  QVParameter parameter("Texture", "texture1", 37, v::ShaderParameterType::Sampler);
  Counter counter;
  parameter.valueChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
  v::Texture2D texture(nullptr);

  // A new uniform starts dirty, so the flag is cleared first. The event counted below then comes
  // from this SetTexture and not from the initial state.
  parameter.GetUniform()->SetDirty(false);
  parameter.SetTexture(&texture);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(parameter.GetUniform()->GetTexture(), &texture);

  parameter.GetUniform()->SetDirty(false);
  parameter.SetTexture(&texture); // the same link: not dirty again
  EXPECT_EQ(counter.count, 1);

  parameter.SetTexture(&texture, 1); // no such uniform
  EXPECT_EQ(counter.count, 1);
}

TEST(Parameter, LinksToADeletedParameterEmpty) {
  // Allocated with new so that the parameter can die while the link is still in scope.
  auto *parameter = new QVParameter("Integer", "value1", 25, v::ShaderParameterType::Int1);
  v::Link<QVParameter> link(parameter);
  EXPECT_EQ(link.Get(), parameter);
  delete parameter;
  EXPECT_TRUE(link.IsEmpty());
}

} // namespace
