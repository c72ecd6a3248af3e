/*
 * Checks the table of parameter kinds and the functions that build a parameter from a kind number.
 * CreateParameterOfKind is given the names, the document and the pass, while CreateParameter
 * derives the names from the kind and, without a document argument, works on the application's
 * current one and its selected pass. Derived variable names depend on what the document already
 * holds, so the order in which a test adds and removes parameters decides the numbers it expects.
 * The last test follows a rename and a type change through to the uniformChanged event and the
 * document's dirty flag.
 */
#include "QVParameterFactory.h"

#include "QVModelTestSupport.h"
#include "QVParameterKind.h"
#include "QVParameterTransformMVP.h"
#include "QVParameterTransformModel.h"

#include "v/v_EventHandler.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::VariableNames;

TEST(ParameterKinds, TableHoldsEveryKindButTheReservedOnesInOrder) {
  const QVParameterKindMap &kinds = QVParameterKinds();
  // Ids run from 0 to 40, which is 41 numbers; without the reserved 6, 7, 8 and 38 that leaves 37.
  EXPECT_EQ(kinds.size(), 37u);
  // -1 and 41 lie just outside the two ends of the table.
  for (QVParameterKind::Type reserved : {6, 7, 8, 38, -1, 41}) {
    EXPECT_EQ(kinds.count(reserved), 0u) << reserved;
    EXPECT_EQ(FindParameterKind(reserved), nullptr);
  }
  // Starting one below the lowest id lets kind 0 pass the strict comparison.
  QVParameterKind::Type previous = -1;
  for (const auto &[id, info] : kinds) {
    EXPECT_EQ(info.id, id);
    EXPECT_GT(id, previous);
    previous = id;
  }
  EXPECT_EQ(FindParameterKind(16)->label, "Frame Resolution");
  EXPECT_EQ(FindParameterKind(19)->label, "Previous Render Pass");
  EXPECT_EQ(FindParameterKind(13)->shortName, "spectrum");
  EXPECT_EQ(FindParameterKind(40)->label, "Camera");
}

class Factory : public modeltest::ModelTest {};

TEST_F(Factory, MakesEachKindWithItsUniformType) {
  QVDocument document;
  QVPass *pass = document.AddRenderPass();
  using T = v::ShaderParameterType;
  // Each kind is paired with the type its uniform must have. Kind 3 is not in this list; the noise
  // parameter's own test creates it.
  const std::vector<std::pair<QVParameterKind::Type, T>> kinds = {
      {0, T::Float1},      {1, T::Float4},      {2, T::Float4},      {5, T::Float2},
      {12, T::Float3},     {14, T::Int1},       {15, T::Float1},     {16, T::Float2},
      {17, T::Sampler},    {18, T::Sampler},    {19, T::Sampler},    {20, T::FloatMat44},
      {21, T::FloatMat33}, {22, T::FloatMat44}, {23, T::FloatMat44}, {24, T::FloatMat44},
      {25, T::Int1},       {26, T::Int2},       {27, T::Int3},       {28, T::Int4},
      {29, T::Float1},     {30, T::Float2},     {31, T::Float3},     {32, T::Float4},
      {33, T::FloatMat22}, {34, T::FloatMat33}, {35, T::FloatMat44}, {36, T::Float4},
      {37, T::Sampler},    {4, T::Sampler},     {9, T::Sampler},     {10, T::Sampler},
      {11, T::Float1},     {13, T::Sampler},    {39, T::Sampler},    {40, T::Sampler},
  };
  for (const auto &[kind, type] : kinds) {
    SCOPED_TRACE(kind);
    std::unique_ptr<QVParameter> parameter(
        CreateParameterOfKind(kind, "Shown", "named", &document, pass));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetKind(), kind);
    EXPECT_EQ(parameter->GetUniform()->GetType(), type);
    EXPECT_EQ(parameter->GetDisplayName(), "Shown");
    EXPECT_EQ(parameter->GetVariableName(), "named");
  }
  // An unknown kind gives null from both functions, so callers must test the result before using
  // it.
  for (QVParameterKind::Type reserved : {6, 7, 8, 38, -5, 99}) {
    EXPECT_EQ(CreateParameterOfKind(reserved, "x", "y", &document, pass), nullptr) << reserved;
    EXPECT_EQ(CreateParameter(reserved, &document, pass), nullptr) << reserved;
  }
}

TEST_F(Factory, TransformKindsReadOnlyARenderPass) {
  QVDocument document;
  QVPass *pass = document.AddRenderPass();
  std::unique_ptr<QVParameter> bound(CreateParameterOfKind(20, "Model", "m", &document, pass));
  EXPECT_EQ(static_cast<QVParameterTransformModel *>(bound.get())->GetRenderPass(), pass);
  // A missing pass still yields a parameter; it just has no render pass to read from.
  std::unique_ptr<QVParameter> unbound(CreateParameterOfKind(20, "Model", "m", &document, nullptr));
  EXPECT_EQ(static_cast<QVParameterTransformModel *>(unbound.get())->GetRenderPass(), nullptr);
}

TEST_F(Factory, NewNamesTakeTheFirstFreeNumberOfTheKindsStem) {
  QVDocument document;
  document.AddRenderPass();
  // Adds each parameter to the document before the next one is created, because the search for a
  // free name looks at the names already there.
  auto add = [&document](QVParameterKind::Type kind) {
    QVParameter *parameter = CreateParameter(kind, &document);
    document.AddParameter(parameter);
    return parameter;
  };
  // A bare "time" does not use up number 1. Kinds 0 and 2 share this stem, so the three additions
  // below become time1, time2 and time3.
  document.AddParameter(new QVParameter("Clock", "time", 0, v::ShaderParameterType::Float1));
  add(0);
  add(0);
  QVParameter *time = add(2);
  EXPECT_EQ(time->GetDisplayName(), "Time");
  EXPECT_THAT(VariableNames(document.GetParameters()),
              ::testing::ElementsAre("time", "time1", "time2", "time3"));

  // Kinds 25 and 29 share the stem "value" and take value1 and value2, at indices 4 and 5 of the
  // list.
  add(25);
  add(29);
  EXPECT_EQ(document.GetParameters().back()->GetVariableName(), "value2");
  // Leaves a gap at 1 while value2 stays. Kind 36 has the same stem and fills the gap instead of
  // going on to value3.
  document.RemoveParameter(4); // value1
  EXPECT_EQ(add(36)->GetVariableName(), "value1") << "a deleted name is reused";

  // Names in pass and stage lists count; names of further uniforms do not.
  QVPass *pass = document.GetPass(0);
  pass->AddParameter(new QVParameter("Model", "model1", 20, v::ShaderParameterType::FloatMat44));
  EXPECT_EQ(add(20)->GetVariableName(), "model2");
  EXPECT_EQ(add(18)->GetVariableName(), "texture1");
}

TEST_F(Factory, CreateParameterWorksOnTheCurrentDocumentAndItsSelectedPass) {
  EXPECT_EQ(CreateParameter(0), nullptr) << "no document";
  QVDocument *document = QVDocument::CreateDefault();
  app->AddDocument(document);
  // Held by the test and not added to the document, so it has no influence on later names.
  std::unique_ptr<QVParameter> clock(CreateParameter(0));
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->GetVariableName(), "time1");
  std::unique_ptr<QVParameter> mvp(CreateParameter(24));
  EXPECT_EQ(mvp->GetVariableName(), "mvp1");
  EXPECT_EQ(static_cast<QVParameterTransformMVP *>(mvp.get())->GetRenderPass(),
            document->GetSelectedPass())
      << "bound to the selected pass";
}

TEST_F(Factory, RenamingOrRetypingAUniformMarksTheCurrentDocument) {
  QVDocument *document = QVDocument::CreateDefault();
  app->AddDocument(document);
  auto *parameter = new QVParameter("Float 2", "value1", 30, v::ShaderParameterType::Float2);
  document->AddParameter(parameter);
  // Set to something other than zero, so the checks below can tell a kept value from a reset one.
  const float value[2] = {1.5f, -2.0f};
  parameter->GetUniform()->SetFloat2(value);
  int changes = 0;
  struct Counter {
    int *count;
    bool On(void *, v::VoidEventArg &) {
      ++*count;
      return false;
    }
  } counter{&changes};
  parameter->uniformChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

  // Cleared here so that a flag set later comes from the calls under test.
  document->SetParametersDirty(false);
  // Setting the name or type it already has must neither raise the event nor mark the document.
  parameter->SetVariableName("value1");
  parameter->SetValueType(v::ShaderParameterType::Float2);
  EXPECT_FALSE(document->AreParametersDirty());
  EXPECT_EQ(changes, 0);

  parameter->SetVariableName("offset");
  EXPECT_TRUE(document->AreParametersDirty());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(parameter->GetVariableName(), "offset");
  EXPECT_EQ(std::memcmp(parameter->GetUniform()->GetData(), value, sizeof(value)), 0)
      << "the value moves with the name";

  document->SetParametersDirty(false);
  // A new type keeps the name but not the value: 1.5 and -2 are gone and all three components read
  // zero.
  parameter->SetValueType(v::ShaderParameterType::Float3);
  EXPECT_TRUE(document->AreParametersDirty());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(parameter->GetVariableName(), "offset");
  EXPECT_EQ(parameter->GetUniform()->GetType(), v::ShaderParameterType::Float3);
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(std::memcmp(parameter->GetUniform()->GetData(), zero, sizeof(zero)), 0);
}

} // namespace
