#include "QVComputePass.h"

#include "QVParameter.h"
#include "QVRenderTestSupport.h"
#include "QVShaderStage.h"

#include "v/v_EventHandler.h"
#include "v/v_Resource.h"

#include <gmock/gmock.h>

#include <array>
#include <string>

namespace {

using rendertest::Call;
using Triple = std::array<std::uint32_t, 3>;

struct Counter {
  explicit Counter(v::Event<v::VoidEventArg> &event) {
    event.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(this, &Counter::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

class ComputePass : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    document = std::make_unique<QVDocument>();
    pass = new QVComputePass(document.get());
    document->AddPass(pass);
  }
  QVShaderStage *Stage() const { return pass->GetShaderStage(v::ShaderStage::Compute); }

  QVComputePass *pass = nullptr;
};

TEST_F(ComputePass, ANewPassDispatchesOneGroupOfOneInvocationOfItsOnlyStage) {
  EXPECT_EQ(pass->GetType(), QVPass::COMPUTE);
  EXPECT_EQ(pass->GetGroups(), (Triple{1, 1, 1}));
  EXPECT_EQ(pass->GetThreads(), (Triple{1, 1, 1}));
  for (std::size_t type = 0; type < 5; ++type) {
    EXPECT_EQ(pass->GetShaderStage(type), nullptr) << type;
  }
  ASSERT_NE(Stage(), nullptr);
  EXPECT_EQ(pass->GetSelectedShaderStage(), 5u);
  EXPECT_EQ(Stage()->GetShaderId(), "Quorvane.Shader.Compute." + pass->GetId());
  const v::ShaderResource *shader =
      v::Resources::GetInstance().GetShaderResource(Stage()->GetShaderId());
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetType(), v::ShaderResourceType::Compute);
  EXPECT_EQ(v::Resources::GetInstance().GetShaderSource(Stage()->GetShaderId(), "GL3"),
            v::Resources::GetInstance().GetShaderSource(QVComputePass::kTemplateId, "GL3"))
      << "a copy of the template";
  for (v::Buffer *buffer : pass->GetDispatchState().storageBuffers) {
    EXPECT_EQ(buffer, nullptr);
  }

  rendertest::RecordingContext &ctx = MakeContext();
  pass->Render(ctx);
  ASSERT_EQ(ctx.calls.size(), 1u);
  EXPECT_EQ(ctx.calls[0].kind, Call::DISPATCH);
  EXPECT_EQ(ctx.calls[0].dispatch.groups, (Triple{1, 1, 1}));
  EXPECT_EQ(ctx.calls[0].dispatch.localSize, (Triple{1, 1, 1}));
  EXPECT_EQ(ctx.calls[0].dispatch.parameters, Stage()->GetShaderParameters());
}

TEST_F(ComputePass, GroupsAndThreadsFireOnlyWhenAComponentChanges) {
  struct Case {
    const char *name;
    bool groups; // else threads
    Triple value;
    int fired;
  };
  const Case cases[] = {
      {"groups unchanged", true, {1, 1, 1}, 0},   {"groups x", true, {8, 1, 1}, 1},
      {"groups z", true, {8, 1, 2}, 1},           {"groups again", true, {8, 1, 2}, 0},
      {"threads unchanged", false, {1, 1, 1}, 0}, {"threads y", false, {1, 16, 1}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Counter groups(pass->groupsChanged), threads(pass->threadsChanged);
    const Triple otherBefore = c.groups ? pass->GetThreads() : pass->GetGroups();
    if (c.groups) {
      pass->SetGroups(c.value[0], c.value[1], c.value[2]);
    } else {
      pass->SetThreads(c.value[0], c.value[1], c.value[2]);
    }
    EXPECT_EQ(c.groups ? groups.count : threads.count, c.fired);
    EXPECT_EQ(c.groups ? threads.count : groups.count, 0);
    EXPECT_EQ(c.groups ? pass->GetGroups() : pass->GetThreads(), c.value);
    EXPECT_EQ(c.groups ? pass->GetThreads() : pass->GetGroups(), otherBefore);
  }
}

TEST_F(ComputePass, RenderDispatchesTheStagesCurrentSetWithTheStoredCounts) {
  pass->SetGroups(4, 3, 2);
  pass->SetThreads(8, 8, 1);
  rendertest::RecordingContext &ctx = MakeContext();
  pass->Render(ctx);
  // The document's declaration rebuild gives the stage a new set.
  Stage()->RecreateShaderParameters();
  pass->Render(ctx);
  ASSERT_EQ(ctx.calls.size(), 2u);
  EXPECT_EQ(ctx.calls[1].dispatch.groups, (Triple{4, 3, 2}));
  EXPECT_EQ(ctx.calls[1].dispatch.localSize, (Triple{8, 8, 1}));
  EXPECT_EQ(ctx.calls[1].dispatch.parameters, Stage()->GetShaderParameters());
}

TEST_F(ComputePass, TheComputeStageCannotBeSwitchedOffButTakesTheOtherStageOperations) {
  pass->SetShaderStageEnabled(v::ShaderStage::Compute, false);
  EXPECT_TRUE(pass->IsShaderStageEnabled(v::ShaderStage::Compute));
  pass->SetShaderStageLocked(v::ShaderStage::Compute, true);
  pass->SetShaderStageHidden(v::ShaderStage::Compute, true);
  EXPECT_TRUE(pass->IsShaderStageLocked(v::ShaderStage::Compute));
  EXPECT_TRUE(pass->IsShaderStageHidden(v::ShaderStage::Compute));
}

TEST_F(ComputePass, ItOffersNoMappableFunctions) {
  EXPECT_EQ(pass->GetMappableName(), "MappableTarget");
  pass->SetMappableValue(1, 0.0f);
  EXPECT_TRUE(pass->IsEnabled());
  EXPECT_EQ(pass->GetMappableValue(1), glm::vec4(0.0f));
}

TEST_F(ComputePass, TheDocumentAddsComputePassesWithAPreviousPassParameter) {
  QVDocument doc;
  std::vector<QVPass *> added;
  struct Watch {
    std::vector<QVPass *> *added;
    bool On(void *, QVPass *&p) {
      added->push_back(p);
      return false;
    }
  } watch{&added};
  doc.passAdded.AddHandler(v::EventHandler<Watch, QVPass *>(&watch, &Watch::On));
  doc.SetParametersDirty(false);
  QVPass *compute = doc.AddComputePass();
  ASSERT_NE(compute, nullptr);
  EXPECT_EQ(compute->GetType(), QVPass::COMPUTE);
  EXPECT_EQ(added, std::vector<QVPass *>{compute});
  EXPECT_TRUE(doc.AreParametersDirty());
  QVShaderStage *stage = compute->GetShaderStage(v::ShaderStage::Compute);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(modeltest::VariableNames(stage->GetParameters()), std::vector<std::string>{"prevPass"});
  EXPECT_EQ(stage->GetParameters()[0]->GetKind(), 19);
  doc.passAdded.RemoveHandler(v::EventHandler<Watch, QVPass *>(&watch, &Watch::On));
}

} // namespace
