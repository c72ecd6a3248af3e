// The tab panel: the page of the selected tab is the one shown, insert,
// remove and swap keep the selection on its page, user clicks fire the
// panel's events, the bar moves to each of the four sides, and hit testing
// asks the bar before the pages.

#include "v/v_GUITabPanel.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITabPanel;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// Views are counted by reference, so the smart pointer gives back its one reference with Release
// instead of deleting a view that others may still hold.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};

struct Counts {
  bool OnChanged(void *, v::VoidEventArg &) {
    ++changed;
    return false;
  }
  bool OnMiddle(void *sender, std::uint64_t &index) {
    middle.push_back(index);
    middleSender = sender;
    return false;
  }
  int changed = 0;
  std::vector<std::uint64_t> middle;
  void *middleSender = nullptr;
};

class TabPanel : public ::testing::Test {
protected:
  void SetUp() override {
    panel.reset(new GUITabPanel);
    panel->SetFrame({0, 0, 400, 300});
    panel->tabChangedEvent.AddHandler(
        v::EventHandler<Counts, v::VoidEventArg>(&counts, &Counts::OnChanged));
    panel->tabMiddleClickEvent.AddHandler(
        v::EventHandler<Counts, std::uint64_t>(&counts, &Counts::OnMiddle));
  }
  // Pages named "p0", "p1", ...; the panel holds them.
  GUIView *NewPage(const std::string &n) {
    // The caller owns the reference made here and must Release it once the panel has taken the
    // page. The entry in pages is a plain pointer that stays in the list after a tab is removed,
    // so don't read through it then.
    auto *page = new GUIView;
    page->name = n;
    pages.push_back(page);
    return page;
  }
  void AddTabs(int count) {
    for (int i = 0; i < count; ++i) {
      // The number comes from pages.size(), so names go on counting over several calls: after two
      // tabs the next page is "p2".
      GUIView *page = NewPage("p" + std::to_string(pages.size()));
      panel->AddTab(page->name, page);
      page->Release();
    }
  }
  // The names of the shown pages.
  std::vector<std::string> Shown() const {
    // Goes by each page's own Visible flag, in the order of the container's children. An empty
    // result means that no page is shown.
    std::vector<std::string> names;
    for (GUIView *page : panel->pageContainer->children)
      if (page->GetFlag(Flag::Visible))
        names.push_back(page->name);
    return names;
  }
  std::string SelectedPage() const {
    // The test for a negative index has to come before the cast, because -1 as a size_t would be a
    // huge index.
    GUIView *page = panel->selectedIndex >= 0
                        ? panel->GetTabView(static_cast<std::size_t>(panel->selectedIndex))
                        : nullptr;
    return page ? page->name : "none";
  }
  void Click(std::size_t tab, std::uint32_t button = 0) {
    // Sends the press and the release straight to the tab's button at its centre, without hit
    // testing, so the click tests don't depend on HitTest. The frame holds x, y, width and height,
    // hence the halves of z and w. Button 1 is the middle one and 2 the right one.
    GUIView *view = panel->tabBar->GetTabButton(tab);
    const glm::vec2 c = view->ConvertPointToRoot(
        {view->frame.x + view->frame.z / 2, view->frame.y + view->frame.w / 2});
    view->OnPointerDown(0, button, c.x, c.y);
    view->OnPointerUp(0, button, c.x, c.y);
  }

  std::unique_ptr<GUITabPanel, ViewDeleter> panel;
  std::vector<GUIView *> pages; // held by the panel
  Counts counts;
};

TEST_F(TabPanel, PagesStayHiddenUntilATabIsSelected) {
  EXPECT_EQ(panel->selectedIndex, -1);
  AddTabs(2);
  // Adding tabs selects none of them, not even the first.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(pages[0]->GetFlag(Flag::FocusScope));
  panel->SelectTab(0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"p0"}));
  EXPECT_EQ(counts.changed, 0) << "code selects silently";
  EXPECT_TRUE(panel->tabBar->GetTabButton(0)->on);
}

TEST_F(TabPanel, AClickOnAnotherTabChangesTheSelectionOnce) {
  AddTabs(2);
  panel->SelectTab(0);
  Click(1);
  EXPECT_EQ(panel->selectedIndex, 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(counts.changed, 1);
  Click(1);
  EXPECT_EQ(counts.changed, 1) << "the same tab again changes nothing";
  // Tab 1 is selected at this point, so going back to tab 0 is a real change and the count rises
  // from 1 to 2.
  Click(0, 2);
  EXPECT_EQ(counts.changed, 2) << "the right button acts as the left one";
}

TEST_F(TabPanel, AMiddleClickIsPassedOnAndSelectsNothing) {
  AddTabs(3);
  panel->SelectTab(0);
  Click(2, 1);
  EXPECT_EQ(counts.middle, (std::vector<std::uint64_t>{2}));
  // The sender is the panel, although the click went to a button of its bar.
  EXPECT_EQ(counts.middleSender, panel.get());
  EXPECT_EQ(panel->selectedIndex, 0);
  EXPECT_EQ(counts.changed, 0);
}

TEST_F(TabPanel, RemovingTabsKeepsTheSelectionOnItsPage) {
  AddTabs(4);
  panel->SelectTab(2);
  // The steps build on each other. From p0 p1 p2 p3 with p2 selected, removing 1 leaves p0 p2 p3,
  // removing 1 again leaves p0 p3, and removing 0 leaves p3 alone with nothing selected.
  // Reordering the rows would change the expected values.
  struct Step {
    std::size_t removed;
    std::int32_t selected;
    std::string page;
  } steps[] = {
      {1, 1, "p2"},    // before the selected one: the same page, one index less
      {1, 0, "p0"},    // the selected one: the tab before it
      {0, -1, "none"}, // the selected first one: none
      {9, -1, "none"}, // out of range: nothing
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.removed);
    panel->RemoveTab(step.removed);
    EXPECT_EQ(panel->selectedIndex, step.selected);
    // The panel and its bar each keep a selected index, and the two must agree after every
    // removal.
    EXPECT_EQ(panel->tabBar->selectedIndex, step.selected);
    EXPECT_EQ(SelectedPage(), step.page);
    EXPECT_EQ(Shown(),
              step.selected < 0 ? std::vector<std::string>{} : std::vector<std::string>{step.page});
  }
  // Three of the four removals were in range, so p3 is left, and its page is the container's only
  // child.
  EXPECT_EQ(panel->GetTabCount(), 1u);
  EXPECT_EQ(panel->pageContainer->children.size(), 1u);
}

TEST_F(TabPanel, InsertingBeforeTheSelectionMovesItWithItsPage) {
  AddTabs(3);
  panel->SelectTab(1);
  GUIView *page = NewPage("inserted");
  panel->InsertTab(0, "inserted", page);
  page->Release();
  EXPECT_EQ(panel->selectedIndex, 2);
  EXPECT_EQ(SelectedPage(), "p1");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"p1"}));
  EXPECT_FALSE(page->GetFlag(Flag::Visible));
  EXPECT_FALSE(page->GetFlag(Flag::FocusScope)) << "only AddTab makes a focus scope";
  EXPECT_EQ(panel->tabBar->GetTabTitle(0), "inserted");

  // After the selection, or past the end (an append): the selection stays.
  GUIView *after = NewPage("after");
  // The tabs are now inserted, p0, p1, p2 with p1 selected at 2, so index 3 is the first place
  // behind the selection.
  panel->InsertTab(3, "after", after);
  after->Release();
  GUIView *end = NewPage("end");
  panel->InsertTab(99, "end", end);
  end->Release();
  EXPECT_EQ(panel->selectedIndex, 2);
  // Index 99 lies past the five tabs, so the page is appended at 5 and becomes a focus scope as
  // with AddTab.
  EXPECT_TRUE(end->GetFlag(Flag::FocusScope));
  EXPECT_EQ(panel->GetTabView(5), end);
}

TEST_F(TabPanel, SwappingKeepsTheSamePageSelected) {
  AddTabs(3);
  panel->SelectTab(0);
  // The order goes from p0 p1 p2 to p2 p1 p0, and the next swap makes it p2 p0 p1, so the index
  // follows p0 from 0 to 2 to 1.
  panel->SwapTabs(0, 2);
  EXPECT_EQ(panel->selectedIndex, 2);
  EXPECT_EQ(SelectedPage(), "p0");
  EXPECT_EQ(panel->tabBar->GetTabTitle(2), "p0");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"p0"}));
  panel->SwapTabs(1, 2);
  EXPECT_EQ(panel->selectedIndex, 1);
  EXPECT_EQ(SelectedPage(), "p0");
  // With three tabs index 3 is out of range, and the swap is ignored as a whole.
  panel->SwapTabs(1, 3);
  EXPECT_EQ(panel->selectedIndex, 1);
}

TEST_F(TabPanel, AHiddenTabHidesItsPage) {
  AddTabs(2);
  panel->SelectTab(1);
  panel->SetTabVisible(1, false);
  EXPECT_FALSE(panel->IsTabVisible(1));
  EXPECT_TRUE(Shown().empty());
  // Hiding the tab left it selected, so its page comes back without another SelectTab.
  panel->SetTabVisible(1, true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"p1"}));

  panel->SetTabVisible(0, false);
  panel->SelectTab(0);
  EXPECT_TRUE(panel->tabBar->GetTabButton(0)->on) << "the button shows the selection";
  EXPECT_TRUE(Shown().empty()) << "but the hidden tab's page stays hidden";
  EXPECT_FALSE(panel->IsTabVisible(5));
}

TEST_F(TabPanel, RemoveAllTabsLeavesNothing) {
  AddTabs(3);
  panel->SelectTab(1);
  panel->RemoveAllTabs();
  EXPECT_EQ(panel->selectedIndex, -1);
  EXPECT_EQ(panel->tabBar->selectedIndex, -1);
  EXPECT_EQ(panel->GetTabCount(), 0u);
  EXPECT_TRUE(panel->pageContainer->children.empty());
  EXPECT_EQ(panel->GetTabView(0), nullptr);
}

TEST_F(TabPanel, TheBarGoesToEachOfTheFourSides) {
  AddTabs(2);
  // The rows run in order on one panel. TOP comes last because the check after the loop expects
  // the bar to be still there.
  struct Side {
    std::int32_t position;
    bool vertical;   // the panel's layout
    bool barFirst;   // the bar before the pages
    float barWidth;  // 0: fills
    float barHeight; // 0: fills
  } sides[] = {
      {v::GUITabPosition::LEFT, false, true, 110, 0},
      {v::GUITabPosition::BOTTOM, true, false, 0, 30},
      {v::GUITabPosition::RIGHT, false, false, 110, 0},
      {v::GUITabPosition::TOP, true, true, 0, 30},
  };
  for (const Side &side : sides) {
    SCOPED_TRACE(side.position);
    panel->SetTabPosition(side.position);
    // The bar's frame is read below, so the layout has to run after each change of side.
    panel->LayoutIfNeeded();
    EXPECT_EQ(panel->tabPosition, side.position);
    EXPECT_EQ(panel->tabBar->orientation, side.position);
    if (side.vertical)
      EXPECT_NE(dynamic_cast<v::GUILayoutVertical *>(panel->layout), nullptr);
    else
      EXPECT_NE(dynamic_cast<v::GUILayoutHorizontal *>(panel->layout), nullptr);
    // The place among the children decides the side: the first child goes to the left or the top,
    // the last to the right or the bottom.
    EXPECT_EQ(panel->children.front() == panel->tabBar, side.barFirst);
    const glm::vec4 &bar = panel->tabBar->frame;
    // On the side it fills, the bar takes the panel's full 400 by 300 frame: at LEFT it is 110 by
    // 300, at TOP 400 by 30.
    EXPECT_EQ(bar.z, side.barWidth > 0 ? side.barWidth : 400.0f);
    EXPECT_EQ(bar.w, side.barHeight > 0 ? side.barHeight : 300.0f);
  }
  // Any other value is kept and changes nothing else.
  panel->SetTabPosition(7);
  EXPECT_EQ(panel->tabPosition, 7);
  EXPECT_EQ(panel->tabBar->orientation, v::GUITabPosition::TOP);
}

TEST_F(TabPanel, TheBarIsHitBeforeThePagesAndThePanelFillsTheRest) {
  AddTabs(1);
  panel->SelectTab(0);
  panel->LayoutIfNeeded();
  panel->LayoutIfNeeded();
  // The bar is 30 high at the top, so y = 10 falls on the tab's button and y = 100 on the page
  // below.
  EXPECT_EQ(panel->HitTest({50, 10}, Flag::AcceptsPointer), panel->tabBar->GetTabButton(0));
  EXPECT_EQ(panel->HitTest({50, 100}, Flag::Any), pages[0]);
  // Neither the page nor the panel accepts keys, so the same point gives no hit under this flag.
  EXPECT_EQ(panel->HitTest({50, 100}, Flag::AcceptsKeys), nullptr);
  EXPECT_EQ(panel->HitTest({400, 300}, Flag::Any), pages[0]) << "edges included";
  EXPECT_EQ(panel->HitTest({401, 100}, Flag::Any), nullptr);
  // Where no child answers, the panel itself is the hit for any view.
  panel->pageContainer->SetFlag(Flag::Enabled, false);
  EXPECT_EQ(panel->HitTest({50, 100}, Flag::Any), panel.get());
  EXPECT_EQ(panel->HitTest({50, 100}, Flag::AcceptsPointer), nullptr);
  // A hidden panel doesn't answer even for Any, so its fallback to itself ends here.
  panel->SetVisible(false);
  EXPECT_EQ(panel->HitTest({50, 100}, Flag::Any), nullptr);
}

TEST_F(TabPanel, TheFactoryMakesTabPanels) {
  // The factory returns a base pointer whose reference passes to made; made_panel below only
  // borrows it for the checks.
  std::unique_ptr<GUIView, ViewDeleter> made(v::FactoryBase<GUIView>::CreateKind("tabPanel"));
  ASSERT_NE(made, nullptr);
  auto *made_panel = dynamic_cast<GUITabPanel *>(made.get());
  ASSERT_NE(made_panel, nullptr);
  EXPECT_EQ(made_panel->tabPosition, v::GUITabPosition::TOP);
  EXPECT_EQ(made_panel->GetTabCount(), 0u);
}

} // namespace
