// The Dialbay panel: its tabs and panels, how it follows the document, the
// selected pass and that pass's selected stage, the panel flags it keeps in
// the model, the removals it carries out, and the application attaching it
// to the current document.

#include "QVDialbayPanelView.h"

#include "QVAudioPlayerView.h"
#include "QVComputePass.h"
#include "QVDocumentPropertiesView.h"
#include "QVParameterFactory.h"
#include "QVParameterPanel.h"
#include "QVParameterView.h"
#include "QVRecorderView.h"
#include "QVRenderTestSupport.h"
#include "QVRootView.h"
#include "QVViewTestSupport.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using T = v::ShaderParameterType;
using D = QVDialbayPanelView;

using viewtest::ViewDeleter;

// The counted title as the panel writes it.
std::string Counted(const std::string &title, int count) {
  return title + " \033cffffff77\033(" + std::to_string(count) + ")\033c\033";
}

std::string Title(const v::GUIPanelList *list, std::size_t index) {
  return list->GetPanelHeader(index)->titleLabel->text;
}

bool Shown(const v::GUIPanelList *list, std::size_t index) {
  return list->panelsView->children[index]->GetFlag(v::GUIViewFlag::Visible);
}

// The parameters a parameter panel shows, by their views' links.
std::vector<QVParameter *> Listed(const QVParameterPanel *panel) {
  std::vector<QVParameter *> shown;
  for (std::size_t i = 0; i < panel->GetPanelCount(); ++i)
    shown.push_back(static_cast<QVParameterView *>(panel->GetPanelContent(i))->GetParameter());
  return shown;
}

// A click on a panel's header, as the list delivers it.
void ClickHeader(v::GUIPanelList *list, std::size_t index) {
  v::GUIPanelHeader *header = list->GetPanelHeader(index);
  header->clickedEvent.Notify(header);
}

QVParameter *Float(const std::string &name) {
  return new QVParameter(name, name, 29, T::Float1);
}

class DialbayPanel : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    panel.reset(new QVDialbayPanelView);
    doc = std::make_unique<QVDocument>();
    first = doc->AddRenderPass();
    second = doc->AddComputePass();
    doc->AddParameter(Float("a"));
    doc->AddParameter(Float("b"));
    first->AddParameter(Float("p"));
  }
  void TearDown() override {
    panel.reset();
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  QVShaderStage *SelectedStage(QVPass *pass) {
    return pass->GetShaderStage(pass->GetSelectedShaderStage());
  }
  // Every subscription the panel may hold on the document and its passes
  // and stages.
  std::size_t Subscriptions() {
    std::size_t n = doc->selectedPassChanged.HandlerCount() + doc->passAdded.HandlerCount() +
                    doc->passRemoved.HandlerCount() + doc->parameterAdded.HandlerCount() +
                    doc->parameterRemoved.HandlerCount();
    for (QVPass *pass : doc->GetPasses()) {
      n += pass->selectionChanged.HandlerCount() + pass->parameterAdded.HandlerCount() +
           pass->parameterRemoved.HandlerCount();
      for (std::size_t type = 0; type < 6; ++type)
        if (QVShaderStage *stage = pass->GetShaderStage(type))
          n += stage->parameterAdded.HandlerCount() + stage->parameterRemoved.HandlerCount();
    }
    return n;
  }

  std::unique_ptr<QVDialbayPanelView, ViewDeleter> panel;
  std::unique_ptr<QVDocument> doc;
  QVPass *first = nullptr;
  QVPass *second = nullptr;
};

TEST_F(DialbayPanel, BuildsThreeTabsWithEveryPanelInItsPlace) {
  ASSERT_EQ(panel->GetTabCount(), 3u);
  EXPECT_EQ(panel->tabBar->GetTabTitle(0), "Project");
  EXPECT_EQ(panel->tabBar->GetTabTitle(1), "Pass");
  EXPECT_EQ(panel->tabBar->GetTabTitle(2), "Shader Stage");
  EXPECT_EQ(panel->selectedIndex, D::PROJECT_TAB);
  ASSERT_EQ(panel->mProjectList->GetPanelCount(), 5u);
  ASSERT_EQ(panel->mPassList->GetPanelCount(), 7u);
  ASSERT_EQ(panel->mShaderStageList->GetPanelCount(), 3u);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_PARAMETERS),
            panel->mDocumentParameters);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_PARAMETERS), panel->mPassParameters);
  EXPECT_EQ(panel->mShaderStageList->GetPanelContent(D::STAGE_PARAMETERS),
            panel->mShaderStageParameters);
  EXPECT_EQ(panel->mDocumentParameters->indentLevel, 1);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_PROPERTIES), panel->mDocumentProperties);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_AUDIO), panel->mAudioPlayer);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_RECORDER), panel->mRecorder);
  // A panel shows once its page is in (a placeholder waits hidden), except
  // the Recorder, which stays hidden.
  for (const v::GUIPanelList *list :
       {panel->mProjectList, panel->mPassList, panel->mShaderStageList})
    for (std::size_t i = 0; i < list->GetPanelCount(); ++i) {
      const bool recorder = list == panel->mProjectList && i == D::PROJECT_RECORDER;
      EXPECT_EQ(Shown(list, i), !recorder && !list->GetPanelContent(i)->tags.Contains("placeholder"))
          << i;
    }
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_RECORDER), "Recorder");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_RENDER_STATE), "Render State");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - ");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 0));
  EXPECT_EQ(v::GUITheme::Instance().GetColor("panelList.header.background"),
            (glm::vec4{0.37f, 0.37f, 0.37f, 1.0f}));
  EXPECT_FLOAT_EQ(v::GUITheme::Instance().GetColor("panelList.header.hover").r, 0.37f * 1.1f);
}

// Attached, each list shows its owner's parameters with the count in the
// title; detached, all are empty and count 0. The linked document again
// changes nothing.
TEST_F(DialbayPanel, FollowsTheDocumentAndDetachesCompletely) {
  panel->SetDocument(doc.get());
  EXPECT_EQ(Listed(panel->mDocumentParameters), doc->GetParameters());
  EXPECT_EQ(Listed(panel->mPassParameters), first->GetParameters());
  EXPECT_EQ(Listed(panel->mShaderStageParameters), SelectedStage(first)->GetParameters());
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 2));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 2));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PARAMETERS), Counted("Parameters", 1));
  EXPECT_EQ(Title(panel->mShaderStageList, D::STAGE_PARAMETERS),
            Counted("Parameters", static_cast<int>(SelectedStage(first)->GetParameters().size())));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - " + first->GetName());
  EXPECT_GT(Subscriptions(), 0u);

  const v::GUIView *view = panel->mDocumentParameters->GetPanelContent(0);
  panel->SetDocument(doc.get());
  EXPECT_EQ(panel->mDocumentParameters->GetPanelContent(0), view) << "no rebuild";

  panel->SetDocument(nullptr);
  EXPECT_EQ(Subscriptions(), 0u);
  for (const QVParameterPanel *list :
       {panel->mDocumentParameters, panel->mPassParameters, panel->mShaderStageParameters})
    EXPECT_EQ(list->GetPanelCount(), 0u);
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 0));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 0));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PARAMETERS), Counted("Parameters", 0));
  EXPECT_EQ(Title(panel->mShaderStageList, D::STAGE_PARAMETERS), Counted("Parameters", 0));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - ");

  panel->SetDocument(doc.get());
  panel.reset();
  EXPECT_EQ(Subscriptions(), 0u) << "the destructor detaches";
}

// The subscriptions move with the selection: only the selected pass's and
// stage's lists rebuild the panel.
TEST_F(DialbayPanel, FollowsTheSelectedPassAndStage) {
  panel->SetDocument(doc.get());
  doc->SelectPass(std::size_t{1});
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - " + second->GetName());
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  QVShaderStage *compute = SelectedStage(second);
  ASSERT_NE(compute, nullptr);
  EXPECT_EQ(Listed(panel->mShaderStageParameters), compute->GetParameters());

  first->AddParameter(Float("unseen"));
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  second->AddParameter(Float("seen"));
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PARAMETERS), Counted("Parameters", 1));
  compute->AddParameter(Float("stage"));
  EXPECT_EQ(Listed(panel->mShaderStageParameters), compute->GetParameters());
  EXPECT_EQ(Title(panel->mShaderStageList, D::STAGE_PARAMETERS),
            Counted("Parameters", static_cast<int>(compute->GetParameters().size())));

  doc->SelectPass(std::size_t{0});
  auto *render = static_cast<QVRenderPass *>(first);
  render->SelectShaderStage(v::ShaderStage::Vertex);
  EXPECT_EQ(Listed(panel->mShaderStageParameters),
            first->GetShaderStage(v::ShaderStage::Vertex)->GetParameters());

  doc->AddRenderPass();
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 3));
  doc->RemovePass(2);
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 2));
  DeliverEvents();
}

// Render state, transform and render target belong to render passes: once
// their pages are in they show for a render pass and hide for a compute
// pass.
TEST_F(DialbayPanel, RenderPagesShowOnlyForARenderPass) {
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET}) {
    auto *page = new v::GUIView;
    panel->mPassList->SetPanelContent(index, page);
    page->Release();
  }
  panel->SetDocument(doc.get());
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET})
    EXPECT_TRUE(Shown(panel->mPassList, index)) << index;
  EXPECT_FALSE(Shown(panel->mPassList, D::PASS_PROPERTIES)) << "still a placeholder";
  doc->SelectPass(std::size_t{1});
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET})
    EXPECT_FALSE(Shown(panel->mPassList, index)) << index;
  doc->SelectPass(std::size_t{0});
  EXPECT_TRUE(Shown(panel->mPassList, D::PASS_TRANSFORM));
}

// A toggled panel's state goes to the flag of the panel table; the flags
// come back when the panel is attached.
TEST_F(DialbayPanel, PanelFlagsLiveInTheModel) {
  panel->SetDocument(doc.get());
  QVShaderStage *stage = SelectedStage(first);
  struct Case {
    v::GUIPanelList *list;
    std::size_t index;
    std::function<bool()> flag;
  };
  const std::vector<Case> cases = {
      {panel->mProjectList, D::PROJECT_PREVIEW, [&] { return doc->uiExpandedPreviewDocument; }},
      {panel->mProjectList, D::PROJECT_PROPERTIES, [&] { return doc->uiExpandedProperties; }},
      {panel->mProjectList, D::PROJECT_AUDIO, [&] { return doc->uiExpandedAudio; }},
      {panel->mProjectList, D::PROJECT_PARAMETERS, [&] { return doc->parametersUIExpanded; }},
      {panel->mPassList, D::PASS_PREVIEW, [&] { return doc->uiExpandedPreviewRenderPass; }},
      {panel->mPassList, D::PASS_PROPERTIES, [&] { return first->uiExpanded[0] != 0; }},
      {panel->mPassList, D::PASS_RENDER_STATE, [&] { return first->uiExpanded[1] != 0; }},
      {panel->mPassList, D::PASS_TRANSFORM, [&] { return first->uiExpanded[6] != 0; }},
      {panel->mPassList, D::PASS_RENDER_TARGET, [&] { return first->uiExpanded[10] != 0; }},
      {panel->mPassList, D::PASS_PARAMETERS, [&] { return first->uiExpanded[13] != 0; }},
      {panel->mShaderStageList, D::STAGE_PROPERTIES, [&] { return stage->uiExpanded; }},
      {panel->mShaderStageList, D::STAGE_PARAMETERS, [&] { return stage->parametersUIExpanded; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Title(c.list, c.index));
    ASSERT_TRUE(c.flag());
    ClickHeader(c.list, c.index);
    EXPECT_FALSE(c.list->IsPanelExpanded(c.index));
    EXPECT_FALSE(c.flag());
  }

  // Panels without a flag store nothing; re-attaching reads the flags.
  ClickHeader(panel->mProjectList, D::PROJECT_RECORDER);
  panel->SetDocument(nullptr);
  for (const Case &c : cases)
    c.list->SetPanelExpanded(c.index, true, false);
  panel->SetDocument(doc.get());
  for (const Case &c : cases)
    EXPECT_FALSE(c.list->IsPanelExpanded(c.index)) << Title(c.list, c.index);

  // Detached, a toggle stores nothing.
  panel->SetDocument(nullptr);
  ClickHeader(panel->mProjectList, D::PROJECT_PARAMETERS);
  EXPECT_FALSE(doc->parametersUIExpanded);
}

// A confirmed removal reaches the owner of the list it came from; the
// owner's event rebuilds that list.
TEST_F(DialbayPanel, RemovalsGoToTheListsOwner) {
  panel->SetDocument(doc.get());
  QVShaderStage *stage = SelectedStage(first);
  stage->AddParameter(Float("s"));
  const std::size_t stageCount = stage->GetParameters().size();
  unsigned long long index = 1;
  panel->mDocumentParameters->removeEvent.Notify(panel->mDocumentParameters, index);
  ASSERT_EQ(doc->GetParameters().size(), 1u);
  EXPECT_EQ(doc->GetParameters()[0]->GetVariableName(), "a");
  EXPECT_EQ(Listed(panel->mDocumentParameters), doc->GetParameters());
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 1));
  index = 0;
  panel->mPassParameters->removeEvent.Notify(panel->mPassParameters, index);
  EXPECT_TRUE(first->GetParameters().empty());
  EXPECT_EQ(panel->mPassParameters->GetPanelCount(), 0u);
  index = stageCount - 1;
  panel->mShaderStageParameters->removeEvent.Notify(panel->mShaderStageParameters, index);
  EXPECT_EQ(stage->GetParameters().size(), stageCount - 1);
  EXPECT_EQ(Listed(panel->mShaderStageParameters), stage->GetParameters());
  DeliverEvents();
}

// The application keeps the panel on its current document and the tab
// index in the panel.
class DialbayApplication : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    app->mRootView = new QVRootView;
  }
  void TearDown() override {
    if (app) {
      app->mRootView->Release();
      app->mRootView = nullptr;
    }
    rendertest::RenderModelTest::TearDown();
  }
};

TEST_F(DialbayApplication, ThePanelShowsTheCurrentDocumentAndItsTab) {
  QVDialbayPanelView *panel = app->GetDialbayPanel();
  ASSERT_NE(panel, nullptr);
  auto *one = new QVDocument;
  one->AddRenderPass();
  app->AddDocument(one);
  EXPECT_EQ(panel->GetDocument(), one);
  auto *two = new QVDocument;
  two->AddRenderPass();
  two->AddParameter(Float("t"));
  app->AddDocument(two);
  EXPECT_EQ(panel->GetDocument(), one) << "a later document waits";
  app->RemoveDocument(0);
  EXPECT_EQ(panel->GetDocument(), two);
  EXPECT_EQ(one->passAdded.HandlerCount() + one->parameterAdded.HandlerCount() +
                one->selectedPassChanged.HandlerCount(),
            0u);
  EXPECT_EQ(panel->mDocumentParameters->GetPanelCount(), 1u);
  DeliverEvents();

  app->SetSelectedDialbayPanelIndex(1);
  EXPECT_EQ(panel->selectedIndex, 1);
  for (int outside : {7, -1, 3}) {
    app->SetSelectedDialbayPanelIndex(outside);
    EXPECT_EQ(panel->selectedIndex, 1) << outside;
  }
  panel->SelectTab(2);
  EXPECT_EQ(app->GetSelectedDialbayPanelIndex(), 2);
}

} // namespace
