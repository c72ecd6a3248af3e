// The tab bar: tab buttons and their colours, clicks and middle clicks,
// scroll buttons that show when the tabs do not fit, the animated strip, the
// held scroll button's auto-repeat on the framework clock, and hit testing
// that puts the scroll buttons first.

#include "v/v_GUITabBar.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIAnimator.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_Graphics2D.h"

#include "qvtest_FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITabBar;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// The fixture holds one reference to the bar and gives it back with Release; views are not deleted
// directly.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};

// What the bar's events carried, in order.
struct Events {
  bool OnSelected(void *, std::uint64_t &index) {
    selected.push_back(index);
    return false;
  }
  bool OnMiddle(void *, std::uint64_t &index) {
    middle.push_back(index);
    return false;
  }
  std::vector<std::uint64_t> selected;
  std::vector<std::uint64_t> middle;
};

class TabBar : public ::testing::Test {
protected:
  void SetUp() override {
    // A new bar for each test. The handlers point at the fixture's `events`, which records the
    // indices in the order they are reported.
    bar.reset(new GUITabBar);
    bar->SetFrame({0, 0, 300, 30});
    bar->tabSelectedEvent.AddHandler(
        v::EventHandler<Events, std::uint64_t>(&events, &Events::OnSelected));
    bar->tabMiddleClickEvent.AddHandler(
        v::EventHandler<Events, std::uint64_t>(&events, &Events::OnMiddle));
  }
  // The numbering in the titles starts at 0 on each call, so a second call repeats titles. Tests
  // therefore identify tabs by index.
  void AddTabs(int count) {
    for (int i = 0; i < count; ++i)
      bar->AddTab("tab " + std::to_string(i));
    Frames();
  }
  // Layouts as a few frames run them, with the animator's passes between.
  void Frames(int count = 3) {
    // One pass is not enough: showing or hiding the scroll buttons changes the room of the clip
    // view, and a later pass has to work with the new size.
    for (int i = 0; i < count; ++i) {
      v::GUIAnimator::Instance().Update();
      bar->LayoutIfNeeded();
    }
  }
  // Lets the strip's animation run to its end.
  void Settle() {
    // The strip moves one pixel a millisecond, so ten seconds outlast any distance in these tests;
    // five tabs leave 316 pixels to travel.
    clock.Advance(10000);
    Frames();
  }
  // A press and release of a pointer button in the middle of a view.
  void Click(GUIView *view, std::uint32_t button = 0) {
    // ConvertPointToRoot expects a point in the space of the view's parent, which is why the
    // frame's origin is part of it. Button 0 is the left one, 1 the middle and 2 the right.
    const glm::vec2 c = view->ConvertPointToRoot(
        {view->frame.x + view->frame.z / 2, view->frame.y + view->frame.w / 2});
    view->OnPointerDown(0, button, c.x, c.y);
    view->OnPointerUp(0, button, c.x, c.y);
  }
  bool ScrollButtonsShown() const {
    return bar->scrollBackButton->GetFlag(Flag::Visible) &&
           bar->scrollForwardButton->GetFlag(Flag::Visible);
  }
  // Drawing does more than paint: the bar then repeats a held scroll button and brings a newly
  // selected tab into view. Tests that need either must call this.
  void Draw() { bar->Draw(graphics); }

  // Declared before the bar, so the fake time is in place when the bar is made and still there
  // when it is destroyed.
  qvtest::FakeClock clock;
  std::unique_ptr<GUITabBar, ViewDeleter> bar;
  Events events;
  v::Graphics2D graphics{64, 64, 64, 64};
};

TEST_F(TabBar, TabsAreManualButtonsWithTheBarsSizeTitleAndColours) {
  AddTabs(2);
  ASSERT_EQ(bar->GetTabCount(), 2u);
  v::GUITabBarButton *tab = bar->GetTabButton(1);
  ASSERT_NE(tab, nullptr);
  // A manual button does not switch itself on when clicked. The bar does that through the
  // selection, so a middle click can leave the tab off.
  EXPECT_TRUE(tab->manualState);
  EXPECT_EQ(tab->frame.z, 110.0f);
  EXPECT_EQ(bar->GetTabTitle(1), "tab 1");
  EXPECT_TRUE(tab->label->shadow);
  EXPECT_EQ(tab->offBackgroundColor, bar->tabBackgroundColor);
  EXPECT_EQ(tab->onBackgroundColor, bar->selectedTabBackgroundColor);
  EXPECT_EQ(tab->foregroundColor, bar->tabTextColor);
  EXPECT_EQ(tab->onTextColor, bar->selectedTabTextColor);
  // Index 2 is the first one past the end: it gives a null button and an empty title.
  EXPECT_EQ(bar->GetTabButton(2), nullptr);
  EXPECT_EQ(bar->GetTabTitle(2), "");
  bar->SetTabTitle(0, "renamed");
  EXPECT_EQ(bar->GetTabTitle(0), "renamed");
}

TEST_F(TabBar, AClickSelectsAndReportsEveryTimeAMiddleClickOnlyReports) {
  AddTabs(3);
  Click(bar->GetTabButton(1));
  EXPECT_EQ(bar->selectedIndex, 1);
  EXPECT_TRUE(bar->GetTabButton(1)->on);
  // This tab is already selected, and the click is reported all the same.
  Click(bar->GetTabButton(1));
  Click(bar->GetTabButton(2), 2); // the right button acts as the left one
  EXPECT_EQ(events.selected, (std::vector<std::uint64_t>{1, 1, 2}));
  EXPECT_FALSE(bar->GetTabButton(1)->on);
  EXPECT_TRUE(bar->GetTabButton(2)->on);

  // The middle button reports through its own event and leaves the selection and the tab's state
  // alone.
  Click(bar->GetTabButton(0), 1);
  EXPECT_EQ(events.middle, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(bar->selectedIndex, 2);
  EXPECT_FALSE(bar->GetTabButton(0)->on);
  EXPECT_EQ(events.selected.size(), 3u);
}

TEST_F(TabBar, RemovingTheSelectedTabLeavesNoneSelectedAndOthersKeepTheIndex) {
  AddTabs(4);
  bar->SelectTab(2);
  bar->RemoveTab(0);
  // The tab selected before now sits at index 1, and index 2 means the one that was at 3.
  EXPECT_EQ(bar->selectedIndex, 2) << "the panel moves the selection, not the bar";
  // The index removed equals the selected one, so the selection becomes -1.
  bar->RemoveTab(2);
  EXPECT_EQ(bar->selectedIndex, -1);
  // An index out of range is ignored: four tabs less the two removed leaves 2.
  bar->RemoveTab(7);
  EXPECT_EQ(bar->GetTabCount(), 2u);
  bar->SelectTab(1);
  bar->RemoveAllTabs();
  EXPECT_EQ(bar->selectedIndex, -1);
  EXPECT_EQ(bar->GetTabCount(), 0u);
}

TEST_F(TabBar, SwapKeepsTheSelectedIndex) {
  AddTabs(3);
  bar->SelectTab(0);
  v::GUITabBarButton *first = bar->GetTabButton(0);
  bar->SwapTabs(0, 2);
  EXPECT_EQ(bar->GetTabButton(2), first);
  // The button moved to index 2 but the selection did not follow it, so index 0 now stands for the
  // tab that came from the other end.
  EXPECT_EQ(bar->selectedIndex, 0);
  // Index 3 does not exist, so nothing is swapped.
  bar->SwapTabs(0, 3);
  EXPECT_EQ(bar->GetTabButton(2), first);
}

TEST_F(TabBar, TheSelectedTextColourReachesTheSelectedTabAndLaterOnesOnly) {
  AddTabs(3);
  bar->SelectTab(0);
  // The colour of an unselected tab, kept to check that tab 0 gets it back once it is no longer
  // selected.
  const glm::vec4 other = bar->GetTabButton(1)->label->foregroundColor;
  const glm::vec4 red{1, 0, 0, 1};
  bar->SetSelectedTabTextColor(red);
  EXPECT_EQ(bar->GetTabButton(0)->label->foregroundColor, red);
  EXPECT_EQ(bar->GetTabButton(1)->label->foregroundColor, other);
  bar->SelectTab(2);
  EXPECT_EQ(bar->GetTabButton(2)->label->foregroundColor, red);
  EXPECT_EQ(bar->GetTabButton(0)->label->foregroundColor, other);
}

TEST_F(TabBar, ScrollButtonsShowWhileTheTabsDoNotFit) {
  AddTabs(5);
  // Five tabs of 110 with gaps of 1 make 554, more than the bar's 300.
  EXPECT_TRUE(ScrollButtonsShown());
  EXPECT_TRUE(bar->clipView->GetFlag(Flag::ClipChildren));
  // False steps forward, true steps back. The strip has to be away from 0 for the checks after the
  // removal to mean something.
  bar->ScrollStep(false);
  EXPECT_GT(bar->scrollPosition, 0.0f);

  while (bar->GetTabCount() > 2)
    bar->RemoveTab(0);
  // Two tabs need 221 and fit into 300, so the next layouts hide the buttons and take the scroll
  // position back to 0.
  Frames();
  EXPECT_FALSE(ScrollButtonsShown());
  EXPECT_FALSE(bar->clipView->GetFlag(Flag::ClipChildren));
  EXPECT_EQ(bar->scrollPosition, 0.0f);
  // The scroll position is 0 at once, but the strip slides there, so its frame is checked after
  // the animation.
  Settle();
  EXPECT_EQ(bar->tabStrip->frame.x, 0.0f);
}

TEST_F(TabBar, TheScrollModeForcesOrForbidsTheButtons) {
  AddTabs(1);
  bar->SetScrollMode(v::GUIScrollbarMode::ALWAYS);
  // A single tab of 110 fits easily; the buttons show because of the mode alone.
  EXPECT_TRUE(ScrollButtonsShown());
  AddTabs(5);
  bar->SetScrollMode(v::GUIScrollbarMode::NEVER);
  // Six tabs need 665 of the 300 available, and the buttons stay hidden nevertheless.
  EXPECT_FALSE(ScrollButtonsShown());
}

TEST_F(TabBar, AStepWhileTheStripFitsDoesNothing) {
  AddTabs(2);
  // Two tabs need 221 of 300, so there is no room to scroll, and dividing a step by that room
  // would make no sense.
  bar->ScrollStep(false);
  bar->OnScroll(0, 0, 0, -1);
  EXPECT_EQ(bar->scrollPosition, 0.0f);
  EXPECT_FALSE(v::GUIAnimator::Instance().IsAnimating(bar->tabStrip));
}

TEST_F(TabBar, TheStripSlidesAPixelAMillisecondToTheScrollPosition) {
  AddTabs(5);
  // The distance the strip can travel: 554 - 238 = 316. The scroll position is a fraction of it
  // from 0 to 1.
  const float room = bar->tabStrip->frame.z - bar->clipView->frame.z;
  ASSERT_GT(room, 0.0f);
  bar->ScrollStep(false);
  // A step is three quarters of a tab, 82.5 pixels, and as a fraction of the room 82.5 / 316,
  // about 0.26.
  const float step = 110.0f / room * 0.75f;
  EXPECT_FLOAT_EQ(bar->scrollPosition, step);
  // Scrolling forward moves the strip towards negative coordinates, here to -82.5.
  const float target = -room * step;
  ASSERT_TRUE(v::GUIAnimator::Instance().IsAnimating(bar->tabStrip));
  // Half-way after half the distance in milliseconds.
  clock.Advance(-target / 2);
  // After 41.25 ms the strip has gone 41.25 of its 82.5 pixels, while the scroll position has held
  // its final value since the step.
  v::GUIAnimator::Instance().Update();
  EXPECT_NEAR(bar->tabStrip->frame.x, target / 2, 0.01f);
  Settle();
  EXPECT_FLOAT_EQ(bar->tabStrip->frame.x, target);

  // The wheel: a notch up goes back.
  bar->OnScroll(0, 0, 0, 1);
  EXPECT_FLOAT_EQ(bar->scrollPosition, 0.0f);
  bar->OnScroll(0, 0, 0, -1);
  EXPECT_FLOAT_EQ(bar->scrollPosition, step);
}

TEST_F(TabBar, AClickOnAScrollButtonStepsOnceOnRelease) {
  AddTabs(5);
  GUIView *forward = bar->scrollForwardButton;
  const glm::vec2 c = forward->ConvertPointToRoot(
      {forward->frame.x + forward->frame.z / 2, forward->frame.y + forward->frame.w / 2});
  forward->OnPointerDown(0, 0, c.x, c.y);
  EXPECT_EQ(bar->scrollPosition, 0.0f) << "no step on the press";
  // Below the 300 ms delay, so the drawn frame makes no repeat and the release still counts as a
  // click.
  clock.Advance(100);
  Draw();
  forward->OnPointerUp(0, 0, c.x, c.y);
  const float step = bar->scrollPosition;
  EXPECT_GT(step, 0.0f);
  Click(bar->scrollBackButton);
  EXPECT_FLOAT_EQ(bar->scrollPosition, 0.0f);
}

TEST_F(TabBar, AHeldScrollButtonRepeatsAfter300MsEvery80MsAndTheReleaseAddsNoStep) {
  AddTabs(5);
  GUIView *forward = bar->scrollForwardButton;
  const glm::vec2 c = forward->ConvertPointToRoot(
      {forward->frame.x + forward->frame.z / 2, forward->frame.y + forward->frame.w / 2});
  forward->OnPointerDown(0, 0, c.x, c.y);
  const float room = bar->tabStrip->frame.z - bar->clipView->frame.z;
  const float step = 110.0f / room * 0.75f;

  // Times after the press, in milliseconds, and the steps made by then.
  struct Tick {
    double at;
    int steps;
  } ticks[] = {{100, 0}, {299.9, 0}, {300.1, 1}, {350, 1}, {380.0, 1}, {380.2, 2}, {461, 3}};
  // The ticks lie close on both sides of the limits: no step by 299.9 and one by 300.1, still one
  // by 380.0 and two by 380.2.
  double now = 0;
  for (const Tick &t : ticks) {
    SCOPED_TRACE(t.at);
    // The table holds times since the press, while Advance takes a difference: 100 first, then
    // 199.9.
    clock.Advance(t.at - now);
    now = t.at;
    Draw();
    EXPECT_NEAR(bar->scrollPosition, std::min(1.0f, t.steps * step), 1e-5f);
  }
  // Until the end, then no further.
  for (int i = 0; i < 20; ++i) {
    // 81 ms is just over the interval, so a step is due at each of these frames. Three steps stand
    // at about 0.78, so the next one reaches the end and the rest show that it holds.
    clock.Advance(81);
    Draw();
  }
  EXPECT_FLOAT_EQ(bar->scrollPosition, 1.0f);
  forward->OnPointerUp(0, 0, c.x, c.y);
  EXPECT_FLOAT_EQ(bar->scrollPosition, 1.0f);
  EXPECT_FALSE(bar->scrollButtonHeld);
  EXPECT_FALSE(bar->repeating);

  // Back from the end: the release after repeating adds no step.
  GUIView *back = bar->scrollBackButton;
  const glm::vec2 b = back->ConvertPointToRoot(
      {back->frame.x + back->frame.z / 2, back->frame.y + back->frame.w / 2});
  back->OnPointerDown(0, 0, b.x, b.y);
  // Just past the delay, enough for one repeat and too short for a second.
  clock.Advance(301);
  Draw();
  const float afterOneStep = bar->scrollPosition;
  EXPECT_NEAR(afterOneStep, 1.0f - step, 1e-5f);
  back->OnPointerUp(0, 0, b.x, b.y);
  EXPECT_FLOAT_EQ(bar->scrollPosition, afterOneStep);
}

TEST_F(TabBar, ARepeatEndsWhenThePointerLeavesTheButton) {
  AddTabs(5);
  GUIView *forward = bar->scrollForwardButton;
  const glm::vec2 c = forward->ConvertPointToRoot(
      {forward->frame.x + forward->frame.z / 2, forward->frame.y + forward->frame.w / 2});
  forward->OnPointerDown(0, 0, c.x, c.y);
  clock.Advance(301);
  Draw();
  const float position = bar->scrollPosition;
  // Sent to the button itself with a point outside it, as when the pointer is dragged away while
  // still pressed.
  forward->OnPointerMove(0, 0, -100, -100);
  // Long enough for a second repeat if the button still counted as held.
  clock.Advance(81);
  Draw();
  EXPECT_FLOAT_EQ(bar->scrollPosition, position);
  EXPECT_FALSE(bar->scrollButtonHeld);
  EXPECT_FALSE(bar->repeating);
}

TEST_F(TabBar, ScrollButtonsAreHitBeforeTheTabsUnderThem) {
  AddTabs(5);
  const glm::vec4 &f = bar->scrollForwardButton->frame;
  EXPECT_EQ(bar->HitTest({f.x + 2, f.y + 2}, Flag::Any), bar->scrollForwardButton);
  const glm::vec4 &b = bar->scrollBackButton->frame;
  EXPECT_EQ(bar->HitTest({b.x + 2, b.y + 2}, Flag::AcceptsPointer), bar->scrollBackButton);
  // Tab 1 starts 111 into the strip, and this point is clear of both scroll buttons.
  EXPECT_EQ(bar->HitTest({150, 15}, Flag::AcceptsPointer), bar->GetTabButton(1));
  bar->SetFlag(Flag::Enabled, false);
  // With the bar disabled, its scroll buttons are no hit either.
  EXPECT_EQ(bar->HitTest({f.x + 2, f.y + 2}, Flag::Any), nullptr);
}

// Where a tab lies along the bar in the clip view's space, once the strip
// has come to rest: its first and its last pixel.
struct Span {
  float start;
  float end;
};

TEST_F(TabBar, TheSelectedTabSlidesJustIntoViewAtTheNextDraw) {
  AddTabs(5); // 554 of tabs behind a 238-wide clip view
  const float clip = bar->clipView->frame.z;
  ASSERT_LT(clip, bar->tabStrip->frame.z);
  // Settles first, because the strip's frame lags behind the scroll position while it slides. With
  // the strip at -316, the last tab at 444 gives 128 to 238, flush with the clip view's end.
  auto span = [this](int index) {
    Settle();
    const GUIView *tab = bar->GetTabButton(static_cast<std::size_t>(index));
    const float start = bar->tabStrip->frame.x + tab->frame.x;
    return Span{start, start + tab->frame.z};
  };
  enum Edge { END, START, STAYS };
  const struct {
    int index;
    bool click;
    Edge edge; // which edge of the clip view the tab comes to, or no move
  } cases[] = {
      {4, false, END},                     // the last tab, out of view on the right
      {3, false, STAYS},                   // now in view: nothing moves
      {0, true, START},                    // clicked while cut by the left edge
      {2, false, END},   {2, true, STAYS}, // clicked again
  };
  // The cases build on one another. The strip goes to -316 for tab 4, stays for tab 3 (17 to 127),
  // returns to 0 for tab 0, and goes to -94 for tab 2, whose end at 332 then meets 238.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    const float before = bar->scrollPosition;
    if (c.click)
      Click(bar->GetTabButton(static_cast<std::size_t>(c.index)));
    else
      bar->SelectTab(c.index);
    // Selecting leaves the scrolling to this drawn frame; `span` then waits for the slide to end.
    Draw();
    const Span s = span(c.index);
    EXPECT_GE(s.start, 0.0f);
    EXPECT_LE(s.end, clip);
    if (c.edge == END)
      EXPECT_FLOAT_EQ(s.end, clip);
    else if (c.edge == START)
      EXPECT_FLOAT_EQ(s.start, 0.0f);
    else
      EXPECT_EQ(bar->scrollPosition, before);
  }

  // Once shown, the tab no longer holds the strip: the scroll buttons move
  // it away again.
  bar->ScrollStep(true);
  const float stepped = bar->scrollPosition;
  Draw();
  // The step back moves the strip from -94 to -11.5, which cuts off tab 2 at the right. Another
  // frame must not pull it back in.
  EXPECT_EQ(bar->scrollPosition, stepped);
}

TEST_F(TabBar, AColumnShowsTheSelectedTabToo) {
  bar->SetFrame({0, 0, 110, 200});
  bar->SetOrientation(v::GUITabPosition::LEFT);
  // Eight tabs of 30 with gaps of 1 need 247 of the column's 200, so the last one starts out of
  // view.
  AddTabs(8);
  bar->SelectTab(7);
  Draw();
  Settle();
  const GUIView *tab = bar->GetTabButton(7);
  const float start = bar->tabStrip->frame.y + tab->frame.y;
  EXPECT_GE(start, 0.0f);
  // The column uses y and height where the row uses x and width; the tab's lower edge meets the
  // lower edge of the clip view.
  EXPECT_FLOAT_EQ(start + tab->frame.w, bar->clipView->frame.w);
}

TEST_F(TabBar, AColumnStacksTheTabsAndTurnsTheScrollIcons) {
  bar->SetFrame({0, 0, 110, 200});
  bar->SetOrientation(v::GUITabPosition::LEFT);
  AddTabs(3);
  EXPECT_NE(dynamic_cast<v::GUILayoutVertical *>(bar->layout), nullptr);
  EXPECT_NE(dynamic_cast<v::GUILayoutVertical *>(bar->tabStrip->layout), nullptr);
  // The first tab's height of 30 plus the gap of 1.
  EXPECT_EQ(bar->GetTabButton(1)->frame.y, 31.0f);
  EXPECT_EQ(bar->GetTabButton(1)->frame.z, 110.0f);
  auto *icon = dynamic_cast<v::GUIStandardIcon *>(bar->scrollBackButton->FindView("icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->kind, v::GUIStandardIcon::TRIANGLE_UP);
  EXPECT_EQ(icon->frame.z, 4.0f);
  EXPECT_EQ(bar->scrollBackButton->frame.w, 30.0f);

  // Together with the first three this makes eight tabs, 247 high with their gaps.
  AddTabs(5);
  EXPECT_TRUE(ScrollButtonsShown()) << "eight 30-high tabs do not fit 200";
  bar->SetOrientation(v::GUITabPosition::BOTTOM);
  EXPECT_NE(dynamic_cast<v::GUILayoutHorizontal *>(bar->tabStrip->layout), nullptr);
  // Looked up after the change of orientation, which has to turn the icons back to those of a row.
  icon = dynamic_cast<v::GUIStandardIcon *>(bar->scrollForwardButton->FindView("icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->kind, v::GUIStandardIcon::TRIANGLE_RIGHT);
}

} // namespace
