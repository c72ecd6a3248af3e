// Tab panels and split views drawn for real: the selected tab in its own
// colour beside the others with the selected page below, a bar on the left,
// a selected tab that did not fit brought whole into view, and the split
// view's panes around the black splitter with its grey dot.

#include "gallery_Support.h"

#include "v/v_GUIAnimator.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITabPanel.h"

#include "qvtest_FakeClock.h"

namespace {

using gallery::GalleryTest;
using gallery::Over;
using v::GUIView;

// A page or pane content of one colour, held by the caller until released.
GUIView *Filled(const glm::vec4 &color) {
  return new GUIView({0, 0, 10, 10}, color);
}

// Three tabs with the middle one selected; tabs blue, the selected one green.
v::GUITabPanel *ThreeTabs() {
  auto *panel = new v::GUITabPanel;
  panel->tabBar->SetTabBackgroundColor(gallery::kBlue);
  panel->tabBar->SetSelectedTabColor(gallery::kGreen);
  const glm::vec4 pages[] = {gallery::kWhite, gallery::kRed, gallery::kWhite};
  for (int i = 0; i < 3; ++i) {
    GUIView *page = Filled(pages[i]);
    panel->AddTab("tab", page);
    page->Release();
  }
  panel->SelectTab(1);
  return panel;
}

TEST_F(GalleryTest, TheSelectedTabHasItsColourAndItsPageIsShown) {
  Place(ThreeTabs(), {0, 0, 480, 200});
  // The bar learns its width and drops its scroll buttons before the first
  // frame is drawn: that frame shows the settled row. (The next one shows
  // the first tab hovered: the pointer rests at the window's corner.)
  const qvtest::ViewSnapshot shot = Frame("tab_panel_top");
  ASSERT_TRUE(shot.IsValid());
  // Tabs are 110 wide with a 1-unit gap, 25 high; probed near their left
  // ends and bottoms, away from the centred titles and the top shade.
  EXPECT_TRUE(shot.Probe(3, 24, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(114, 24, gallery::kGreen));
  EXPECT_TRUE(shot.Probe(225, 24, gallery::kBlue));
  // The selected page (red) fills the container below the bar.
  EXPECT_TRUE(shot.Probe(10, 40, gallery::kRed));
  EXPECT_TRUE(shot.Probe(470, 195, gallery::kRed));
}

TEST_F(GalleryTest, ABarOnTheLeftStacksTheTabs) {
  v::GUITabPanel *panel = Place(ThreeTabs(), {0, 0, 480, 200});
  panel->SetTabPosition(v::GUITabPosition::LEFT);
  const qvtest::ViewSnapshot shot = Frame("tab_panel_left");
  ASSERT_TRUE(shot.IsValid());
  // 110 wide, 30 high tabs one below the other.
  EXPECT_TRUE(shot.Probe(3, 29, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(3, 60, gallery::kGreen));
  EXPECT_TRUE(shot.Probe(3, 91, gallery::kBlue));
  // The page to the right of the bar.
  EXPECT_TRUE(shot.Probe(120, 10, gallery::kRed));
}

// Three 110-wide tabs in a pane narrower than they are: the last one,
// selected, slides in past the forward arrow and its whole title reads.
TEST_F(GalleryTest, ASelectedTabBeyondTheEdgeIsShownWhole) {
  qvtest::FakeClock clock;
  auto *panel = new v::GUITabPanel;
  for (const char *title : {"MIDI", "OSC", "GAMEPAD"}) {
    GUIView *page = Filled(gallery::kWhite);
    panel->AddTab(title, page);
    page->Release();
  }
  Place(panel, {0, 0, 318, 200});
  ASSERT_TRUE(Frame("tab_panel_narrow_layout").IsValid());
  panel->SelectTab(2);
  // The draw after the selection starts the slide; let it run out.
  ASSERT_TRUE(Frame("tab_panel_narrow_select").IsValid());
  clock.Advance(1000);
  v::GUIAnimator::Instance().Update();
  const qvtest::ViewSnapshot shot = Frame("tab_panel_narrow_shown");
  ASSERT_TRUE(shot.IsValid());

  const v::GUITabBar &bar = *panel->tabBar;
  ASSERT_TRUE(bar.scrollForwardButton->GetFlag(v::GUIViewFlag::Visible));
  const glm::vec4 clip = gallery::RootRect(*bar.clipView);
  const glm::vec4 tab = gallery::RootRect(*bar.GetTabButton(2));
  EXPECT_GE(tab.x, clip.x);
  EXPECT_LE(tab.x + tab.z, clip.x + clip.z);
  // "GAMEPAD": closed counters in A, P and D, and separate letters.
  const glm::vec4 background = shot.At(tab.x + 2, tab.y + tab.w - 2);
  EXPECT_TRUE(
      gallery::LegibleText(shot, {tab.x + 2, tab.y + 2, tab.z - 4, tab.w - 4}, background, 3, 5))
      << shot.GetArtifactPath();
}

TEST_F(GalleryTest, TheSplitterIsBlackWithAGreyDotBetweenThePanes) {
  auto *split = new v::GUISplitView;
  GUIView *left = Filled(gallery::kRed);
  GUIView *right = Filled(gallery::kBlue);
  split->firstPane->AddView(left);
  split->secondPane->AddView(right);
  left->Release();
  right->Release();
  split->SetSplitPosition(0.25f);
  Place(split, {40, 20, 409, 200});
  const qvtest::ViewSnapshot shot = Frame("split_view");
  ASSERT_TRUE(shot.IsValid());
  // 400 shared a quarter to three quarters: the splitter at 140..149.
  EXPECT_TRUE(shot.Probe(41, 100, gallery::kRed));
  EXPECT_TRUE(shot.Probe(138, 100, gallery::kRed));
  EXPECT_TRUE(shot.Probe(141, 30, gallery::kBlack));
  // The dot: radius 0.3 x 9 around the splitter's centre (144.5, 120).
  EXPECT_TRUE(shot.Probe(144.5f, 120, Over(gallery::kBlack, {0.5f, 0.5f, 0.5f, 0.5f})));
  EXPECT_TRUE(shot.Probe(144.5f, 126, gallery::kBlack));
  EXPECT_TRUE(shot.Probe(151, 100, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(447, 218, gallery::kBlue));
}

} // namespace
