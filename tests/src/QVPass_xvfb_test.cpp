/*
 * Drives the stages of a render pass and checks the resulting state together with the exact order
 * of events. The fixture gives each test a document with one render pass, and PassEvents writes
 * the pass's events as text, so that one comparison catches a missing, extra or misplaced event.
 * Operations are called directly or through the numbered mappable functions. Their effects are
 * read back from the pass and its stages, the app's file watcher or the stages' shader parameters.
 */
#include "QVPass.h"

#include "QVModelTestSupport.h"

#include "v/v_EventHandler.h"

#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Every event of a pass as a text line, in firing order.
struct PassEvents {
  // The handlers keep this object's address and are not taken off again, so it must not be copied
  // or moved, and the pass should fire nothing once it has gone.
  explicit PassEvents(QVPass &pass) {
    using Stage = v::ShaderStage::Type;
    pass.stageEnabledChanged.AddHandler(
        v::EventHandler<PassEvents, Stage>(this, &PassEvents::OnEnabled));
    pass.stageHiddenChanged.AddHandler(
        v::EventHandler<PassEvents, Stage>(this, &PassEvents::OnHidden));
    pass.stageLockedChanged.AddHandler(
        v::EventHandler<PassEvents, Stage>(this, &PassEvents::OnLocked));
    pass.stageFileChanged.AddHandler(v::EventHandler<PassEvents, Stage>(this, &PassEvents::OnFile));
    pass.mappableValueChanged.AddHandler(
        v::EventHandler<PassEvents, QVMappableFunction>(this, &PassEvents::OnFunction));
    pass.selectionChanged.AddHandler(
        v::EventHandler<PassEvents, v::VoidEventArg>(this, &PassEvents::OnSelection));
    pass.enabledChanged.AddHandler(
        v::EventHandler<PassEvents, v::VoidEventArg>(this, &PassEvents::OnPassEnabled));
    pass.nameChanged.AddHandler(
        v::EventHandler<PassEvents, v::VoidEventArg>(this, &PassEvents::OnName));
  }
  bool Add(const std::string &line) {
    log.push_back(line);
    return false;
  }
  bool OnEnabled(void *, v::ShaderStage::Type &t) { return Add("enabled " + std::to_string(t)); }
  bool OnHidden(void *, v::ShaderStage::Type &t) { return Add("hidden " + std::to_string(t)); }
  bool OnLocked(void *, v::ShaderStage::Type &t) { return Add("locked " + std::to_string(t)); }
  bool OnFile(void *, v::ShaderStage::Type &t) { return Add("file " + std::to_string(t)); }
  // In the log, function 1 switches the pass, 3 to 7 select stages 0 to 4, and 8 to 10 enable
  // stages 1 to 3.
  bool OnFunction(void *, QVMappableFunction &f) { return Add("function " + std::to_string(f)); }
  bool OnSelection(void *, v::VoidEventArg &) { return Add("selection"); }
  bool OnPassEnabled(void *, v::VoidEventArg &) { return Add("pass enabled"); }
  bool OnName(void *, v::VoidEventArg &) { return Add("name"); }
  std::vector<std::string> log;
};

class Pass : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    document = std::make_unique<QVDocument>();
    pass = document->AddRenderPass();
  }
  void TearDown() override {
    // The document goes before the base class tears down, because its passes can still have
    // watches in the app's file watcher.
    document.reset();
    modeltest::ModelTest::TearDown();
  }
  // A source file a stage can be linked to.
  static std::string ShaderFile() {
    // HOME must be set, since a std::string cannot be built from a null pointer. If it ends in a
    // slash, the path gets a doubled separator, which FileKey has to take out.
    const std::string path = std::string(std::getenv("HOME")) + "/linked.frag";
    qvtest::WriteFile(path, "void main() {}\n");
    return path;
  }
  std::unique_ptr<QVDocument> document;
  QVPass *pass = nullptr;
};

TEST_F(Pass, NewRenderPassStagesAreCopiesOfTheTemplates) {
  EXPECT_EQ(pass->GetId(), QVMakeObjectId(pass));
  for (int type = 0; type < 5; ++type) {
    SCOPED_TRACE(type);
    QVShaderStage *stage = pass->GetShaderStage(type);
    ASSERT_NE(stage, nullptr);
    const bool alwaysOn = type == 0 || type == 4;
    EXPECT_EQ(stage->enabled, alwaysOn);
    EXPECT_FALSE(stage->hidden);
    EXPECT_FALSE(stage->locked);
    EXPECT_FALSE(stage->fileWatch);
    EXPECT_TRUE(stage->fileWatchPath.empty());
    EXPECT_TRUE(stage->uiExpanded);
    EXPECT_TRUE(stage->parametersUIExpanded);
    const std::string templateId = QVRenderPass::GetTemplateId(type, true);
    // The pass id at the end keeps the copies of different passes apart in the shared resources.
    EXPECT_EQ(stage->GetShaderId(), templateId + "." + pass->GetId());
    v::Resources &resources = v::Resources::GetInstance();
    EXPECT_EQ(resources.GetShaderSource(stage->GetShaderId(), "GL3"),
              resources.GetShaderSource(templateId, "GL3"));
    EXPECT_FALSE(resources.GetShaderSource(stage->GetShaderId(), "GL3").empty());
    ASSERT_NE(stage->GetShaderParameters(), nullptr);
    EXPECT_NE(stage->GetShaderParameters()->GetParameter("time"), nullptr)
        << "the template's declarations come along";
  }
  // Type 5 is compute, which a render pass does not have, and 6 is past the last type. Both give
  // null.
  EXPECT_EQ(pass->GetShaderStage(5), nullptr);
  EXPECT_EQ(pass->GetShaderStage(6), nullptr);
  // Only the first 14 flags are compared. Of these, 0, 1, 6, 10 and 13 start expanded.
  EXPECT_THAT(std::vector<std::uint8_t>(pass->uiExpanded.begin(), pass->uiExpanded.begin() + 14),
              ElementsAre(1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1));

  QVPass *second = document->AddRenderPass();
  EXPECT_EQ(second->GetShaderStage(4)->GetShaderId(),
            std::string("Quorvane.Shader.Fragment.Pass.") + second->GetId());
}

TEST_F(Pass, MissingTemplateLeavesAnEmptyStageOfItsTypeAndSaysSo) {
  qvtest::LogCapture::Get().Clear();
  // The fixture's pass already has its geometry copy, so a second pass is needed to meet the
  // missing template. The log was cleared first so that the message must come from creating that
  // pass.
  v::Resources::GetInstance().RemoveResource("Quorvane.Shader.Geometry");
  QVPass *other = document->AddRenderPass();
  EXPECT_TRUE(
      qvtest::LogCapture::Get().Contains("Shader template 'Quorvane.Shader.Geometry' is missing!"));
  QVShaderStage *geometry = other->GetShaderStage(v::ShaderStage::Geometry);
  ASSERT_NE(geometry, nullptr);
  ASSERT_NE(geometry->GetShaderParameters(), nullptr);
  EXPECT_EQ(geometry->GetShaderParameters()->GetShader()->GetType(),
            v::ShaderResourceType::Geometry);
}

TEST_F(Pass, TessellationStagesAreSwitchedTogether) {
  PassEvents events(*pass);
  // Switching control on also switches evaluation on, and switching evaluation off also switches
  // control off, so control is not left on without evaluation. The stage that was asked for fires
  // first, then its partner.
  pass->SetShaderStageEnabled(v::ShaderStage::TessControl, true);
  EXPECT_EQ(events.log,
            (std::vector<std::string>{"enabled 1", "function 8", "enabled 2", "function 9"}));
  EXPECT_TRUE(pass->IsShaderStageEnabled(1));
  EXPECT_TRUE(pass->IsShaderStageEnabled(2));

  events.log.clear();
  pass->SetShaderStageEnabled(v::ShaderStage::TessEval, false);
  EXPECT_EQ(events.log,
            (std::vector<std::string>{"enabled 2", "function 9", "enabled 1", "function 8"}));
  EXPECT_FALSE(pass->IsShaderStageEnabled(1));
  EXPECT_FALSE(pass->IsShaderStageEnabled(2));

  // Enabling the evaluation stage alone, and disabling the control stage
  // alone, leave the other one as it is.
  events.log.clear();
  pass->SetShaderStageEnabled(v::ShaderStage::TessEval, true);
  // Asking for the state a stage already has fires nothing. The repeat adds no line, and neither
  // does disabling the control stage, which is off already.
  pass->SetShaderStageEnabled(v::ShaderStage::TessEval, true);
  pass->SetShaderStageEnabled(v::ShaderStage::TessControl, false);
  EXPECT_EQ(events.log, (std::vector<std::string>{"enabled 2", "function 9"}));
  EXPECT_FALSE(pass->IsShaderStageEnabled(1));

  events.log.clear();
  pass->SetShaderStageEnabled(v::ShaderStage::Geometry, true);
  EXPECT_EQ(events.log, (std::vector<std::string>{"enabled 3", "function 10"}));
}

TEST_F(Pass, AlwaysOnAndAbsentStagesCannotBeSwitched) {
  PassEvents events(*pass);
  // Types 0 and 4 are always on, 5 is absent from a render pass, and 6 and -1 are out of range.
  for (int type : {0, 4, 5, 6, -1}) {
    pass->SetShaderStageEnabled(type, false);
    // For 0 and 4 this asks for false, which they already hold. For 5, 6 and -1 it asks for true,
    // which must be ignored. Neither may leave a line in the log.
    pass->SetShaderStageHidden(type, type < 0 || type > 4);
  }
  EXPECT_TRUE(pass->IsShaderStageEnabled(0));
  EXPECT_TRUE(pass->IsShaderStageEnabled(4));
  EXPECT_FALSE(pass->IsShaderStageEnabled(5));
  EXPECT_TRUE(events.log.empty());
  EXPECT_EQ(pass->GetShaderStageFilePath(5), "");
}

TEST_F(Pass, SelectShaderStageFiresSelectionAndEverySelectFunction) {
  PassEvents events(*pass);
  pass->SelectShaderStage(4); // current
  pass->SelectShaderStage(6);
  pass->SelectShaderStage(5); // a render pass has no compute stage
  EXPECT_TRUE(events.log.empty());
  pass->SelectShaderStage(1);
  EXPECT_EQ(pass->GetSelectedShaderStage(), 1u);
  // Changing the selection alters the value of the old and the new stage's select function. The
  // pass reports all five, 3 to 7, after the selection event.
  EXPECT_EQ(events.log, (std::vector<std::string>{"selection", "function 3", "function 4",
                                                  "function 5", "function 6", "function 7"}));
}

TEST_F(Pass, AFileLinkedStageStaysLocked) {
  const std::string file = ShaderFile();
  PassEvents events(*pass);
  pass->SetShaderStageFilePath(4, file);
  pass->SetShaderStageFileWatched(4, true);
  EXPECT_TRUE(pass->IsShaderStageFileWatched(4));
  EXPECT_TRUE(pass->IsShaderStageLocked(4));
  // Watched under its absolute path with the doubled separator taken out.
  EXPECT_EQ(app->GetFileWatcher().GetWatchedPath(document->GetSerial(), pass->GetSerial(), 4),
            QVFileWatcher::FileKey(file));
  EXPECT_EQ(QVFileWatcher::FileKey(file).find("//"), std::string::npos);
  // The first line comes from setting the path. Starting the watch then locks the stage before it
  // reports the file change.
  EXPECT_EQ(events.log, (std::vector<std::string>{"file 4", "locked 4", "file 4"}));

  events.log.clear();
  pass->SetShaderStageLocked(4, false);
  EXPECT_TRUE(pass->IsShaderStageLocked(4)) << "still linked";
  // The refused unlock still fires, so a listener can read back that the stage is locked.
  EXPECT_EQ(events.log, (std::vector<std::string>{"locked 4"}));

  events.log.clear();
  pass->SetShaderStageFileWatched(4, false);
  EXPECT_FALSE(pass->IsShaderStageFileWatched(4));
  EXPECT_TRUE(pass->IsShaderStageLocked(4)) << "unlinking keeps the lock";
  EXPECT_EQ(app->GetFileWatcher().GetWatchCount(), 0u);
  // With the link gone the same call now succeeds, so the order matters: unlink first, then
  // unlock.
  pass->SetShaderStageLocked(4, false);
  EXPECT_FALSE(pass->IsShaderStageLocked(4));
  EXPECT_EQ(events.log, (std::vector<std::string>{"file 4", "locked 4"}));
}

TEST_F(Pass, AWatchThatCannotBeSetUpLeavesTheStageUnlinked) {
  PassEvents events(*pass);
  pass->SetShaderStageFilePath(0, "/nonexistent/shader.vert");
  pass->SetShaderStageFileWatched(0, true);
  EXPECT_FALSE(pass->IsShaderStageFileWatched(0));
  EXPECT_FALSE(pass->IsShaderStageLocked(0));
  // The second line comes from the failed watch. It lets a listener see that the stage is still
  // unlinked, and no lock event appears.
  EXPECT_EQ(events.log, (std::vector<std::string>{"file 0", "file 0"}));
}

TEST_F(Pass, WatchesOfADeletedPassAreRemoved) {
  QVPass *other = document->AddRenderPass();
  other->SetShaderStageFilePath(0, ShaderFile());
  other->SetShaderStageFileWatched(0, true);
  ASSERT_EQ(app->GetFileWatcher().GetWatchCount(), 1u);
  document->RemovePass(1);
  // Events are delivered before the count is read, so the test also accepts a watch that is
  // removed only during delivery.
  DeliverEvents();
  EXPECT_EQ(app->GetFileWatcher().GetWatchCount(), 0u);
}

TEST_F(Pass, EnabledAndNameFireOnlyOnAChange) {
  PassEvents events(*pass);
  // The fixture's pass starts enabled and is named "A", so these two calls change nothing.
  pass->SetEnabled(true);
  pass->SetName("A");
  EXPECT_TRUE(events.log.empty());
  pass->SetEnabled(false);
  pass->SetName("Main");
  EXPECT_EQ(events.log, (std::vector<std::string>{"pass enabled", "function 1", "name"}));
  EXPECT_EQ(pass->GetName(), "Main");
}

TEST_F(Pass, RenderPassMappableFunctionsDriveTheStageOperations) {
  auto *render = static_cast<QVRenderPass *>(pass);
  // A second pass is needed so that the selection can move away from the first one further down.
  document->AddRenderPass();
  EXPECT_EQ(render->GetMappableName(), "Render Pass A");
  EXPECT_EQ(render->GetMappableFunctionName(QVMappableFunction(4)),
            "Select Tess.Control Shader Stage");
  EXPECT_EQ(render->GetMappableFunctionName(QVMappableFunction(10)),
            "Enable Geometry Shader Stage");
  EXPECT_EQ(render->GetMappableFunctionName(QVMappableFunction(11)), "MappableFunction");

  EXPECT_EQ(render->GetMappableValue(2).x, 1.0f);
  EXPECT_EQ(render->GetMappableValue(7).x, 1.0f);
  EXPECT_EQ(render->GetMappableValue(3).x, 0.0f);
  render->SetMappableValue(3, 0.5f);
  EXPECT_EQ(render->GetSelectedShaderStage(), 4u) << "below 1 selects nothing";
  render->SetMappableValue(3, 1.0f);
  EXPECT_EQ(render->GetSelectedShaderStage(), 0u);
  // Values are not read alike by each function: 0.2 switches this stage on, while 0.99 leaves the
  // pass disabled below and 0.5 selected no stage above.
  render->SetMappableValue(10, 0.2f);
  EXPECT_TRUE(render->IsShaderStageEnabled(3));
  EXPECT_EQ(render->GetMappableValue(10), glm::vec4(1, 0, 0, 0));
  render->SetMappableValue(1, 0.99f);
  EXPECT_FALSE(render->IsEnabled());
  document->SelectPass(1);
  EXPECT_EQ(render->GetMappableValue(2).x, 0.0f);
  render->SetMappableValue(2, 1.0f);
  EXPECT_EQ(document->GetSelectedPass(), pass);
  // An unknown function number gives zeros.
  EXPECT_EQ(render->GetMappableValue(99), glm::vec4(0));

  EXPECT_EQ(QVRenderPass::SelectStageFunction(0), 3);
  EXPECT_EQ(QVRenderPass::SelectStageFunction(4), 7);
  // -1 means that there is no such function: compute cannot be selected on a render pass, and
  // vertex cannot be switched.
  EXPECT_EQ(QVRenderPass::SelectStageFunction(5), -1);
  EXPECT_EQ(QVRenderPass::EnableStageFunction(0), -1);
  EXPECT_EQ(QVRenderPass::EnableStageFunction(3), 10);
}

TEST_F(Pass, UpdateCopiesDirtyPassAndStageValuesIntoEveryStage) {
  // The name matches the "time" that each stage template declares, and by this name the value
  // finds its target in all five stages.
  auto *value = new QVParameter("Float", "time", 29, v::ShaderParameterType::Float1);
  pass->AddParameter(value);
  value->GetUniform()->SetFloat(2.5f);
  pass->Update();
  for (int type = 0; type < 5; ++type) {
    const v::ShaderParameter *copy =
        pass->GetShaderStage(type)->GetShaderParameters()->GetParameter("time");
    ASSERT_NE(copy, nullptr) << type;
    float stored = 0.0f;
    // The uniform hands out raw bytes, so the float is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&stored, copy->GetData(), sizeof(stored));
    EXPECT_EQ(stored, 2.5f) << type;
  }

  // A clean uniform is not copied again.
  value->GetUniform()->SetDirty(false);
  v::ShaderParameter *target = pass->GetShaderStage(0)->GetShaderParameters()->GetParameter("time");
  // Written straight into the stage's copy as a marker. If Update copied the clean uniform again,
  // 2.5 would replace the 9.
  target->SetFloat(9.0f);
  pass->Update();
  float stored = 0.0f;
  std::memcpy(&stored, target->GetData(), sizeof(stored));
  EXPECT_EQ(stored, 9.0f);
}

} // namespace
