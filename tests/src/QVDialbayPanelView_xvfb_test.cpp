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
#include "QVPassPropertiesView.h"
#include "QVPassesView.h"
#include "QVPreviewResizeView.h"
#include "QVPreviewViewMaster.h"
#include "QVPreviewViewRenderPass.h"
#include "QVProjectEnums.h"
#include "QVRecorderView.h"
#include "QVRenderPassRenderStateView.h"
#include "QVRenderPassRenderTargetView.h"
#include "QVRenderPassTransformView.h"
#include "QVRenderTestSupport.h"
#include "QVRootView.h"
#include "QVShaderStagePropertiesView.h"
#include "QVShaderStagesView.h"
#include "QVViewTestSupport.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITheme.h"
#include "v/v_Preferences.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using T = v::ShaderParameterType;
using D = QVDialbayPanelView;

using viewtest::Held;
using viewtest::ViewDeleter;

// The counted title as the panel writes it.
std::string Counted(const std::string &title, int count) {
  // An octal escape takes at most three digits, so the c after \033 is an ordinary character;
  // written as a hex escape, it would swallow the hex digits that follow. The markup is part of
  // the compared text, so a title matches only with the same escapes around its count.
  return title + " \033cffffff77\033(" + std::to_string(count) + ")\033c\033";
}

// Reads the text from the header's own label, so a comparison covers what is displayed, markup
// included, and not a value kept elsewhere.
std::string Title(const v::GUIPanelList *list, std::size_t index) {
  return list->GetPanelHeader(index)->titleLabel->text;
}

// Relies on the children of panelsView lying in panel order. It reads the panel's own flag and not
// its ancestors', so a panel on a tab that is not selected still counts as shown.
bool Shown(const v::GUIPanelList *list, std::size_t index) {
  return list->panelsView->children[index]->GetFlag(v::GUIViewFlag::Visible);
}

// The parameters a parameter panel shows, by their views' links.
std::vector<QVParameter *> Listed(const QVParameterPanel *panel) {
  std::vector<QVParameter *> shown;
  // Panel order is kept, so comparing the result with GetParameters() checks the order as well as
  // the membership. The cast is unchecked: use this only on lists whose contents are all parameter
  // views.
  for (std::size_t i = 0; i < panel->GetPanelCount(); ++i)
    shown.push_back(static_cast<QVParameterView *>(panel->GetPanelContent(i))->GetParameter());
  return shown;
}

// A click on a panel's header, as the list delivers it.
void ClickHeader(v::GUIPanelList *list, std::size_t index) {
  v::GUIPanelHeader *header = list->GetPanelHeader(index);
  // The event is raised directly, without pointer input or layout, so headers on tabs that are not
  // selected, and panels in no GUI, can be toggled too.
  header->clickedEvent.Notify(header);
}

// Makes a parameter whose two names are the same string, so a test can find it by either. 29 is
// the kind number of a Float, the same one the fallback for an unknown kind name must give. The
// callers hand the result straight to AddParameter and keep no pointer to delete.
QVParameter *Float(const std::string &name) {
  return new QVParameter(name, name, 29, T::Float1);
}

// Fixture with a panel and a document that are not yet connected: a test calls SetDocument itself
// when it wants them linked. The document holds a render pass at index 0 with one parameter, a
// compute pass at index 1 with none, and two parameters of its own; the expected counts in the
// tests build on these numbers.
class DialbayPanel : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns from that function alone, so it has to
    // be checked here before going on. TearDown still runs afterwards and must cope with members
    // that were never set.
    if (HasFatalFailure() || IsSkipped())
      return;
    panel.reset(new QVDialbayPanelView);
    doc = std::make_unique<QVDocument>();
    // This pass stays the selected one although another is added after it; the tests expect its
    // parameters as soon as the document is attached.
    first = doc->AddRenderPass();
    second = doc->AddComputePass();
    doc->AddParameter(Float("a"));
    doc->AddParameter(Float("b"));
    first->AddParameter(Float("p"));
  }
  void TearDown() override {
    // The panel goes while the document whose events it may be subscribed to still exists. The
    // base is torn down last, the reverse of SetUp.
    panel.reset();
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  // Reads the selection at the time of the call, so a stored result no longer names the selected
  // stage once another stage or pass is selected. It can be null if the pass has no stage in the
  // selected slot.
  QVShaderStage *SelectedStage(QVPass *pass) {
    return pass->GetShaderStage(pass->GetSelectedShaderStage());
  }
  // Every subscription the panel may hold on the document and its passes
  // and stages.
  std::size_t Subscriptions() {
    // The sum counts handlers of any origin, so 0 proves that neither the panel nor one of its
    // pages left a subscription behind. A render pass's targetChanged is not part of it; the test
    // of the render pages checks that one by itself.
    std::size_t n = doc->selectedPassChanged.HandlerCount() + doc->passAdded.HandlerCount() +
                    doc->passRemoved.HandlerCount() + doc->parameterAdded.HandlerCount() +
                    doc->parameterRemoved.HandlerCount();
    // All passes are visited, not just the selected one, so a subscription left on a pass that was
    // selected earlier shows up too.
    for (QVPass *pass : doc->GetPasses()) {
      n += pass->selectionChanged.HandlerCount() + pass->parameterAdded.HandlerCount() +
           pass->parameterRemoved.HandlerCount() + pass->nameChanged.HandlerCount();
      // GetShaderStage gives null for a slot the pass does not fill, for instance the other stages
      // of a compute pass, and such slots are skipped.
      for (std::size_t type = 0; type < 6; ++type)
        if (QVShaderStage *stage = pass->GetShaderStage(type))
          n += stage->parameterAdded.HandlerCount() + stage->parameterRemoved.HandlerCount();
    }
    return n;
  }

  // Declared ahead of doc, so implicit destruction, which runs in reverse order, would take the
  // document first. The resets in TearDown give the order wanted here.
  std::unique_ptr<QVDialbayPanelView, ViewDeleter> panel;
  std::unique_ptr<QVDocument> doc;
  // Both are borrowed from doc and dangle once it is reset. The first was made by AddRenderPass,
  // which is what makes the static_cast to QVRenderPass in the tests valid.
  QVPass *first = nullptr;
  QVPass *second = nullptr;
};

// Checks the panel as constructed, before it is given a document. The counts are asserted, not
// just expected, because the lines after them index into the tabs and panels.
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
  // Every page is in.
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_PROPERTIES),
            panel->mDocumentProperties);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_AUDIO), panel->mAudioPlayer);
  EXPECT_EQ(panel->mProjectList->GetPanelContent(D::PROJECT_RECORDER), panel->mRecorder);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_PASSES), panel->mPassesView);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_PROPERTIES), panel->mPassProperties);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_RENDER_STATE), panel->mRenderStateView);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_TRANSFORM), panel->mTransformView);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_RENDER_TARGET), panel->mRenderTargetView);
  EXPECT_EQ(panel->mShaderStageList->GetPanelContent(D::STAGE_SHADER_STAGES),
            panel->mShaderStagesView);
  EXPECT_EQ(panel->mShaderStageList->GetPanelContent(D::STAGE_PROPERTIES),
            panel->mShaderStageProperties);
  // Every panel shows but the Recorder, which stays hidden, and the render
  // pass pages, which wait for a render pass.
  const auto hidden = [&](const v::GUIPanelList *list, std::size_t i) {
    // The list has to be compared along with the index, because the panel indices start again in
    // each list and the same number means a different panel elsewhere.
    if (list == panel->mProjectList)
      return i == D::PROJECT_RECORDER;
    return list == panel->mPassList &&
           (i == D::PASS_RENDER_STATE || i == D::PASS_TRANSFORM || i == D::PASS_RENDER_TARGET);
  };
  for (const v::GUIPanelList *list :
       {panel->mProjectList, panel->mPassList, panel->mShaderStageList})
    for (std::size_t i = 0; i < list->GetPanelCount(); ++i) {
      // This also reaches the panels without a pointer check above, such as the two previews.
      EXPECT_FALSE(list->GetPanelContent(i)->tags.Contains("placeholder")) << i;
      EXPECT_EQ(Shown(list, i), !hidden(list, i)) << i;
    }
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_RECORDER), "Recorder");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_RENDER_STATE), "Render State");
  // With no pass to name, the title ends right after the separator; the name is appended once a
  // document is attached.
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - ");
  // The fixture's document already has two passes, but it is not attached, so the count must be 0.
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 0));
  EXPECT_EQ(v::GUITheme::Instance().GetColor("panelList.header.background"),
            (glm::vec4{0.37f, 0.37f, 0.37f, 1.0f}));
  // The hover colour is the background made a tenth brighter: 0.37 * 1.1 = 0.407. One channel is
  // enough, since the three of the background are equal.
  EXPECT_FLOAT_EQ(v::GUITheme::Instance().GetColor("panelList.header.hover").r, 0.37f * 1.1f);
}

// Attached, each list shows its owner's parameters with the count in the
// title; detached, all are empty and count 0. The linked document again
// changes nothing.
TEST_F(DialbayPanel, FollowsTheDocumentAndDetachesCompletely) {
  panel->SetDocument(doc.get());
  EXPECT_EQ(Listed(panel->mDocumentParameters), doc->GetParameters());
  EXPECT_EQ(Listed(panel->mPassParameters), first->GetParameters());
  // The three lists follow three different owners: the document, its selected pass and that pass's
  // selected stage.
  EXPECT_EQ(Listed(panel->mShaderStageParameters), SelectedStage(first)->GetParameters());
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 2));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 2));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PARAMETERS), Counted("Parameters", 1));
  // The expected count is read from the stage and not written as a number, so the test does not
  // depend on what parameters a new stage starts with.
  EXPECT_EQ(Title(panel->mShaderStageList, D::STAGE_PARAMETERS),
            Counted("Parameters", static_cast<int>(SelectedStage(first)->GetParameters().size())));
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - " + first->GetName());
  // Guards the later checks for 0: if nothing had been counted while attached, they would pass
  // without proving anything.
  EXPECT_GT(Subscriptions(), 0u);

  // The address of a content view serves as the sign of a rebuild: setting the same document must
  // leave this very view in place.
  const v::GUIView *view = panel->mDocumentParameters->GetPanelContent(0);
  panel->SetDocument(doc.get());
  EXPECT_EQ(panel->mDocumentParameters->GetPanelContent(0), view) << "no rebuild";

  // The document stays alive and keeps its passes and parameters, so the empty lists and zero
  // counts below come from detaching and not from the data going away.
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

  // Attached once more so that the destructor has subscriptions to drop. The document outlives the
  // panel here, which lets the handlers be counted afterwards.
  panel->SetDocument(doc.get());
  panel.reset();
  EXPECT_EQ(Subscriptions(), 0u) << "the destructor detaches";
}

// The subscriptions move with the selection: only the selected pass's and
// stage's lists rebuild the panel.
TEST_F(DialbayPanel, FollowsTheSelectedPassAndStage) {
  panel->SetDocument(doc.get());
  // SelectPass also takes a pass pointer, and a literal 0 would convert equally well to an index
  // or to a null pointer. The explicit std::size_t settles the overload, and is used for index 1
  // as well.
  doc->SelectPass(std::size_t{1});
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - " + second->GetName());
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  QVShaderStage *compute = SelectedStage(second);
  ASSERT_NE(compute, nullptr);
  EXPECT_EQ(Listed(panel->mShaderStageParameters), compute->GetParameters());

  // The first pass is no longer selected. A subscription left on it must not bring its parameter
  // into the list, which has to go on matching the second pass.
  first->AddParameter(Float("unseen"));
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  second->AddParameter(Float("seen"));
  EXPECT_EQ(Listed(panel->mPassParameters), second->GetParameters());
  // The second pass started with no parameters and now has one, so the title has to move from 0 to
  // 1 together with the list.
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PARAMETERS), Counted("Parameters", 1));
  // Added to the stage of the selected pass: this change arrives through the stage's own event,
  // not through the pass's.
  compute->AddParameter(Float("stage"));
  EXPECT_EQ(Listed(panel->mShaderStageParameters), compute->GetParameters());
  EXPECT_EQ(Title(panel->mShaderStageList, D::STAGE_PARAMETERS),
            Counted("Parameters", static_cast<int>(compute->GetParameters().size())));

  doc->SelectPass(std::size_t{0});
  // The stage is selected through the render pass type, so the base pointer has to be cast; the
  // compute pass must not be treated this way.
  auto *render = static_cast<QVRenderPass *>(first);
  // A change of stage within the same pass: the pass list stays as it is, while the stage list has
  // to switch to the vertex stage's parameters.
  render->SelectShaderStage(v::ShaderStage::Vertex);
  EXPECT_EQ(Listed(panel->mShaderStageParameters),
            first->GetShaderStage(v::ShaderStage::Vertex)->GetParameters());

  // The new pass gets index 2 and is removed by that index, so the count goes from 2 to 3 and back
  // while the first pass remains the selected one.
  doc->AddRenderPass();
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 3));
  doc->RemovePass(2);
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 2));
  DeliverEvents();
}

// The pass preview is titled with the selected pass's name, also after a
// rename; renaming another pass leaves it alone.
TEST_F(DialbayPanel, ThePassPreviewTitleFollowsARenameOfTheSelectedPass) {
  panel->SetDocument(doc.get());
  first->SetName("Blur pass");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - Blur pass");
  // Nothing in the panel is titled with this pass yet, so the title must keep the name of the
  // selected one.
  second->SetName("Other");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - Blur pass");
  doc->SelectPass(std::size_t{1});
  // The title below checks two things at once: the selection brought in the name given to the
  // second pass earlier, and the rename of the pass just left was ignored.
  first->SetName("Unseen");
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PREVIEW), "Preview - Other");
  DeliverEvents();
}

// Render state, transform and render target belong to render passes: their
// inspectors follow the panel's document and show for a render pass only.
TEST_F(DialbayPanel, RenderPagesShowOnlyForARenderPass) {
  // The three inspectors are in place before a document is attached; from here on it is their
  // visibility that changes, not their presence.
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_RENDER_STATE), panel->mRenderStateView);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_TRANSFORM), panel->mTransformView);
  EXPECT_EQ(panel->mPassList->GetPanelContent(D::PASS_RENDER_TARGET), panel->mRenderTargetView);
  panel->SetDocument(doc.get());
  // The pages follow the document the panel shows.
  EXPECT_EQ(panel->mPassesView->mDocument.Get(), doc.get());
  // The pages that work on a single pass must all have been given the selected one, which is the
  // render pass at index 0.
  EXPECT_EQ(panel->mPassProperties->mPass.Get(), first);
  EXPECT_EQ(panel->mShaderStagesView->mPass.Get(), first);
  EXPECT_EQ(panel->mShaderStageProperties->mPass.Get(), first);
  EXPECT_EQ(panel->mRenderStateView->document.Get(), doc.get());
  EXPECT_EQ(panel->mTransformView->document.Get(), doc.get());
  EXPECT_EQ(panel->mRenderTargetView->GetDocument(), doc.get());
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET})
    EXPECT_TRUE(Shown(panel->mPassList, index)) << index;
  EXPECT_TRUE(Shown(panel->mPassList, D::PASS_PREVIEW));
  // Index 1 is the compute pass. The three pages must disappear on the selection change alone,
  // without the document being set again.
  doc->SelectPass(std::size_t{1});
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET})
    EXPECT_FALSE(Shown(panel->mPassList, index)) << index;
  for (std::size_t index : {D::PASS_PREVIEW, D::PASS_PASSES, D::PASS_PROPERTIES})
    EXPECT_TRUE(Shown(panel->mPassList, index)) << "a compute pass keeps " << index;
  // Going back checks that hiding is reversible and that the inspectors pick up the render pass
  // again.
  doc->SelectPass(std::size_t{0});
  for (std::size_t index : {D::PASS_RENDER_STATE, D::PASS_TRANSFORM, D::PASS_RENDER_TARGET})
    EXPECT_TRUE(Shown(panel->mPassList, index)) << index;
  EXPECT_EQ(panel->mTransformView->GetRenderPass(), first);
  panel->SetDocument(nullptr);
  EXPECT_EQ(panel->mRenderTargetView->GetDocument(), nullptr);
  // Detaching has to clear this event too. It exists on render passes only, hence the cast, and
  // the fixture's Subscriptions() does not include it.
  EXPECT_EQ(static_cast<QVRenderPass *>(first)->targetChanged.HandlerCount(), 0u);
}

// A toggled panel's state goes to the flag of the panel table; the flags
// come back when the panel is attached.
TEST_F(DialbayPanel, PanelFlagsLiveInTheModel) {
  panel->SetDocument(doc.get());
  QVShaderStage *stage = SelectedStage(first);
  // Pairs a panel with a function that reads its flag. A function is needed because the flag is
  // looked up again after each click; a stored bool would keep its old value.
  struct Case {
    v::GUIPanelList *list;
    std::size_t index;
    std::function<bool()> flag;
  };
  // The lambdas capture the local stage pointer and the fixture by reference, so the table must
  // not outlive this test. The pass preview's flag lives on the document and not on the pass. The
  // slots in a pass's uiExpanded are not panel indices: 10 and 13 are used although the list has
  // seven panels.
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
    // The flags have to start out true: the click then collapses the panel, and a false flag below
    // can only be the result of storing that state.
    ASSERT_TRUE(c.flag());
    ClickHeader(c.list, c.index);
    EXPECT_FALSE(c.list->IsPanelExpanded(c.index));
    EXPECT_FALSE(c.flag());
  }

  // Panels without a flag store nothing; re-attaching reads the flags.
  ClickHeader(panel->mProjectList, D::PROJECT_RECORDER);
  panel->SetDocument(nullptr);
  // Done while detached, so that opening the panels by hand does not touch the model. They now
  // contradict the stored flags, and a collapsed panel after attaching again must come from the
  // model.
  for (const Case &c : cases)
    c.list->SetPanelExpanded(c.index, true, false);
  panel->SetDocument(doc.get());
  for (const Case &c : cases)
    EXPECT_FALSE(c.list->IsPanelExpanded(c.index)) << Title(c.list, c.index);

  // Detached, a toggle stores nothing.
  panel->SetDocument(nullptr);
  // The panel was left collapsed by the loop above, so this click opens it. Had the state been
  // stored, the flag would have turned true; it has to stay false.
  ClickHeader(panel->mProjectList, D::PROJECT_PARAMETERS);
  EXPECT_FALSE(doc->parametersUIExpanded);
}

// A confirmed removal reaches the owner of the list it came from; the
// owner's event rebuilds that list.
TEST_F(DialbayPanel, RemovalsGoToTheListsOwner) {
  panel->SetDocument(doc.get());
  QVShaderStage *stage = SelectedStage(first);
  // Makes sure the stage has at least one parameter, whatever it started with. The new one is
  // last, so stageCount - 1 below is its index.
  stage->AddParameter(Float("s"));
  const std::size_t stageCount = stage->GetParameters().size();
  // Of the document's parameters "a" and "b", index 1 is "b", so "a" must be the one that is left.
  unsigned long long index = 1;
  // Raised directly, as if the removal had already been confirmed. The check of the list
  // afterwards also covers the way back: the document changes first, then its event rebuilds the
  // panel.
  panel->mDocumentParameters->removeEvent.Notify(panel->mDocumentParameters, index);
  ASSERT_EQ(doc->GetParameters().size(), 1u);
  EXPECT_EQ(doc->GetParameters()[0]->GetVariableName(), "a");
  EXPECT_EQ(Listed(panel->mDocumentParameters), doc->GetParameters());
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 1));
  index = 0;
  // Index 0 is "p", the pass's single parameter, so this is also the case of a list becoming
  // empty.
  panel->mPassParameters->removeEvent.Notify(panel->mPassParameters, index);
  EXPECT_TRUE(first->GetParameters().empty());
  EXPECT_EQ(panel->mPassParameters->GetPanelCount(), 0u);
  index = stageCount - 1;
  panel->mShaderStageParameters->removeEvent.Notify(panel->mShaderStageParameters, index);
  // One parameter less in the stage, with the document and the pass already reduced above: the
  // three lists must not be mixed up, although they raise the same kind of event.
  EXPECT_EQ(stage->GetParameters().size(), stageCount - 1);
  EXPECT_EQ(Listed(panel->mShaderStageParameters), stage->GetParameters());
  DeliverEvents();
}

// --- previews, header buttons and menus -------------------------------------------------------

// A panel with the application's add-pass menu (as start-up builds it) and
// a window-less display whose GUI shows the popups.
class DialbayMenus : public DialbayPanel {
protected:
  void SetUp() override {
    DialbayPanel::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    passMenu = new v::GUIMenu;
    passMenu->AddItem("Add Pass...", "", "");
    passMenu->AddSeparator("");
    passMenu->AddItem("Render", "", "renderpass_add");
    passMenu->AddItem("Compute", "", "computepass_add");
    // The panel was already built by the base SetUp, so it cannot have picked this menu up in its
    // constructor; it has to find it through the application later.
    app->mAddPassMenu = passMenu;
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    gui = display->GetGUI();
    // A frame is x, y, width and height. The fixed size modes keep the panel at 320 by 700
    // whatever the size of the display, so positions and scroll ranges do not depend on the
    // window.
    panel->SetFrame({0, 0, 320, 700});
    panel->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
    // The GUI then knows the panel, so a test that destroys the panel itself must call RemoveView
    // first, as TearDown does.
    gui->AddView(panel.get());
    gui->LayoutIfNeeded();
  }
  void TearDown() override {
    // gui is null when SetUp returned early, and panel is null when the test has already destroyed
    // it; both cases are normal here.
    if (gui != nullptr) {
      gui->ClosePopups();
      if (panel)
        gui->RemoveView(panel.get());
    }
    // The panel goes while the display and its GUI still exist. The gui pointer comes from the
    // display and must not be used after the next line.
    panel.reset();
    display.reset();
    // The application's pointer is cleared before the fixture gives up its reference, so the
    // application does not keep the address of a freed menu.
    if (app)
      app->mAddPassMenu = nullptr;
    if (passMenu != nullptr)
      passMenu->Release();
    DialbayPanel::TearDown();
  }
  v::GUIButton *Button(v::GUIPanelList *list, std::size_t index, const std::string &name) {
    // Depth first through the header's views.
    v::GUIView *header = list->GetPanelHeader(index);
    // Searches by name with an explicit stack and returns null if nothing has the name or if the
    // view found is not a button, so callers have to check. Children are taken from the back; with
    // a repeated name, the last branch would win.
    std::vector<v::GUIView *> todo{header};
    while (!todo.empty()) {
      v::GUIView *view = todo.back();
      todo.pop_back();
      if (view->name == name)
        return dynamic_cast<v::GUIButton *>(view);
      todo.insert(todo.end(), view->children.begin(), view->children.end());
    }
    return nullptr;
  }
  // A release inside the button, as its click ends.
  void Release(v::GUIButton *button) {
    // The assertion leaves this helper alone; the test that called it records the failure and
    // carries on.
    ASSERT_NE(button, nullptr);
    // The click event carries a flag for the button's state, and false stands for the release. The
    // menus open on the release and not on the press, so this is the value that triggers them.
    bool released = false;
    button->clickedEvent.Notify(button, released);
  }
  // An item chosen in a menu, as a release on its row chooses it.
  static void Choose(v::GUIMenu *menu, const std::string &title) {
    // The handlers learn which row was chosen from highlightedIndex, so it has to be set before
    // the event is raised. A title that is not in the menu gives a negative index and stops here.
    // The menu need not be open.
    menu->highlightedIndex = menu->IndexOfItemWithTitle(title);
    ASSERT_GE(menu->highlightedIndex, 0) << title;
    menu->itemChosenEvent.Notify(menu);
  }
  bool IsOpen(const v::GUIView *menu) const {
    const std::vector<v::GUIView *> &popups = gui->GetPopups();
    return std::find(popups.begin(), popups.end(), menu) != popups.end();
  }

  v::GUIMenu *passMenu = nullptr; // one reference, released by TearDown
  std::unique_ptr<qvtest::FakeDisplay> display;
  // Borrowed from display, and null until SetUp has come this far.
  v::GUI *gui = nullptr;
};

TEST_F(DialbayMenus, EachPreviewSitsOverItsHandleAndShowsItsImage) {
  struct Case {
    v::GUIPanelList *list;
    QVPreviewView *preview;
  };
  for (const Case &c : {Case{panel->mProjectList, panel->mProjectPreview},
                        Case{panel->mPassList, panel->mPassPreview}}) {
    // The preview page is the first panel in both lists. Its two children are the preview and,
    // after it, the handle that resizes it.
    const v::GUIView *page = c.list->GetPanelContent(0);
    ASSERT_EQ(page->children.size(), 2u);
    EXPECT_EQ(page->children[0], c.preview);
    const auto *handle = dynamic_cast<const QVPreviewResizeView *>(page->children[1]);
    ASSERT_NE(handle, nullptr);
    // The link from the handle to its preview matters most here: a handle with another target
    // would resize the wrong view.
    EXPECT_EQ(handle->target, c.preview);
    // In a frame, z is the width and w the height, so this is a handle 10 high.
    EXPECT_FLOAT_EQ(handle->frame.w, 10.0f);
    EXPECT_EQ(handle->backgroundColor, glm::vec4(0.21f, 0.21f, 0.21f, 1.0f));
    EXPECT_EQ(c.preview->scaleMode, v::SCALE_FIT);
    EXPECT_FLOAT_EQ(c.preview->frame.w, 140.0f);
    EXPECT_FLOAT_EQ(c.preview->frame.z, handle->frame.z) << "as wide as the panel";
  }
  // Both are held as plain preview views; the dynamic types tell the project's preview from the
  // one for the selected pass.
  EXPECT_NE(dynamic_cast<QVPreviewViewMaster *>(panel->mProjectPreview), nullptr);
  EXPECT_NE(dynamic_cast<QVPreviewViewRenderPass *>(panel->mPassPreview), nullptr);
}

// Stored heights outside the handle's range are clamped; a missing or
// unreadable one gives the default. Heights go back in units of interface
// scale 1.
TEST_F(DialbayMenus, PreviewHeightsComeFromTheirPreferencesAndGoBackUnscaled) {
  v::Config &config = app->GetConfig();
  struct Case {
    const char *stored; // none: the key is removed
    float height;
  };
  // The range is 50 to 500: "600" becomes 500, "20" becomes 50 and "260" stays. The rest fall back
  // to 140. "nan" has its own case because common number parsers accept it, and a clamp made of
  // comparisons can let it through.
  for (const Case &c :
       {Case{"600", 500}, Case{"20", 50}, Case{"260", 260}, Case{nullptr, 140},
        Case{"tall", 140}, Case{"", 140}, Case{"nan", 140}}) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "none");
    for (const std::string &key : {v::Pref::GeneralUiDialbaypanelProjectPreviewHeight,
                                   v::Pref::GeneralUiDialbaypanelPassPreviewHeight}) {
      if (c.stored == nullptr)
        config.Remove(key);
      else
        config.SetString(key, c.stored);
    }
    // The fixture's panel was built before the keys changed, so a new one is made for each case to
    // read them.
    Held<QVDialbayPanelView> other(new QVDialbayPanelView);
    EXPECT_FLOAT_EQ(other->mProjectPreview->frame.w, c.height);
    EXPECT_FLOAT_EQ(other->mPassPreview->frame.w, c.height);
  }

  // Set at scale 1. Scale 2 then shows it as 600, which may exceed 500 because the limit applies
  // to the unscaled height, and storing divides again: 600 / 2 = 300.
  panel->mProjectPreview->SetHeight(300);
  gui->SetScale(2.0f);
  EXPECT_FLOAT_EQ(panel->mProjectPreview->frame.w, 600.0f);
  panel->StorePreviewHeights();
  // The last case above left "nan" under both keys, so these values show that both were written.
  // The pass preview was never resized and goes back as its default of 140.
  EXPECT_DOUBLE_EQ(config.GetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, 0), 300);
  EXPECT_DOUBLE_EQ(config.GetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, 0), 140);
}

TEST_F(DialbayMenus, HeadersCarryTheirButtons) {
  struct Case {
    v::GUIPanelList *list;
    std::size_t index;
    std::string scope;
  };
  // The button names end in the scope, so one spelling works for all three parameter lists and a
  // button can still be told apart by its name alone.
  for (const Case &c : {Case{panel->mProjectList, D::PROJECT_PARAMETERS, "document"},
                        Case{panel->mPassList, D::PASS_PARAMETERS, "pass"},
                        Case{panel->mShaderStageList, D::STAGE_PARAMETERS, "shaderstage"}}) {
    SCOPED_TRACE(c.scope);
    v::GUIButton *expand = Button(c.list, c.index, "param_expand_all_" + c.scope);
    v::GUIButton *collapse = Button(c.list, c.index, "param_collapse_all_" + c.scope);
    v::GUIButton *add = Button(c.list, c.index, "param_add_" + c.scope);
    ASSERT_NE(expand, nullptr);
    ASSERT_NE(collapse, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(expand->label->text, "\xE2\x96\xBC");
    EXPECT_EQ(collapse->label->text, "\xE2\x96\xB2");
    EXPECT_EQ(add->label->text, "+");
    EXPECT_EQ(expand->label->textSize, 8);
    EXPECT_EQ(add->label->textSize, 15);
    // The two narrow buttons together are as wide as the "+": 2 * 12.5 = 25.
    EXPECT_FLOAT_EQ(expand->frame.z, 12.5f);
    EXPECT_FLOAT_EQ(add->frame.z, 25.0f);
    EXPECT_EQ(add->sizeMode.v, v::GUISizeMode::FILL) << "as high as the header";
    EXPECT_FALSE(expand->GetFlag(v::GUIViewFlag::TracksHover));
    EXPECT_EQ(add->offBackgroundColor, glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    // The group ends the header: its buttons lie right of the title.
    EXPECT_GT(expand->ConvertPointToRoot({expand->frame.x, 0}).x,
              c.list->GetPanelHeader(c.index)->titleLabel->frame.x);
  }
  v::GUIButton *passAdd = Button(panel->mPassList, D::PASS_PASSES, "pass_add");
  ASSERT_NE(passAdd, nullptr);
  // This header has a single button, placed directly in it, whereas the parameter headers have
  // three.
  EXPECT_EQ(passAdd->parent, panel->mPassList->GetPanelHeader(D::PASS_PASSES));
  EXPECT_FLOAT_EQ(passAdd->frame.z, 25.0f);
}

// Every kind but the four without a parameter class is offered once, by
// its project-file name.
TEST_F(DialbayMenus, TheMenusOfferEveryParameterKindByItsFileName) {
  // Collects the names from the eight submenus. Rows that open a further submenu stand for no kind
  // and are left out.
  std::vector<std::string> names;
  for (v::GUIMenu *menu : {panel->mBuiltInMenu, panel->mTransformMenu, panel->mFrameMenu,
                           panel->mAudioMenu, panel->mInputMenu, panel->mConstantMenu,
                           panel->mIntegerMenu, panel->mFloatMenu})
    for (std::int32_t i = 0; i < menu->GetItemCount(); ++i)
      if (!menu->items[static_cast<std::size_t>(i)].hasSubmenu)
        names.push_back(menu->GetItemName(i));
  std::vector<std::string> expected;
  // Kinds 0 to 40 are 41 numbers; without the four exceptions, 37 names are expected. A kind added
  // beyond 40 needs this bound raised.
  for (int kind = 0; kind <= 40; ++kind)
    if (kind != 6 && kind != 7 && kind != 8 && kind != 38)
      expected.push_back(ParameterKindToString(static_cast<QVParameterKind::Type>(kind)));
  // Sorting makes the comparison independent of how the kinds are spread over the menus, while a
  // kind offered twice or left out still makes the vectors differ.
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // A row has two texts: the title the user reads and the name that identifies the kind. The name
  // is what a choice is turned into a parameter by.
  EXPECT_EQ(panel->mFloatMenu->GetItemName(panel->mFloatMenu->IndexOfItemWithTitle("Float 2")),
            "CONSTANT_FLOAT2");
  EXPECT_FALSE(panel->mAddParameterMenu->IsItemEnabled(0));
  EXPECT_FLOAT_EQ(panel->mAddParameterMenu->frame.z, 140.0f);
  // The kinds are chosen in the submenus, so the menu above them needs no handler of its own.
  EXPECT_EQ(panel->mAddParameterMenu->itemChosenEvent.HandlerCount(), 0u);
}

// The Project "+" disables what needs a pass; the pass and stage "+" bring
// it back. A real click opens the menu: on the release, beside the button.
TEST_F(DialbayMenus, TheProjectsAddMenuLeavesOutWhatNeedsAPass) {
  panel->SetDocument(doc.get());
  const std::int32_t previousPass = panel->mFrameMenu->IndexOfItemWithTitle("Previous Render Pass");
  v::GUIButton *add = Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_add_document");
  ASSERT_NE(add, nullptr);
  // Brings the frames up to date first; the point computed next would otherwise come from an older
  // layout and the press could miss the button.
  gui->LayOutForInput();
  // ConvertPointToRoot takes a point in the coordinates of the view's parent. That is why the
  // button's own x and y are added to half its width and height to reach its centre.
  const glm::vec2 c = add->ConvertPointToRoot(
      {add->frame.x + add->frame.z / 2, add->frame.y + add->frame.w / 2});
  display->Press(c.x, c.y);
  DeliverEvents();
  EXPECT_FALSE(IsOpen(panel->mAddParameterMenu)) << "not on the press";
  display->Release(c.x, c.y);
  DeliverEvents();
  EXPECT_TRUE(IsOpen(panel->mAddParameterMenu));
  // The menu is shared by the three "+" buttons and takes the name of the one that opened it,
  // which tells the lists apart afterwards.
  EXPECT_EQ(panel->mAddParameterMenu->name, "param_add_document");
  EXPECT_FALSE(panel->mFrameMenu->IsItemEnabled(previousPass));
  // The frame menu is restricted by row: "Previous Render Pass" is off while its first row stays
  // available. The transform menu is switched off as a whole, rows included.
  EXPECT_TRUE(panel->mFrameMenu->IsItemEnabled(0));
  EXPECT_FALSE(panel->mTransformMenu->GetFlag(v::GUIViewFlag::Enabled));
  for (const v::GUIView *row : panel->mTransformMenu->itemContainer->children)
    EXPECT_FALSE(row->GetFlag(v::GUIViewFlag::Enabled));
  gui->ClosePopups();

  struct Plus {
    const char *name;
    v::GUIPanelList *list;
    std::size_t index;
  };
  for (const Plus &plus : {Plus{"param_add_pass", panel->mPassList, D::PASS_PARAMETERS},
                           Plus{"param_add_shaderstage", panel->mShaderStageList,
                                D::STAGE_PARAMETERS}}) {
    const char *name = plus.name;
    SCOPED_TRACE(name);
    Release(Button(plus.list, plus.index, name));
    EXPECT_EQ(panel->mAddParameterMenu->name, name);
    EXPECT_TRUE(panel->mFrameMenu->IsItemEnabled(previousPass));
    EXPECT_TRUE(panel->mTransformMenu->GetFlag(v::GUIViewFlag::Enabled));
    gui->ClosePopups();
    // Opens the menu from the project again, so that the entries are disabled when the next round
    // starts. Without this, the stage's turn would pass merely because the pass's turn had enabled
    // them.
    Release(Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_add_document"));
    gui->ClosePopups();
  }
}

// The chosen kind lands in the list whose "+" opened the menu; a name that
// is no kind's makes a Float.
TEST_F(DialbayMenus, AChosenKindLandsInTheListItsPlusBelongsTo) {
  panel->SetDocument(doc.get());
  QVShaderStage *stage = SelectedStage(first);
  const std::size_t stageCount = stage->GetParameters().size();
  Release(Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_add_document"));
  Choose(panel->mFloatMenu, "Float 2");
  // The document had two parameters, so the new one is the third and is found at index 2. Its
  // kind, 30, is the one whose file name is CONSTANT_FLOAT2.
  ASSERT_EQ(doc->GetParameters().size(), 3u);
  EXPECT_EQ(doc->GetParameters()[2]->GetKind(), 30);
  EXPECT_EQ(Listed(panel->mDocumentParameters), doc->GetParameters());
  EXPECT_EQ(Title(panel->mProjectList, D::PROJECT_PARAMETERS), Counted("Parameters", 3));

  Release(Button(panel->mPassList, D::PASS_PARAMETERS, "param_add_pass"));
  // This also needs the transform menu to be usable again after the project's "+" had disabled it,
  // since the entry belongs to a pass.
  Choose(panel->mTransformMenu, "MVP");
  ASSERT_EQ(first->GetParameters().size(), 2u);
  EXPECT_EQ(first->GetParameters()[1]->GetKind(), 24);
  EXPECT_EQ(Listed(panel->mPassParameters), first->GetParameters());

  Release(Button(panel->mShaderStageList, D::STAGE_PARAMETERS, "param_add_shaderstage"));
  // Changes the row's name but not its title, so "Integer" still finds the row while its name
  // matches no kind. The parameter must then be of kind 29, a Float.
  panel->mIntegerMenu->SetItemName(0, "NO_SUCH_KIND");
  Choose(panel->mIntegerMenu, "Integer");
  ASSERT_EQ(stage->GetParameters().size(), stageCount + 1);
  EXPECT_EQ(stage->GetParameters().back()->GetKind(), 29);
  // The other two owners keep their counts from the steps above, so the last choice reached the
  // stage and nothing else.
  EXPECT_EQ(doc->GetParameters().size(), 3u);
  EXPECT_EQ(first->GetParameters().size(), 2u);
}

// Without the owner of the list (no document, no pass) a choice adds
// nothing anywhere; what was made is freed.
TEST_F(DialbayMenus, AChoiceWithoutItsOwnerAddsNothing) {
  // The fixture's document exists but was never given to the panel, so the menu opens with no pass
  // to add to. The counts below are the ones SetUp left.
  Release(Button(panel->mPassList, D::PASS_PARAMETERS, "param_add_pass"));
  Choose(panel->mFloatMenu, "Float");
  EXPECT_EQ(first->GetParameters().size(), 1u);
  EXPECT_EQ(doc->GetParameters().size(), 2u);
  EXPECT_EQ(panel->mPassParameters->GetPanelCount(), 0u);
}

TEST_F(DialbayMenus, ExpandAndCollapseAllSetTheListAndTheParametersFlags) {
  panel->SetDocument(doc.get());
  // An empty list: nothing to do.
  ASSERT_TRUE(second->GetParameters().empty());
  // The second pass is the one without parameters, so its button acts on an empty list; the first
  // pass is selected again for the rest of the test.
  doc->SelectPass(std::size_t{1});
  Release(Button(panel->mPassList, D::PASS_PARAMETERS, "param_collapse_all_pass"));
  EXPECT_EQ(panel->mPassParameters->GetPanelCount(), 0u);
  doc->SelectPass(std::size_t{0});

  Release(Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_collapse_all_document"));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(panel->mDocumentParameters->IsPanelExpanded(i)) << i;
    // The state is kept twice, in the list and in the parameter. Both must change, because the
    // parameter's flag is what a later rebuild goes by.
    EXPECT_FALSE(doc->GetParameters()[i]->uiExpanded) << i;
  }
  EXPECT_TRUE(first->GetParameters()[0]->uiExpanded) << "other lists stay";
  // The next rebuild reads the flags back.
  doc->AddParameter(Float("c"));
  // Adding "c" rebuilt the list: "a" and "b" come back collapsed from their flags, while "c" is
  // new and starts expanded.
  EXPECT_FALSE(panel->mDocumentParameters->IsPanelExpanded(0));
  EXPECT_FALSE(panel->mDocumentParameters->IsPanelExpanded(1));
  EXPECT_TRUE(panel->mDocumentParameters->IsPanelExpanded(2));
  Release(Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_expand_all_document"));
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(doc->GetParameters()[i]->uiExpanded) << i;
}

// "+" of the Passes header takes over the shared add-pass menu; the panel
// leaves it when it goes.
TEST_F(DialbayMenus, ThePassPlusTakesOverTheSharedAddPassMenu) {
  panel->SetDocument(doc.get());
  // A foreign handler put on the menu before the panel uses it. Its count must still be 0 at the
  // end, which shows that it was removed and not just joined by another.
  viewtest::EventCount other(passMenu->itemChosenEvent);
  Release(Button(panel->mPassList, D::PASS_PASSES, "pass_add"));
  EXPECT_TRUE(IsOpen(passMenu));
  EXPECT_EQ(passMenu->itemChosenEvent.HandlerCount(), 1u) << "every other handler is gone";
  // The choice appends a pass and selects it. With two passes to begin with, the new one has index
  // 2, and the panel must already be following it.
  Choose(passMenu, "Compute");
  ASSERT_EQ(doc->GetPasses().size(), 3u);
  EXPECT_EQ(doc->GetPasses()[2]->GetType(), QVPass::COMPUTE);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 2u) << "the new pass is the one edited next";
  EXPECT_EQ(panel->mPass.Get(), doc->GetPasses()[2]);
  EXPECT_EQ(Title(panel->mPassList, D::PASS_PASSES), Counted("Passes", 3));
  // A second choice works without pressing "+" again, so the handler stays on the menu after it
  // has run once.
  Choose(passMenu, "Render");
  ASSERT_EQ(doc->GetPasses().size(), 4u);
  EXPECT_EQ(doc->GetPasses()[3]->GetType(), QVPass::RENDER);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 3u);
  EXPECT_EQ(other.count, 0);

  gui->RemoveView(panel.get());
  panel.reset();
  EXPECT_EQ(passMenu->itemChosenEvent.HandlerCount(), 0u);
  // The menu outlives the panel through the fixture's reference. Choosing from it now must find no
  // handler and leave the four passes as they are.
  Choose(passMenu, "Render");
  EXPECT_EQ(doc->GetPasses().size(), 4u);
}

// A menu still open when the panel goes chooses nothing.
TEST_F(DialbayMenus, AMenuOpenWhenThePanelGoesChoosesNothing) {
  panel->SetDocument(doc.get());
  Release(Button(panel->mProjectList, D::PROJECT_PARAMETERS, "param_add_document"));
  ASSERT_TRUE(IsOpen(panel->mAddParameterMenu));
  v::GUIMenu *floats = panel->mFloatMenu;
  // Takes a reference of its own, so the menu can still be used after the panel that made it is
  // gone; it is given back on the last line.
  floats->Retain();
  gui->RemoveView(panel.get());
  panel.reset();
  EXPECT_EQ(floats->itemChosenEvent.HandlerCount(), 0u);
  Choose(floats, "Float 4");
  // The document keeps the two parameters it started with, although the menu was opened for it
  // before the panel was destroyed.
  EXPECT_EQ(doc->GetParameters().size(), 2u);
  gui->ClosePopups();
  floats->Release();
}

// With more parameters than fit, each tab's list scrolled to its end shows
// the last parameter's last row whole at the foot of the panel: the scroll
// range holds the whole list.
TEST_F(DialbayMenus, EachListScrolledToItsEndShowsItsLastRowWhole) {
  QVShaderStage *stage = SelectedStage(first);
  // Five parameters of four components for each owner make all three lists taller than the 700 of
  // the panel, which the scroll checks below depend on.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "v" + std::to_string(i);
    doc->AddParameter(new QVParameter(name, name, 32, T::Float4));
    first->AddParameter(new QVParameter(name, name, 32, T::Float4));
    stage->AddParameter(new QVParameter(name, name, 32, T::Float4));
  }
  doc->SelectPass(first);
  panel->SetDocument(doc.get());
  // The lower edge in root coordinates: the view's top, converted from its parent's coordinates,
  // plus its height. This brings views from different parents to one scale for comparison.
  const auto bottom = [](const v::GUIView &view) {
    return view.ConvertPointToRoot({view.frame.x, view.frame.y}).y + view.frame.w;
  };
  // A page shown for the first time takes its size over the first frames'
  // layout passes, from its panel down.
  const auto frames = [this] {
    for (int i = 0; i < 3; ++i)
      gui->LayoutIfNeeded();
  };
  const struct {
    std::int32_t tab;
    v::GUIPanelList *list;
    QVParameterPanel *parameters;
  } cases[] = {{D::PROJECT_TAB, panel->mProjectList, panel->mDocumentParameters},
               {D::PASS_TAB, panel->mPassList, panel->mPassParameters},
               {D::SHADER_STAGE_TAB, panel->mShaderStageList, panel->mShaderStageParameters}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tab);
    // The tab must be selected before its list is measured, since a page gets its size from being
    // shown.
    panel->SelectTab(c.tab);
    frames();
    // The list is the content of its tab's scroll panel.
    auto *scroll = dynamic_cast<v::GUIScrollPanel *>(c.list->parent->parent);
    ASSERT_NE(scroll, nullptr);
    // If the content fitted, there would be nothing to scroll and the checks at the end would say
    // nothing about the range.
    ASSERT_TRUE(scroll->IsContentTaller());
    // Far more scrolling than the list needs, so the position stops at its limit; the scrollbar's
    // value of 1 confirms that the end was reached.
    scroll->OnScroll(0.0f, 0.0f, 0.0f, -100.0f);
    frames();
    ASSERT_EQ(scroll->verticalScrollbar->value, 1.0f);
    // The last parameter's view ends in its last row, a slider's.
    const v::GUIView *view = c.parameters->GetPanelContent(c.parameters->GetPanelCount() - 1);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->children.empty());
    const v::GUIView &row = *view->children.back();
    // Equality in both directions: a range too short would leave the row cut off below the edge,
    // one too long would leave a gap under it. The second check ties the scroll area's edge to the
    // panel's.
    EXPECT_EQ(bottom(row), bottom(*scroll->containerView));
    EXPECT_EQ(bottom(row), bottom(*panel));
  }
}

// The application keeps the panel on its current document and the tab
// index in the panel.
class DialbayApplication : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    // The application reaches the panel through the root view, so the view has to exist before a
    // document is added.
    app->mRootView = new QVRootView;
  }
  void TearDown() override {
    if (app) {
      app->mRootView->Release();
      // Cleared right after the release, so the base TearDown does not find a pointer to a view
      // that is already given up.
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
  // Removing the current document at index 0 makes the waiting one current, and the panel has to
  // move over without being told separately.
  app->RemoveDocument(0);
  EXPECT_EQ(panel->GetDocument(), two);
  // These are events the panel listens to while a document is attached; none of its handlers may
  // stay on the one it left.
  EXPECT_EQ(one->passAdded.HandlerCount() + one->parameterAdded.HandlerCount() +
                one->selectedPassChanged.HandlerCount(),
            0u);
  EXPECT_EQ(panel->mDocumentParameters->GetPanelCount(), 1u);
  DeliverEvents();

  app->SetSelectedDialbayPanelIndex(1);
  EXPECT_EQ(panel->selectedIndex, 1);
  // The valid tabs are 0 to 2. 3 is the first index past the end and -1 the first below; such
  // values leave the selection where it was.
  for (int outside : {7, -1, 3}) {
    app->SetSelectedDialbayPanelIndex(outside);
    EXPECT_EQ(panel->selectedIndex, 1) << outside;
  }
  // The other direction: a tab chosen in the panel itself has to be what the application reports.
  panel->SelectTab(2);
  EXPECT_EQ(app->GetSelectedDialbayPanelIndex(), 2);
}

} // namespace
