// The scroll panel: its children, how overflow decides bars, corner, margins,
// clipping and the wheel, how bar values move the content, hit testing, and
// replacing the content.

#include "v/v_GUIScrollPanel.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIScrollbar.h"

#include "v_GUIWidgetTestSupport.h"

#include <cmath>
#include <string>

namespace {

using v::GUIScrollPanel;
using v::GUIView;
using widgettest::Held;
namespace Mode = v::GUIScrollbarMode;
using Flag = v::GUIViewFlag::Type;

class ScrollPanel : public ::testing::Test {
protected:
  ScrollPanel() { NewPanel(); }

  // A 100 x 100 panel, laid out as a window would have it before content
  // arrives (until then its container has the default view size).
  void NewPanel() {
    panel.reset(new GUIScrollPanel());
    panel->SetFrame({0, 0, 100, 100});
    Settle();
  }

  // Content of the given size, owned by the panel's container.
  GUIView *SetContent(float width, float height) {
    auto *content = new GUIView({0, 0, width, height}, {1, 1, 1, 1});
    content->name = "content";
    panel->SetContentView(content);
    content->Release();
    return content;
  }
  // Layout passes until the sizes agree (margins change the container, whose
  // frame change updates the bars once more).
  void Settle() {
    for (int i = 0; i < 3; ++i)
      panel->LayoutIfNeeded();
  }
  const GUIView &Container() const { return *panel->containerView; }
  bool Shown(const GUIView *view) const { return view->GetFlag(Flag::Visible); }

  Held<GUIScrollPanel> panel;
};

TEST_F(ScrollPanel, BuildsItsFourChildrenInDrawingOrder) {
  ASSERT_EQ(panel->children.size(), 4u);
  EXPECT_EQ(panel->children[0], panel->containerView);
  EXPECT_EQ(panel->children[1], panel->verticalScrollbar);
  EXPECT_EQ(panel->children[2], panel->horizontalScrollbar);
  EXPECT_EQ(panel->children[3], panel->cornerView);
  EXPECT_EQ(panel->FindView("container"), panel->containerView);
  EXPECT_EQ(panel->FindView("scrollbarV"), panel->verticalScrollbar);
  EXPECT_EQ(panel->FindView("scrollbarH"), panel->horizontalScrollbar);
  EXPECT_EQ(panel->FindView("corner"), panel->cornerView);
  EXPECT_EQ(panel->contentView, nullptr);

  EXPECT_FALSE(panel->GetFlag(Flag::Focusable));
  EXPECT_FALSE(panel->GetFlag(Flag::AcceptsKeys));
  EXPECT_FALSE(panel->GetFlag(Flag::AcceptsScroll));
  EXPECT_EQ(panel->verticalScrollbar->frame.z, 13.0f);
  EXPECT_EQ(panel->verticalScrollbar->trackInsets, (v::GUIInsets{0, 0, 1, 1}));
  EXPECT_EQ(panel->horizontalScrollbar->frame.w, 13.0f);
  EXPECT_EQ(panel->horizontalScrollbar->trackInsets, (v::GUIInsets{1, 1, 0, 0}));
  EXPECT_EQ(panel->cornerView->backgroundColor, panel->verticalScrollbar->backgroundColor);
  EXPECT_EQ(v::FactoryBase<GUIView>::GetKindName(*panel), "scrollPanel");
}

TEST_F(ScrollPanel, TallContentGetsTheVerticalBarOnlyAndTheWheelMovesIt) {
  GUIView *content = SetContent(80, 300);
  Settle();
  EXPECT_TRUE(Shown(panel->verticalScrollbar));
  EXPECT_FALSE(Shown(panel->horizontalScrollbar));
  EXPECT_FALSE(Shown(panel->cornerView));
  EXPECT_NEAR(panel->verticalScrollbar->proportion, 1.0f / 3, 1e-6);
  EXPECT_EQ(Container().margins, (v::GUIInsets{0, 0, 0, 13}));
  EXPECT_EQ(Container().frame, glm::vec4(0, 0, 87, 100));
  // The bar reaches the bottom: no corner to leave room for.
  EXPECT_EQ(panel->verticalScrollbar->frame, glm::vec4(87, 0, 13, 100));
  EXPECT_TRUE(Container().GetFlag(Flag::ClipChildren));
  EXPECT_TRUE(panel->GetFlag(Flag::AcceptsScroll));
  EXPECT_TRUE(panel->IsContentTaller());
  EXPECT_FALSE(panel->IsContentWider());

  // One step down: a third of the way, roundf(-200 / 3) = -67.
  panel->OnScroll(50, 50, 0, -1);
  EXPECT_NEAR(panel->verticalScrollbar->value, 1.0f / 3, 1e-6);
  EXPECT_EQ(content->frame.y, -67.0f);
  // Far past the end: clamped at the bottom.
  panel->OnScroll(50, 50, 0, -10);
  EXPECT_EQ(panel->verticalScrollbar->value, 1.0f);
  EXPECT_EQ(content->frame.y, -200.0f);
  EXPECT_EQ(content->frame.x, 0.0f);
}

struct FitCase {
  const char *what;
  glm::vec2 content; // -1: no content view
};

TEST_F(ScrollPanel, ContentThatFitsTakesNoBarNoClipAndNoWheel) {
  const FitCase cases[] = {
      {"exactly as large", {100, 100}}, {"smaller", {40, 30}}, {"no content", {-1, -1}}};
  for (const FitCase &c : cases) {
    NewPanel();
    GUIView *content = c.content.x < 0 ? nullptr : SetContent(c.content.x, c.content.y);
    // A value left over from earlier content is reset.
    panel->verticalScrollbar->SetValue(0.6f);
    panel->UpdateScrollbars();
    Settle();
    EXPECT_FALSE(Shown(panel->verticalScrollbar)) << c.what;
    EXPECT_FALSE(Shown(panel->horizontalScrollbar)) << c.what;
    EXPECT_FALSE(Shown(panel->cornerView)) << c.what;
    EXPECT_EQ(panel->verticalScrollbar->value, 0.0f) << c.what;
    EXPECT_EQ(panel->verticalScrollbar->proportion, 0.0f) << c.what;
    EXPECT_EQ(Container().margins, v::GUIInsets{}) << c.what;
    EXPECT_FALSE(Container().GetFlag(Flag::ClipChildren)) << c.what;
    EXPECT_FALSE(panel->GetFlag(Flag::AcceptsScroll)) << c.what;
    if (content) {
      EXPECT_EQ(content->frame.y, 0.0f) << c.what;
    }
    // The wheel changes nothing.
    panel->OnScroll(0, 0, 0, -1);
    EXPECT_EQ(panel->verticalScrollbar->value, 0.0f) << c.what;
  }
}

TEST_F(ScrollPanel, BothOverflowsShowTheCornerAndShortenTheBars) {
  SetContent(300, 400);
  Settle();
  EXPECT_TRUE(Shown(panel->verticalScrollbar));
  EXPECT_TRUE(Shown(panel->horizontalScrollbar));
  EXPECT_TRUE(Shown(panel->cornerView));
  EXPECT_EQ(panel->verticalScrollbar->margins, (v::GUIInsets{0, 13, 0, 0}));
  EXPECT_EQ(panel->horizontalScrollbar->margins, (v::GUIInsets{0, 0, 0, 13}));
  EXPECT_EQ(Container().margins, (v::GUIInsets{0, 13, 0, 13}));
  EXPECT_EQ(Container().frame, glm::vec4(0, 0, 87, 87));
  EXPECT_EQ(panel->verticalScrollbar->frame, glm::vec4(87, 0, 13, 87));
  EXPECT_EQ(panel->horizontalScrollbar->frame, glm::vec4(0, 87, 87, 13));
  EXPECT_EQ(panel->cornerView->frame, glm::vec4(87, 87, 13, 13));
  EXPECT_NEAR(panel->verticalScrollbar->proportion, 87.0f / 400, 1e-6);
  EXPECT_NEAR(panel->horizontalScrollbar->proportion, 87.0f / 300, 1e-6);
}

struct ModeCase {
  const char *what;
  std::int32_t vertical;
  glm::vec2 content;
  bool barShown;
  bool clips;
};

TEST_F(ScrollPanel, ModesDecideVisibilityButNotClippingOrScrolling) {
  const ModeCase cases[] = {
      {"AUTO with overflow", Mode::AUTO, {80, 300}, true, true},
      {"AUTO without", Mode::AUTO, {80, 80}, false, false},
      {"ALWAYS without overflow", Mode::ALWAYS, {80, 80}, true, false},
      {"NEVER with overflow", Mode::NEVER, {80, 300}, false, true},
      {"unknown mode is NEVER", 7, {80, 300}, false, true},
  };
  for (const ModeCase &c : cases) {
    NewPanel();
    panel->SetScrollbarModes(c.vertical, Mode::NEVER);
    GUIView *content = SetContent(c.content.x, c.content.y);
    Settle();
    EXPECT_EQ(Shown(panel->verticalScrollbar), c.barShown) << c.what;
    EXPECT_EQ(Container().margins.right, c.barShown ? 13.0f : 0.0f) << c.what;
    EXPECT_EQ(Container().GetFlag(Flag::ClipChildren), c.clips) << c.what;
    EXPECT_EQ(panel->GetFlag(Flag::AcceptsScroll), c.clips) << c.what;
    if (!c.clips) {
      EXPECT_EQ(panel->verticalScrollbar->proportion, 0.0f) << c.what;
      EXPECT_EQ(panel->verticalScrollbar->value, 0.0f) << c.what;
    }
    // The wheel moves overflowing content whether or not its bar is shown.
    panel->OnScroll(0, 0, 0, -100);
    const float bottom = std::min(0.0f, Container().frame.w - c.content.y);
    EXPECT_EQ(content->frame.y, bottom) << c.what;
  }
}

TEST_F(ScrollPanel, WheelOnWideContentMovesTheHorizontalBar) {
  GUIView *content = SetContent(400, 50);
  Settle();
  ASSERT_FALSE(Shown(panel->verticalScrollbar));
  const float p = panel->horizontalScrollbar->proportion;
  EXPECT_NEAR(p, 0.25f, 1e-6);
  panel->OnScroll(0, 0, 5, -1); // dx plays no part
  EXPECT_NEAR(panel->horizontalScrollbar->value, p, 1e-6);
  EXPECT_EQ(content->frame.x, std::roundf(-300 * p));
  // Positive dy goes back toward the start.
  panel->OnScroll(0, 0, 0, 0.5f);
  EXPECT_NEAR(panel->horizontalScrollbar->value, 0.5f * p, 1e-6);
}

TEST_F(ScrollPanel, DraggingABarMovesTheContent) {
  GUIView *content = SetContent(80, 300);
  Settle();
  v::GUIScrollbar &bar = *panel->verticalScrollbar;
  // Track 100, thumb floor(100 / 3) long: free travel 100 - 100 / 3.
  bar.OnPointerDown(0, 0, 90, 10);
  bar.OnPointerMove(0, 0, 90, 10 + (100 - 100.0f / 3) / 2);
  EXPECT_NEAR(bar.value, 0.5f, 1e-5);
  EXPECT_EQ(content->frame.y, -100.0f);
}

TEST_F(ScrollPanel, ContentResizeUpdatesTheBars) {
  GUIView *content = SetContent(80, 80);
  Settle();
  ASSERT_FALSE(Shown(panel->verticalScrollbar));
  content->SetHeight(500);
  EXPECT_TRUE(Shown(panel->verticalScrollbar));
  EXPECT_TRUE(panel->GetFlag(Flag::AcceptsScroll));
}

TEST_F(ScrollPanel, HitTestFindsNothingOutsideTheFrame) {
  Held<GUIView> root(new GUIView({0, 0, 400, 400}, {0, 0, 0, 0}));
  panel->SetFrame({50, 50, 100, 100});
  root->AddView(panel.get());
  GUIView *content = SetContent(80, 300);
  content->SetFlag(Flag::AcceptsPointer, true);
  Settle();
  panel->OnScroll(0, 0, 0, -1);
  ASSERT_EQ(content->frame.y, -67.0f);
  // The content's top part lies above the panel now: in root space it spans
  // y -17 .. 283, but only 50 .. 150 answers.
  EXPECT_EQ(root->HitTest({60, 40}, Flag::AcceptsPointer), nullptr);
  EXPECT_EQ(root->HitTest({60, 160}, Flag::AcceptsPointer), nullptr);
  EXPECT_EQ(root->HitTest({60, 100}, Flag::AcceptsPointer), content);
  EXPECT_EQ(root->HitTest({150, 150}, Flag::Any), panel->verticalScrollbar);
  root->RemoveView(panel.get());
}

TEST_F(ScrollPanel, SetContentViewReplacesAndUnsubscribes) {
  Held<GUIView> first(new GUIView({0, 0, 80, 300}, {1, 1, 1, 1}));
  const std::size_t before = first->frameChanged.HandlerCount();
  panel->SetContentView(first.get());
  EXPECT_EQ(first->parent, panel->containerView);
  EXPECT_EQ(first->frameChanged.HandlerCount(), before + 1);
  // Proportions are set from the sizes known at once.
  EXPECT_NEAR(panel->verticalScrollbar->proportion, 100.0f / 300, 1e-6);

  Held<GUIView> second(new GUIView({0, 0, 50, 50}, {1, 1, 1, 1}));
  panel->SetContentView(second.get());
  EXPECT_EQ(panel->contentView, second.get());
  EXPECT_EQ(first->parent, nullptr);
  EXPECT_EQ(first->frameChanged.HandlerCount(), before);
  EXPECT_EQ(Container().children.size(), 1u);
  // The old content no longer drives the panel.
  first->SetHeight(900);
  EXPECT_FALSE(panel->GetFlag(Flag::AcceptsScroll));

  // Setting the same content again keeps it alive and in place.
  panel->SetContentView(second.get());
  EXPECT_EQ(second->parent, panel->containerView);
  EXPECT_EQ(Container().children.size(), 1u);

  panel->SetContentView(nullptr);
  EXPECT_EQ(panel->contentView, nullptr);
  EXPECT_TRUE(Container().children.empty());
  EXPECT_EQ(second->frameChanged.HandlerCount(), before);
}

TEST_F(ScrollPanel, DestructionLeavesNoHandlerOnContentHeldElsewhere) {
  Held<GUIView> content(new GUIView({0, 0, 80, 300}, {1, 1, 1, 1}));
  const std::size_t before = content->frameChanged.HandlerCount();
  panel->SetContentView(content.get());
  panel.reset();
  EXPECT_EQ(content->frameChanged.HandlerCount(), before);
  // Still usable: its frame events reach no dead panel.
  content->SetHeight(10);
}

TEST_F(ScrollPanel, ScrollToPointMovesTheLeastDistance) {
  GUIView *content = SetContent(80, 300);
  Settle();
  // Below the view: the point comes to the bottom edge.
  panel->ScrollToPoint({10, 150});
  EXPECT_EQ(content->frame.y, -50.0f);
  // Already in view: nothing changes.
  panel->ScrollToPoint({10, 100});
  EXPECT_EQ(content->frame.y, -50.0f);
  // Above: to the top edge.
  panel->ScrollToPoint({10, 20});
  EXPECT_EQ(content->frame.y, -20.0f);
  // Outside the content: ignored.
  panel->ScrollToPoint({10, 301});
  panel->ScrollToPoint({-1, 200});
  EXPECT_EQ(content->frame.y, -20.0f);
}

TEST_F(ScrollPanel, ScrollbarSizeResizesBarsAndCorner) {
  panel->SetScrollbarSize(20);
  EXPECT_EQ(panel->cornerView->frame.z, 20.0f);
  EXPECT_EQ(panel->cornerView->frame.w, 20.0f);
  EXPECT_EQ(panel->verticalScrollbar->frame.z, 20.0f);
  EXPECT_EQ(panel->verticalScrollbar->margins, (v::GUIInsets{0, 20, 0, 0}));
  EXPECT_EQ(panel->horizontalScrollbar->frame.w, 20.0f);
  EXPECT_EQ(panel->horizontalScrollbar->margins, (v::GUIInsets{0, 0, 0, 20}));
  // The reserved room follows the corner.
  SetContent(80, 300);
  Settle();
  EXPECT_EQ(Container().margins.right, 20.0f);
}

} // namespace
