// The render-state inspector: its four pages following the document's
// selected render pass, the values each page writes (and only those), the
// page flags it keeps in the passes, and the Reset button acting on a
// release inside it only.

#include "QVRenderPassRenderStateView.h"

#include "QVRenderPassBlendStateView.h"
#include "QVRenderPassColorMaskView.h"
#include "QVRenderPassCullStateView.h"
#include "QVRenderPassDepthStateView.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITheme.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using viewtest::EventCount;
using viewtest::Held;
using viewtest::Pick;

// A box toggled as a click inside it toggles it.
void Toggle(v::GUICheckbox &box) {
  // The flag flips before the event fires, so a handler that reads isChecked sees the new value.
  box.isChecked = !box.isChecked;
  box.toggledEvent.Notify(&box);
}

// Panel indices follow the order in which the pages are built: 0 culling, 1 depth, 2 blending, 3
// color mask. The click goes straight to the header's event, so this needs no display or layout.
void ClickHeader(v::GUIPanelList &list, std::size_t index) {
  v::GUIPanelHeader *header = list.GetPanelHeader(index);
  header->clickedEvent.Notify(header);
}

// A render state unlike the default in every fixed-function field the
// pages show, and in some they do not.
v::RenderState Unusual() {
  v::RenderState s;
  // Source and destination differ, and colour differs from alpha, so a page that mixes up two of
  // its fields cannot match this state by chance.
  s.blend = {true,
             v::SrcBlendFactor::DST_COLOR,
             v::DstBlendFactor::SRC_COLOR,
             v::SrcBlendFactor::SRC_ALPHA_SATURATE,
             v::DstBlendFactor::ONE_MINUS_DST_ALPHA,
             v::BlendEquation::MAX,
             v::BlendEquation::REVERSE_SUBTRACT};
  s.depthTest = true;
  s.depthFunc = v::CompareFunc::GREATER_EQUAL;
  s.depthWrite = true;
  s.cull = {true, false};
  s.colorWrite = {false, true, false, true};
  // No page has a control for the scissor, polygon offset or stencil test. They are set so that an
  // edit which rebuilds the state from the controls alone starts from something it could lose.
  s.scissor = {true, 1, 2, 3, 4};
  s.polygonOffset = true;
  s.stencilTest = true;
  return s;
}

// The document holds a render pass at index 0, a compute pass at 1 and a render pass at 2, and
// index 0 is the selected one at first. The view starts without a document; each test attaches it
// when its own preparation is done.
class RenderStateView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A skipped or failed base leaves doc and view null. TearDown still runs then, and resetting
    // null pointers does nothing.
    if (HasFatalFailure() || IsSkipped())
      return;
    doc = std::make_unique<QVDocument>();
    first = static_cast<QVRenderPass *>(doc->AddRenderPass());
    doc->AddComputePass();
    third = static_cast<QVRenderPass *>(doc->AddRenderPass());
    view.reset(new QVRenderPassRenderStateView);
  }
  void TearDown() override {
    // The view goes first because it holds handlers on the document and its passes and removes
    // them as it is destroyed, so these must still exist.
    view.reset();
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  QVRenderPassBlendStateView &Blend() { return *view->blendPage; }
  QVRenderPassDepthStateView &Depth() { return *view->depthPage; }
  QVRenderPassCullStateView &Cull() { return *view->cullPage; }
  QVRenderPassColorMaskView &Mask() { return *view->colorMaskPage; }
  // What every page shows, as one render state.
  v::BlendState ShownBlend() {
    // The casts work because each popup lists its items in the order of the enum values, so the
    // selected index is the stored value.
    QVRenderPassBlendStateView &b = Blend();
    return {b.enabled->isChecked,
            static_cast<v::SrcBlendFactor>(b.srcColor->selectedIndex),
            static_cast<v::DstBlendFactor>(b.dstColor->selectedIndex),
            static_cast<v::SrcBlendFactor>(b.srcAlpha->selectedIndex),
            static_cast<v::DstBlendFactor>(b.dstAlpha->selectedIndex),
            static_cast<v::BlendEquation>(b.colorEquation->selectedIndex),
            static_cast<v::BlendEquation>(b.alphaEquation->selectedIndex)};
  }
  void ExpectShows(const v::RenderState &s) {
    EXPECT_EQ(ShownBlend(), s.blend);
    EXPECT_EQ(Depth().enabled->isChecked, s.depthTest);
    EXPECT_EQ(Depth().write->isChecked, s.depthWrite);
    EXPECT_EQ(Depth().comparison->selectedIndex, static_cast<int>(s.depthFunc));
    EXPECT_EQ(Cull().enabled->isChecked, s.cull.enabled);
    // Item 0 is clockwise and item 1 counterclockwise, hence the mapping from the ccw flag.
    EXPECT_EQ(Cull().frontFace->selectedIndex, s.cull.ccw ? 1 : 0);
    EXPECT_EQ(Mask().red->isChecked, s.colorWrite.red);
    EXPECT_EQ(Mask().green->isChecked, s.colorWrite.green);
    EXPECT_EQ(Mask().blue->isChecked, s.colorWrite.blue);
    EXPECT_EQ(Mask().alpha->isChecked, s.colorWrite.alpha);
  }
  // Every handler the inspector may hold on the document and its passes.
  std::size_t Subscriptions() {
    // A sum is enough: it is zero only when none of the three events has a handler, so one
    // forgotten on a pass that is no longer selected still shows.
    return doc->selectedPassChanged.HandlerCount() + first->renderStateChanged.HandlerCount() +
           third->renderStateChanged.HandlerCount();
  }

  std::unique_ptr<QVDocument> doc;
  // Both pointers come from doc and are not released here; they must not be used once doc is
  // reset.
  QVRenderPass *first = nullptr;
  QVRenderPass *third = nullptr;
  Held<QVRenderPassRenderStateView> view;
};

TEST_F(RenderStateView, BuildsFourTintedPagesWithTheStoredValuesAsItems) {
  ASSERT_EQ(view->GetPanelCount(), 4u);
  const char *titles[] = {"Back-face Culling", "Depth Test", "Blending", "Color Mask"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(view->GetPanelHeader(i)->titleLabel->text, titles[i]);
    EXPECT_EQ(view->GetPanelHeader(i)->backgroundColor, v::ColorFromHex("4c394c"));
    // The hover colour is the background made 1.2 times brighter: the red byte 4c is 76, so 76 /
    // 255 * 1.2 is about 0.358.
    EXPECT_FLOAT_EQ(view->GetPanelHeader(i)->hoverColor.r, 76.0f / 255.0f * 1.2f);
    EXPECT_TRUE(view->IsPanelExpanded(i)) << "expanded until a pass says otherwise";
  }
  EXPECT_EQ(view->indentLevel, 1);
  // The source list is one longer than the destination list: its last item, index 8, is
  // SRC_ALPHA_SATURATE, which is offered for sources only.
  EXPECT_EQ(Blend().srcColor->menu->GetItemCount(), 9);
  EXPECT_EQ(Blend().dstAlpha->menu->GetItemCount(), 8);
  EXPECT_EQ(Blend().alphaEquation->menu->GetItemCount(), 5);
  EXPECT_EQ(Depth().comparison->menu->GetItemCount(), 8);
  // Ids 2 and 3 name different colours as source and destination.
  Blend().srcColor->SetSelectedIndex(2);
  Blend().dstColor->SetSelectedIndex(2);
  EXPECT_EQ(Blend().srcColor->GetSelectedTitle(), "DST_COLOR");
  EXPECT_EQ(Blend().dstColor->GetSelectedTitle(), "SRC_COLOR");
  Depth().comparison->SetSelectedIndex(5);
  EXPECT_EQ(Depth().comparison->GetSelectedTitle(), "GREATER_EQUAL");
  // Without a pass the controls start empty.
  EXPECT_FALSE(Mask().red->isChecked);
  // -1 means that no item is selected, which differs from item 0, clockwise.
  EXPECT_EQ(Cull().frontFace->selectedIndex, -1);
}

// Every page follows the selected render pass and shows its state after
// any change, whoever made it.
TEST_F(RenderStateView, EveryPageShowsTheSelectedRenderPassAndFollowsItsChanges) {
  view->SetDocument(doc.get());
  ExpectShows(first->GetRenderState());
  // The state is set on the pass itself and not through a page, so the controls can only learn of
  // it from the pass's change event.
  first->SetRenderState(Unusual());
  ExpectShows(Unusual());

  // A compute pass: the pages keep what they showed and edits do nothing.
  doc->SelectPass(std::size_t{1});
  EXPECT_EQ(view->GetRenderPass(), nullptr);
  ExpectShows(Unusual());
  // The controls themselves may change here, but no pass may. Red is stored as false and the
  // toggle ticks the box, so a write to the pass shown before would turn the stored value true.
  Toggle(*Mask().red);
  Pick(*Blend().srcColor, 0);
  EXPECT_EQ(first->GetRenderState().colorWrite.red, false);
  EXPECT_EQ(first->GetRenderState().blend.srcColor, v::SrcBlendFactor::DST_COLOR);
  EXPECT_EQ(third->GetRenderState().blend.srcColor, v::SrcBlendFactor::SRC_ALPHA);

  // Another render pass: its own state; the first no longer reaches it.
  doc->SelectPass(std::size_t{2});
  ExpectShows(third->GetRenderState());
  // The first pass is changed while the third is shown. Selecting the first again below must read
  // its state afresh, not bring back the values last seen.
  first->SetRenderState(v::RenderState{});
  ExpectShows(third->GetRenderState());
  doc->SelectPass(std::size_t{0});
  ExpectShows(first->GetRenderState());

  view->SetDocument(nullptr);
  EXPECT_EQ(Subscriptions(), 0u);
  // Attached again so that the view has handlers to give up when it is destroyed; without this the
  // last check would hold trivially.
  view->SetDocument(doc.get());
  EXPECT_GT(Subscriptions(), 0u);
  view.reset();
  EXPECT_EQ(Subscriptions(), 0u) << "gone, it leaves nothing behind";
}

TEST_F(RenderStateView, PickingTheStoredValueFiresNothingAnotherFiresOnce) {
  view->SetDocument(doc.get());
  EventCount changes(first->renderStateChanged);
  // The index picked is the one already stored, so the pass has nothing to change and must stay
  // silent.
  Pick(*Blend().srcColor, static_cast<int>(first->GetRenderState().blend.srcColor));
  Pick(*Depth().comparison, static_cast<int>(first->GetRenderState().depthFunc));
  EXPECT_EQ(changes.count, 0);

  Pick(*Blend().dstAlpha, 1);
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(first->GetRenderState().blend.dstAlpha, v::DstBlendFactor::ONE);
  ExpectShows(first->GetRenderState());

  // Each control writes its own field.
  struct Case {
    // One edit through a control and the check that the pass stored it; name labels the failure
    // trace.
    const char *name;
    std::function<void()> edit;
    std::function<bool()> stored;
  };
  // The cases run in order on the same pass and build on each other. Clockwise has to come before
  // counterclockwise: the pass starts counterclockwise, and picking the value already stored would
  // raise no event and fail the count below. The blue case also checks red, so that one box does
  // not write the whole mask.
  const std::vector<Case> cases = {
      {"src RGB", [&] { Pick(*Blend().srcColor, 8); },
       [&] { return first->GetRenderState().blend.srcColor == v::SrcBlendFactor::SRC_ALPHA_SATURATE; }},
      {"dst RGB", [&] { Pick(*Blend().dstColor, 2); },
       [&] { return first->GetRenderState().blend.dstColor == v::DstBlendFactor::SRC_COLOR; }},
      {"src A", [&] { Pick(*Blend().srcAlpha, 3); },
       [&] { return first->GetRenderState().blend.srcAlpha == v::SrcBlendFactor::ONE_MINUS_DST_COLOR; }},
      {"eqn RGB", [&] { Pick(*Blend().colorEquation, 3); },
       [&] { return first->GetRenderState().blend.colorEquation == v::BlendEquation::MIN; }},
      {"eqn A", [&] { Pick(*Blend().alphaEquation, 1); },
       [&] { return first->GetRenderState().blend.alphaEquation == v::BlendEquation::SUBTRACT; }},
      {"blue", [&] { Toggle(*Mask().blue); },
       [&] { return !first->GetRenderState().colorWrite.blue && first->GetRenderState().colorWrite.red; }},
      {"clockwise", [&] { Pick(*Cull().frontFace, 0); },
       [&] { return !first->GetRenderState().cull.ccw; }},
      {"counterclockwise", [&] { Pick(*Cull().frontFace, 1); },
       [&] { return first->GetRenderState().cull.ccw; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on through the whole test, so each case compares with its own starting
    // count and must add exactly one.
    const int before = changes.count;
    c.edit();
    EXPECT_TRUE(c.stored());
    EXPECT_EQ(changes.count, before + 1);
    ExpectShows(first->GetRenderState());
  }
}

TEST_F(RenderStateView, UntickingBlendingKeepsTheFactorsAndEquations) {
  view->SetDocument(doc.get());
  first->SetRenderState(Unusual());
  // Blending is on in this state, so the toggle turns it off. The other six fields must survive,
  // for example DST_COLOR as the source factor and MAX as the colour equation.
  Toggle(*Blend().enabled);
  v::BlendState expected = Unusual().blend;
  expected.enabled = false;
  EXPECT_EQ(first->GetRenderState().blend, expected);
}

// The depth page hands back the whole state with its three fields changed.
TEST_F(RenderStateView, ADepthEditKeepsEveryOtherField) {
  view->SetDocument(doc.get());
  first->SetRenderState(Unusual());
  // Three edits in a row: each has to start from the state the one before it left, or an earlier
  // change would be lost. Item 7 of the comparison list is NOT_EQUAL.
  Toggle(*Depth().write);
  Pick(*Depth().comparison, 7);
  Toggle(*Depth().enabled);
  v::RenderState expected = Unusual();
  expected.depthWrite = false;
  expected.depthFunc = v::CompareFunc::NOT_EQUAL;
  expected.depthTest = false;
  EXPECT_TRUE(first->GetRenderState().FixedFunctionEquals(expected));
}

TEST_F(RenderStateView, ResetActsOnAReleaseInsideTheButtonOnly) {
  // The pages of a new pass are collapsed. The flag is set before the document is attached so that
  // the blending page opens; otherwise the button would not be visible and could not be hit.
  first->uiExpanded[QVPass::kExpandedBlend] = 1;
  view->SetDocument(doc.get());
  first->SetRenderState(Unusual());
  qvtest::FakeDisplay display(600, 800);
  v::GUI *gui = display.GetGUI();
  // The view covers 300 by 700 of the 600 by 800 display, which leaves room for a release at (550,
  // 750) that is outside the button and the view.
  view->SetFrame({0, 0, 300, 700});
  gui->AddView(view.get());
  // The button's frame is read next, so the layout has to be up to date first.
  gui->LayoutIfNeeded();
  const v::GUIButton &button = *Blend().reset;
  // A frame is x, y, width and height, so z / 2 and w / 2 lead from its corner to its centre.
  const glm::vec2 centre = button.ConvertPointToRoot(
      {button.frame.x + button.frame.z / 2, button.frame.y + button.frame.w / 2});
  ASSERT_TRUE(button.IsVisibleInTree());

  display.Press(centre.x, centre.y);
  // Events are delivered after the press alone, so the check that follows sees the effect of the
  // press without the release.
  DeliverEvents();
  EXPECT_EQ(first->GetRenderState().blend, Unusual().blend) << "a press does nothing";
  display.Release(550, 750);
  DeliverEvents();
  EXPECT_EQ(first->GetRenderState().blend, Unusual().blend) << "released outside";

  display.Press(centre.x, centre.y);
  display.Release(centre.x, centre.y);
  DeliverEvents();
  EXPECT_EQ(first->GetRenderState().blend, v::BlendState{});
  EXPECT_EQ(first->GetRenderState().colorWrite, Unusual().colorWrite) << "blending only";
  // The display is local to this test while the view belongs to the fixture, so the view is taken
  // out before the display is destroyed.
  gui->RemoveView(view.get());
}

// Each pass remembers which pages are open; a header click stores it at
// once, a compute pass leaves the pages as they were.
TEST_F(RenderStateView, PageFlagsLiveInEachRenderPass) {
  first->uiExpanded[QVPass::kExpandedBlend] = 1;
  first->uiExpanded[QVPass::kExpandedColorMask] = 1;
  view->SetDocument(doc.get());
  // In panel order: culling and depth closed, blending and color mask open, as the two flags set
  // above say.
  const std::vector<bool> firstPages = {false, false, true, true};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(view->IsPanelExpanded(i), firstPages[i]) << i;

  ClickHeader(*view, 0);
  EXPECT_EQ(first->uiExpanded[QVPass::kExpandedCull], 1);
  ClickHeader(*view, 3);
  EXPECT_EQ(first->uiExpanded[QVPass::kExpandedColorMask], 0);

  doc->SelectPass(std::size_t{2}); // a new pass: all collapsed
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_FALSE(view->IsPanelExpanded(i)) << i;
  ClickHeader(*view, 1);
  EXPECT_EQ(third->uiExpanded[QVPass::kExpandedDepth], 1);
  // Both passes are checked: the click must reach the selected pass and leave the one shown before
  // alone.
  EXPECT_EQ(first->uiExpanded[QVPass::kExpandedDepth], 0);

  doc->SelectPass(std::size_t{1});
  EXPECT_TRUE(view->IsPanelExpanded(1)) << "a compute pass changes nothing";
  ClickHeader(*view, 2);
  // The two passes hold different flags here, 1 and 0, so a click stored in either of them would
  // flip a value and be noticed.
  EXPECT_EQ(first->uiExpanded[QVPass::kExpandedBlend], 1) << "and stores nothing";
  EXPECT_EQ(third->uiExpanded[QVPass::kExpandedBlend], 0);

  doc->SelectPass(std::size_t{0});
  // The first pass's own two clicks opened culling and closed color mask. The depth click belonged
  // to the third pass and does not show here.
  const std::vector<bool> again = {true, false, true, false};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(view->IsPanelExpanded(i), again[i]) << i;
}

} // namespace
