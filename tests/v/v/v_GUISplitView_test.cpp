// The split view: the ratio as pane weights, collapsing and restoring panes,
// dragging and double-clicking the splitter, the splitter's thickness at
// other scales, and where pointer input over the splitter goes.

#include "v/v_GUISplitView.h"

#include "v/v_FactoryBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUISplitView;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// Views are reference counted, so a test gives up its hold with Release instead of delete. The
// smart pointer calls this on reset and on destruction.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
template <class T> using Ptr = std::unique_ptr<T, ViewDeleter>;

// A split view laid out at the frame; with `parentOffset` it sits inside a
// parent that sits that far from the root's origin.
class SplitView : public ::testing::Test {
protected:
  // The parent offset becomes the root's own frame position. Release follows AddView because the
  // root then holds the split view, which leaves `split` as a plain pointer. A second Build
  // replaces the root, so pointers taken from the earlier tree must not be used after it.
  void Build(const glm::vec4 &frame, const glm::vec2 &parentOffset = {0, 0}) {
    root.reset(new GUIView({parentOffset.x, parentOffset.y, 2000, 2000}, {0, 0, 0, 0}));
    split = new GUISplitView;
    split->SetFrame(frame);
    root->AddView(split);
    split->Release();
    // Tests read the pane and splitter frames straight after Build, and those frames come from a
    // layout.
    split->LayoutIfNeeded();
  }

  // The tests use phase 1 for a press, 2 for a move, 3 for a release and 4 for a cancel.
  v::Pointer At(float x, float y, int phase, int clickCount = 1) const {
    v::Pointer p;
    p.x = x;
    p.y = y;
    p.phase = phase;
    p.clickCount = clickCount;
    return p;
  }
  // Root coordinates of the splitter's centre.
  glm::vec2 SplitterCentre() {
    // A ratio that was just set moves the splitter at the next layout, so without this the centre
    // could be the old one.
    split->LayoutIfNeeded();
    const glm::vec4 &s = split->splitter->frame;
    // The splitter's frame is in the split view's space, while ConvertPointToRoot takes a point in
    // the parent's space, hence the two conversions. For a split view at 10, 20 under a root at
    // 100, 50, a centre of 204.5, 50 becomes 214.5, 70 and then 314.5, 120.
    return split->ConvertPointToRoot(
        split->ConvertPointToParent({s.x + s.z * 0.5f, s.y + s.w * 0.5f}));
  }
  // This calls the split view directly, without a hit test from the root, so the coordinates must
  // already be the root's.
  void Send(std::vector<v::Pointer> pointers) { split->OnPointers(pointers); }
  // The first click is sent in full, so on the splitter its press may start a drag that its
  // release has to end. The second press carries the click count of 2.
  void DoubleClick(const glm::vec2 &p) {
    Send({At(p.x, p.y, 1)});
    Send({At(p.x, p.y, 3)});
    Send({At(p.x, p.y, 1, 2)});
    Send({At(p.x, p.y, 3, 2)});
  }
  bool FirstShown() const { return split->firstPane->GetFlag(Flag::Visible); }
  bool SecondShown() const { return split->secondPane->GetFlag(Flag::Visible); }

  Ptr<GUIView> root;
  GUISplitView *split = nullptr; // owned by root
};

TEST_F(SplitView, StartsSideBySideAtTheMiddleWithThePanesAroundTheSplitter) {
  Build({0, 0, 309, 100});
  // An assertion that stops the test, because the next lines index the children.
  ASSERT_EQ(split->children.size(), 3u);
  EXPECT_EQ(split->children[0], split->firstPane);
  EXPECT_EQ(split->children[1], split->splitter);
  EXPECT_EQ(split->children[2], split->secondPane);
  EXPECT_FLOAT_EQ(split->ratio, 0.5f);
  EXPECT_TRUE(split->GetFlag(Flag::AcceptsPointer));
  EXPECT_TRUE(split->splitter->GetFlag(Flag::TracksHover));
  // The splitter takes 9 of the 309, and half of the remaining 300 gives 150 to either pane. The
  // second pane therefore starts at 150 + 9 = 159.
  EXPECT_EQ(split->firstPane->frame, glm::vec4(0, 0, 150, 100));
  EXPECT_EQ(split->splitter->frame, glm::vec4(150, 0, 9, 100));
  EXPECT_EQ(split->secondPane->frame, glm::vec4(159, 0, 150, 100));
}

TEST_F(SplitView, ContentFillsItsPane) {
  Build({0, 0, 309, 100});
  auto *content = new GUIView;
  split->secondPane->AddView(content);
  content->Release();
  split->LayoutIfNeeded();
  // The frame is relative to the pane, so it starts at 0 although the pane itself starts at 159.
  EXPECT_EQ(content->frame, glm::vec4(0, 0, 150, 100));
}

// `set` goes into SetSplitPosition and `ratio` is what remains after clamping to 0..1. The weights
// are percentages of the shared room.
struct PositionCase {
  float set;
  float ratio;
  float firstWeight, secondWeight;
  bool firstShown, secondShown;
};

TEST_F(SplitView, SplitPositionBecomesPaneWeightsOrHidesAPane) {
  const PositionCase cases[] = {
      {0.25f, 0.25f, 25, 75, true, true},
      {0.8f, 0.8f, 80, 20, true, true},
      // The edges hide a pane and keep the weights of the split before.
      {1.7f, 1.0f, 50, 50, true, false},
      {1.0f, 1.0f, 50, 50, true, false},
      {0.0f, 0.0f, 50, 50, false, true},
      {-3.0f, 0.0f, 50, 50, false, true},
  };
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(c.set);
    // A fresh split view for each case: the 50 and 50 expected at the edges are the starting
    // weights. A reused view would still carry 80 and 20 from the case before.
    Build({0, 0, 309, 100});
    split->SetSplitPosition(c.set);
    EXPECT_FLOAT_EQ(split->ratio, c.ratio);
    EXPECT_FLOAT_EQ(split->firstPane->sizeMode.hw, c.firstWeight);
    // Both axes carry the same weight, so the share does not depend on whether the panes lie side
    // by side or stacked.
    EXPECT_FLOAT_EQ(split->firstPane->sizeMode.vw, c.firstWeight);
    EXPECT_FLOAT_EQ(split->secondPane->sizeMode.hw, c.secondWeight);
    EXPECT_FLOAT_EQ(split->secondPane->sizeMode.vw, c.secondWeight);
    EXPECT_EQ(FirstShown(), c.firstShown);
    EXPECT_EQ(SecondShown(), c.secondShown);
  }
}

TEST_F(SplitView, TheWeightsShareTheRoomBesideTheSplitter) {
  Build({0, 0, 409, 100});
  split->SetSplitPosition(0.25f);
  split->LayoutIfNeeded();
  // 409 less the 9 of the splitter leaves 400, shared 25 to 75.
  EXPECT_FLOAT_EQ(split->firstPane->frame.z, 100.0f);
  EXPECT_FLOAT_EQ(split->secondPane->frame.z, 300.0f);
  // Collapsed, the second pane takes everything but the splitter...
  split->SetSplitPosition(0.0f);
  split->LayoutIfNeeded();
  // The hidden pane's weight no longer counts, so the remaining weight of 75 takes the whole 400.
  EXPECT_FLOAT_EQ(split->secondPane->frame.z, 400.0f);
  // ...and shown again it comes back with its old share.
  split->SetSplitPosition(0.25f);
  split->LayoutIfNeeded();
  EXPECT_FLOAT_EQ(split->firstPane->frame.z, 100.0f);
}

TEST_F(SplitView, TheCurrentRatioAgainChangesNothing) {
  Build({0, 0, 309, 100});
  split->SetSplitPosition(0.3f);
  // Hiding the pane directly leaves a mark: if the same ratio were applied again, the pane would
  // be shown.
  split->firstPane->SetVisible(false);
  split->SetSplitPosition(0.3f);
  EXPECT_FALSE(FirstShown()) << "an unchanged ratio does not touch the panes";
}

TEST_F(SplitView, ADoubleClickCollapsesTheNearerPaneAndASecondRestoresTheRatio) {
  Build({0, 0, 309, 100});
  split->SetSplitPosition(0.3f);
  DoubleClick(SplitterCentre());
  EXPECT_FLOAT_EQ(split->ratio, 0.0f);
  EXPECT_FALSE(FirstShown());
  EXPECT_FALSE(split->dragging);
  // The collapse moved the splitter to the edge, so its centre has to be looked up again.
  DoubleClick(SplitterCentre());
  EXPECT_FLOAT_EQ(split->ratio, 0.3f);
  EXPECT_TRUE(FirstShown());
  EXPECT_TRUE(SecondShown());

  split->SetSplitPosition(0.5f);
  // Exactly half way is a tie, and it collapses the second pane.
  DoubleClick(SplitterCentre());
  EXPECT_FLOAT_EQ(split->ratio, 1.0f);
  EXPECT_FALSE(SecondShown());
}

TEST_F(SplitView, APaneCollapsedOtherwiseComesBackHalfWay) {
  Build({0, 0, 309, 100});
  // This collapse comes from SetSplitPosition, not from a double click on a split at some other
  // ratio.
  split->SetSplitPosition(1.0f);
  DoubleClick(SplitterCentre());
  EXPECT_FLOAT_EQ(split->ratio, 0.5f);
  EXPECT_TRUE(SecondShown());
}

TEST_F(SplitView, DoubleClicksOffTheSplitterOrOnAHiddenSplitterDoNothing) {
  Build({0, 0, 309, 100});
  split->SetSplitPosition(0.3f);
  // At 0.3 the first pane is 90 wide, so 40 lies well inside it.
  DoubleClick({40, 50});
  EXPECT_FLOAT_EQ(split->ratio, 0.3f);
  // Taken while the splitter is still shown, so the double click lands where it was.
  const glm::vec2 c = SplitterCentre();
  split->splitter->SetVisible(false);
  DoubleClick(c);
  EXPECT_FLOAT_EQ(split->ratio, 0.3f);
}

TEST_F(SplitView, DraggingTheSplitterFollowsThePointerAndTheEdgesCollapse) {
  // Inside a parent away from the root's origin: the pointer arrives in root
  // coordinates.
  Build({10, 20, 409, 100}, {100, 50});
  const glm::vec2 c = SplitterCentre();
  Send({At(c.x, c.y, 1)});
  EXPECT_TRUE(split->dragging);
  // The splitter's centre 100 units into the 400 shared: a quarter.
  const float left = 100 + 10;
  // The pointer marks the splitter's centre, so half its thickness comes off: 214.5 - 110 - 4.5 =
  // 100, and 100 / 400 = 0.25.
  Send({At(left + 4.5f + 100, c.y, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.25f);
  // Left of the split view the result is negative and clamps to 0, which hides the first pane but
  // keeps the drag going, so the next move can bring it back.
  Send({At(left - 50, c.y, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.0f);
  EXPECT_FALSE(FirstShown());
  Send({At(left + 4.5f + 200, c.y, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.5f);
  EXPECT_TRUE(FirstShown());
  Send({At(left + 4.5f + 200, c.y, 3)});
  EXPECT_FALSE(split->dragging);
  Send({At(left + 4.5f + 300, c.y, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.5f) << "no drag after the release";
}

TEST_F(SplitView, AStackedDragUsesTheHeight) {
  Build({0, 0, 100, 209});
  split->SetVertical(1);
  const glm::vec2 c = SplitterCentre();
  EXPECT_FLOAT_EQ(c.y, 104.5f);
  Send({At(c.x, c.y, 1)});
  // The shared height is 209 - 9 = 200, and 150 / 200 = 0.75.
  Send({At(c.x, 4.5f + 150, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.75f);
}

TEST_F(SplitView, APressOffTheSplitterStartsNoDragAndACancelEndsOne) {
  Build({0, 0, 309, 100});
  Send({At(20, 50, 1)});
  Send({At(60, 50, 2)});
  EXPECT_FALSE(split->dragging);
  EXPECT_FLOAT_EQ(split->ratio, 0.5f);

  const glm::vec2 c = SplitterCentre();
  Send({At(c.x, c.y, 1)});
  ASSERT_TRUE(split->dragging);
  Send({At(c.x, c.y, 4)});
  EXPECT_FALSE(split->dragging);
  // If the drag were still running, this move would set (60 - 4.5) / 300 = 0.185.
  Send({At(60, 50, 2)});
  EXPECT_FLOAT_EQ(split->ratio, 0.5f);
}

TEST_F(SplitView, TheSplitterThicknessFollowsTheScale) {
  Build({0, 0, 300, 300});
  root->SetScale(2.0f);
  // No layout is requested between the scale change and this check; the thickness is 9 * 2.
  EXPECT_FLOAT_EQ(split->splitter->frame.z, 18.0f);
  split->SetVertical(1);
  split->LayoutIfNeeded();
  EXPECT_FLOAT_EQ(split->splitter->frame.w, 18.0f);
  EXPECT_FLOAT_EQ(split->splitter->frame.z, split->frame.z) << "stacked, it spans the width";
  split->SetVertical(0);
  split->LayoutIfNeeded();
  EXPECT_FLOAT_EQ(split->splitter->frame.z, 18.0f);
  EXPECT_FLOAT_EQ(split->splitter->frame.w, split->frame.w);
}

TEST_F(SplitView, TheSplitViewTakesHitsOnItsSplitter) {
  Build({0, 0, 309, 100});
  auto *content = new GUIView;
  split->firstPane->AddView(content);
  content->Release();
  split->LayoutIfNeeded();
  // The splitter covers 150 to 159, yet the hit is the split view itself, which is how its
  // OnPointers gets the input.
  EXPECT_EQ(root->HitTest({154, 50}, Flag::Any), split);
  EXPECT_EQ(root->HitTest({154, 50}, Flag::AcceptsPointer), split);
  EXPECT_EQ(root->HitTest({40, 50}, Flag::Any), content);
  // Without the flag asked for, the split view is no hit anywhere.
  EXPECT_EQ(root->HitTest({154, 50}, Flag::AcceptsKeys), nullptr);
  // A hidden splitter leaves the room to the panes and their content.
  EXPECT_EQ(root->HitTest({152, 50}, Flag::Any), split);
  // Without the splitter the panes share the full 309, so the first one reaches to 154.5 and 152
  // now falls on its content.
  split->splitter->SetVisible(false);
  // Two frames: the panes take the room, then their content follows.
  split->LayoutIfNeeded();
  split->LayoutIfNeeded();
  EXPECT_EQ(root->HitTest({152, 50}, Flag::Any), content);
  split->splitter->SetVisible(true);
  split->SetFlag(Flag::Enabled, false);
  // A disabled split view is passed over together with its children, so the root behind it takes
  // the hit.
  EXPECT_EQ(root->HitTest({154, 50}, Flag::Any), root.get());
}

TEST_F(SplitView, TheFactoryMakesSplitViews) {
  // The created view comes with a reference that the caller has to release, which Ptr does.
  Ptr<GUIView> made(v::FactoryBase<GUIView>::CreateKind("splitview"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<GUISplitView *>(made.get()), nullptr);
  EXPECT_EQ(v::FactoryBase<GUIView>::GetKindName(*made), "splitview");
}

} // namespace
