/*
 * Checks the parameters of one to four floats: their kinds, the names of their mappable functions
 * and the scaling between a mapped 0..1 value and each component's range. Function numbers start
 * at 1 for x, and a component's range is looked up in the properties under its lower-case letter,
 * with (-1, 1) as the default. A write through SetMappableValue raises valueChanged at once if the
 * vector changes, while mappableValueChanged waits for Update and depends on the uniform's dirty
 * flag.
 */
#include "QVParameterFloatValue.h"

#include "QVParameterFloat1.h"
#include "QVParameterFloat2.h"
#include "QVParameterFloat3.h"
#include "QVParameterFloat4.h"

#include "v/v_EventHandler.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies as many bytes as the uniform holds into a zeroed vector, so components it lacks read as
// 0: a Float2 gives (x, y, 0, 0). The uniform must hold no more than four floats.
glm::vec4 Value(const QVParameter &parameter) {
  glm::vec4 value(0.0f);
  std::memcpy(&value[0], parameter.GetUniform()->GetData(), parameter.GetUniform()->GetDataSize());
  return value;
}

TEST(FloatValue, KindsTypesAndFunctionNames) {
  struct Case {
    std::unique_ptr<QVParameterFloatValue> parameter;
    QVParameterKind::Type kind;
    v::ShaderParameterType type;
    std::vector<std::string> names;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<QVParameterFloat1>("Float", "value1"),
                   29,
                   v::ShaderParameterType::Float1,
                   {"X", "MappableFunction"}});
  cases.push_back({std::make_unique<QVParameterFloat2>("Float 2", "value1"),
                   30,
                   v::ShaderParameterType::Float2,
                   {"X", "Y", "MappableFunction"}});
  cases.push_back({std::make_unique<QVParameterFloat3>("Float 3", "value1"),
                   31,
                   v::ShaderParameterType::Float3,
                   {"X", "Y", "Z", "MappableFunction"}});
  cases.push_back({std::make_unique<QVParameterFloat4>("Float 4", "value1"),
                   32,
                   v::ShaderParameterType::Float4,
                   {"X", "Y", "Z", "W", "MappableFunction"}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.parameter->GetKind(), c.kind);
    EXPECT_EQ(c.parameter->GetUniform()->GetType(), c.type);
    std::vector<std::string> names;
    // The expected list is one longer than the component count, so the loop also asks for the
    // first number past the end, which gets the fallback name.
    for (QVMappableFunction f = 1; f <= static_cast<QVMappableFunction>(c.names.size()); ++f) {
      names.push_back(c.parameter->GetMappableFunctionName(f));
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(c.parameter->GetMappableFunctionName(QVMappableFunction(0)), "MappableFunction");
  }
}

TEST(FloatValue, MappingFollowsEachComponentsRange) {
  QVParameterFloat1 one("Float", "value1");
  one.GetUniform()->SetFloat(0.5f);
  // (0.5 - -1) / 2 = 0.75 on the way out; on the way in, -1 + 0.25 * 2 = -0.5.
  EXPECT_FLOAT_EQ(one.GetMappableValue(1).x, 0.75f) << "default range (-1, 1)";
  one.SetMappableValue(1, 0.25f);
  EXPECT_FLOAT_EQ(Value(one).x, -0.5f);
  // A single float has no second component, so function 2 reads as a zero vector.
  EXPECT_EQ(one.GetMappableValue(2), glm::vec4(0.0f));

  QVParameterFloat3 three("Float 3", "value1");
  const float start[3] = {7.0f, 8.0f, 9.0f};
  three.GetUniform()->SetFloat3(start);
  // Only y gets its own range: 0 + 0.3 * 10 = 3, while x and z keep 7 and 9.
  three.properties["y"] = glm::vec2(0.0f, 10.0f);
  three.SetMappableValue(2, 0.3f);
  EXPECT_EQ(Value(three), glm::vec4(7.0f, 3.0f, 9.0f, 0.0f));
  EXPECT_FLOAT_EQ(three.GetMappableValue(2).x, 0.3f);
  EXPECT_EQ(three.GetRange(1), glm::vec2(-1.0f, 1.0f));
  EXPECT_EQ(three.GetRange(2), glm::vec2(0.0f, 10.0f));
}

TEST(FloatValue, AnEmptyRangeMapsToZeroAndSetsItsMinimum) {
  QVParameterFloat2 two("Float 2", "value1");
  // The range has no width, so (5 - 4) / 0 would be infinite; the reading must be 0 instead.
  // Writing 0.8 gives 4 + 0.8 * 0 = 4.
  two.properties["x"] = glm::vec2(4.0f, 4.0f);
  const float start[2] = {5.0f, 0.5f};
  two.GetUniform()->SetFloat2(start);
  const glm::vec4 reported = two.GetMappableValue(1);
  EXPECT_EQ(reported.x, 0.0f);
  EXPECT_TRUE(std::isfinite(reported.x));
  two.SetMappableValue(1, 0.8f);
  EXPECT_EQ(Value(two), glm::vec4(4.0f, 0.5f, 0.0f, 0.0f));
}

TEST(FloatValue, ARangeOfAnotherTypeReadsAsTheDefault) {
  QVParameterFloat1 one("Float", "value1");
  one.properties["x"] = std::string("0..10");
  EXPECT_EQ(one.GetRange(1), glm::vec2(-1.0f, 1.0f));
  // With the default range the top of the mapping is 1; a range read out of the text would give
  // 10.
  one.SetMappableValue(1, 1.0f);
  EXPECT_FLOAT_EQ(Value(one).x, 1.0f);
}

TEST(FloatValue, ChangedValuesAnnounceEveryComponentFunctionAtUpdate) {
  QVParameterFloat4 four("Float 4", "value1");
  struct Recorder {
    std::vector<int> functions;
    int values = 0;
    bool OnFunction(void *, QVMappableFunction &f) {
      functions.push_back(f);
      return false;
    }
    bool OnValue(void *, v::VoidEventArg &) {
      ++values;
      return false;
    }
  } recorder;
  four.mappableValueChanged.AddHandler(
      v::EventHandler<Recorder, QVMappableFunction>(&recorder, &Recorder::OnFunction));
  four.valueChanged.AddHandler(
      v::EventHandler<Recorder, v::VoidEventArg>(&recorder, &Recorder::OnValue));

  four.Update();
  EXPECT_THAT(recorder.functions, ::testing::ElementsAre(1, 2, 3, 4)) << "new values are dirty";
  recorder.functions.clear();
  // Without the dirty flag Update has nothing to announce.
  four.GetUniform()->SetDirty(false);
  four.Update();
  EXPECT_TRUE(recorder.functions.empty());

  four.SetMappableValue(3, 1.0f);
  EXPECT_EQ(recorder.values, 1);
  four.GetUniform()->SetDirty(false);
  four.SetMappableValue(3, 1.0f);
  // There is no seventh component, so nothing is written and no event follows.
  four.SetMappableValue(7, 0.5f); // re-sets the unchanged vector
  EXPECT_EQ(recorder.values, 1);
}

} // namespace
