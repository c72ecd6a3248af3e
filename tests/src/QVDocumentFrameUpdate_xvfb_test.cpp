// The document's per-frame update on a clock the test controls: the frame
// rate, the previous-frame ring, the declarations rebuilt after a structural
// change, and document-level values reaching every stage of every pass.

#include "QVModelTestSupport.h"
#include "QVParameterFloat1.h"
#include "QVParameterFloat2.h"

#include "v/v_ShaderParameters.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using modeltest::FakeTime;

class DocumentUpdate : public modeltest::ModelTest {
protected:
  void TearDown() override {
    document.reset();
    modeltest::ModelTest::TearDown();
  }
  // The values and declarations a stage draws with.
  static v::ShaderParameters *Values(QVPass *pass, int type) {
    return pass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderParameters();
  }
  static std::vector<std::string> Declared(QVPass *pass, int type) {
    std::vector<std::string> ids;
    for (const auto &info : Values(pass, type)->GetShader()->GetParameters()) {
      ids.push_back(info.id);
    }
    return ids;
  }
  static float FloatOf(v::ShaderParameters *values, const std::string &id) {
    const v::ShaderParameter *parameter = values->GetParameter(id);
    return parameter ? *reinterpret_cast<const float *>(parameter->GetData()) : -1.0f;
  }

  std::unique_ptr<QVDocument> document;
};

TEST_F(DocumentUpdate, FrameRateIsMeasuredOverWindowsOfHalfASecond) {
  struct Step {
    std::int64_t wait; // microseconds before the update
    int updates;       // updates, each after `wait`
    float expected;    // GetFramesPerSecond afterwards
  };
  const struct {
    const char *name;
    std::vector<Step> steps;
  } cases[] = {
      {"no window complete yet", {{400000, 1, 0.0f}}},
      {"first update a second after construction", {{1000000, 1, 1.0f}}},
      {"steady 50 frames a second", {{20000, 25, 50.0f}, {20000, 25, 50.0f}}},
      {"a window of 0.48 s is not closed yet", {{20000, 24, 0.0f}}},
      {"a pause of two seconds starts over", {{20000, 25, 50.0f}, {2000000, 1, 0.0f}}},
      {"a pause just short of two seconds counts", {{1999999, 1, 1000000.0f / 1999999.0f}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FakeTime time;
    document = std::make_unique<QVDocument>();
    for (const Step &step : c.steps) {
      for (int i = 0; i < step.updates; ++i) {
        time.Advance(step.wait);
        document->Update();
      }
      EXPECT_NEAR(document->GetFramesPerSecond(), step.expected, 0.01f);
    }
  }
}

TEST_F(DocumentUpdate, TheRateReadsZeroDuringAPauseAndTheNextWindowStartsAfterIt) {
  FakeTime time;
  document = std::make_unique<QVDocument>();
  for (int i = 0; i < 30; ++i) {
    time.Advance(20000);
    document->Update();
  }
  EXPECT_NEAR(document->GetFramesPerSecond(), 50.0f, 0.01f);
  time.Advance(2000000);
  EXPECT_EQ(document->GetFramesPerSecond(), 0.0f);
  // The update after the pause is the first frame of a new window.
  document->Update();
  for (int i = 0; i < 50; ++i) {
    time.Advance(10000);
    document->Update();
  }
  EXPECT_NEAR(document->GetFramesPerSecond(), 51.0f / 0.5f, 0.01f);
}

TEST_F(DocumentUpdate, ThePreviousFrameTextureIsMadeOnFirstUseAndFilledOnceAFrame) {
  document = std::make_unique<QVDocument>();
  // Nothing made, so nothing to fill.
  EXPECT_EQ(document->FindPreviousFrameTexture(), nullptr);
  document->Update();
  document->FillPreviousFrame();
  EXPECT_FALSE(document->IsPreviousFrameFilled());

  v::Texture2D *previous = document->GetPreviousFrameTexture();
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(document->GetPreviousFrameTexture(), previous);
  EXPECT_EQ(document->FindPreviousFrameTexture(), previous);
  v::Texture2D *master = document->GetMasterTexture();
  EXPECT_NE(previous->GetResource(), master->GetResource());
  EXPECT_EQ(previous->GetFormat(), master->GetFormat());
  EXPECT_EQ(previous->GetWidth(), master->GetWidth());
  EXPECT_EQ(previous->GetHeight(), master->GetHeight());

  // Each frame starts unfilled; the first fill of a frame counts.
  for (int frame = 0; frame < 2; ++frame) {
    document->Update();
    EXPECT_FALSE(document->IsPreviousFrameFilled());
    document->FillPreviousFrame();
    EXPECT_TRUE(document->IsPreviousFrameFilled());
  }
}

TEST_F(DocumentUpdate, AStructuralChangeRedeclaresEveryStageInTheOrderDocumentPassStage) {
  document.reset(QVDocument::CreateDefault());
  document->AddRenderPass();
  document->Update();
  EXPECT_FALSE(document->AreParametersDirty());
  QVPass *first = document->GetPass(0);
  QVPass *second = document->GetPass(1);

  // A pass-level and a stage-level value, then one more document value
  // named like the stage-level one but of another type.
  auto *passValue = new QVParameterFloat1("Pass Value", "passValue");
  first->AddParameter(passValue);
  auto *stageValue = new QVParameterFloat1("Stage Value", "shared");
  first->GetShaderStage(v::ShaderStage::Fragment)->AddParameter(stageValue);
  document->AddParameter(new QVParameterFloat2("Document Value", "shared"));
  EXPECT_TRUE(document->AreParametersDirty());
  ASSERT_EQ(Values(second, v::ShaderStage::Vertex)->GetParameter("shared"), nullptr);

  document->Update();

  EXPECT_FALSE(document->AreParametersDirty());
  // Every stage of every pass got a new set with the new declarations.
  EXPECT_NE(Values(second, v::ShaderStage::Vertex)->GetParameter("shared"), nullptr);
  EXPECT_THAT(Declared(first, v::ShaderStage::Fragment),
              ::testing::ElementsAre("time", "resolution", "mouse", "spectrum", "shared",
                                     "passValue", "prevFrame", "prevPass", "texture0", "texture1",
                                     "texture2", "texture3"));
  EXPECT_THAT(Declared(second, v::ShaderStage::Fragment),
              ::testing::ElementsAre("time", "resolution", "mouse", "spectrum", "shared",
                                     "prevFrame", "prevPass"));
  EXPECT_THAT(Declared(second, v::ShaderStage::Vertex),
              ::testing::ElementsAre("time", "resolution", "mouse", "spectrum", "shared", "mvp"));
  // The document's parameter decides the type of the shared name.
  EXPECT_EQ(Values(first, v::ShaderStage::Fragment)->GetParameter("shared")->GetType(),
            v::ShaderParameterType::Float2);
}

TEST_F(DocumentUpdate, NewSetsReceiveEveryCurrentDocumentValueInTheSameUpdate) {
  document = std::make_unique<QVDocument>();
  document->AddRenderPass();
  auto *value = new QVParameterFloat1("Value", "value");
  document->AddParameter(value);
  document->Update();
  value->GetUniform()->SetFloat(0.75f);
  document->Update();
  value->GetUniform()->SetDirty(false);
  EXPECT_FLOAT_EQ(FloatOf(Values(document->GetPass(0), v::ShaderStage::Fragment), "value"), 0.75f);

  // A new pass: its stages and the old ones get new sets, with the value
  // although it did not change since.
  document->AddRenderPass();
  document->Update();
  for (std::size_t i = 0; i < 2; ++i) {
    for (int type : {v::ShaderStage::Vertex, v::ShaderStage::Fragment}) {
      SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(type));
      EXPECT_FLOAT_EQ(FloatOf(Values(document->GetPass(i), type), "value"), 0.75f);
    }
  }
}

TEST_F(DocumentUpdate, ADisabledPassGetsDocumentValuesButNotItsOwn) {
  document = std::make_unique<QVDocument>();
  document->AddRenderPass();
  QVPass *pass = document->GetPass(0);
  auto *documentValue = new QVParameterFloat1("Document", "documentValue");
  document->AddParameter(documentValue);
  auto *passValue = new QVParameterFloat1("Pass", "passValue");
  pass->AddParameter(passValue);
  document->Update();
  pass->SetEnabled(false);

  documentValue->GetUniform()->SetFloat(0.5f);
  passValue->GetUniform()->SetFloat(0.25f);
  document->Update();

  v::ShaderParameters *fragment = Values(pass, v::ShaderStage::Fragment);
  EXPECT_FLOAT_EQ(FloatOf(fragment, "documentValue"), 0.5f);
  // The pass's own values wait for its own update, which only rendering runs.
  EXPECT_FLOAT_EQ(FloatOf(fragment, "passValue"), 0.0f);
}

TEST_F(DocumentUpdate, CleanValuesAreNotCopiedAgain) {
  document = std::make_unique<QVDocument>();
  document->AddRenderPass();
  auto *value = new QVParameterFloat1("Value", "value");
  document->AddParameter(value);
  document->Update();
  value->GetUniform()->SetDirty(false);
  v::ShaderParameter *target =
      Values(document->GetPass(0), v::ShaderStage::Fragment)->GetParameter("value");
  ASSERT_NE(target, nullptr);
  target->SetDirty(false);
  // A stale value in the stage shows whether the clean value was copied.
  target->SetFloat(0.125f);
  target->SetDirty(false);

  document->Update();
  EXPECT_FALSE(target->IsDirty());
  EXPECT_FLOAT_EQ(*reinterpret_cast<const float *>(target->GetData()), 0.125f);
}

} // namespace
