#pragma once

#include "v/v_Event.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

// A tab bar beside a container of pages that shows the page of the selected
// tab: the base of the application's document, pass, parameter and mapping
// panels, and the page holder of the preferences dialog.
//
// Children, owned through the children list: the tab bar and the page
// container (in the order the tab position gives). The page container's
// children are the pages, in tab order; pages are hidden when added, and
// exactly the selected page is shown while its tab is visible.
//
// Insert, remove and swap keep the selection on the same page. Events fire
// only for user clicks on the bar: tabChangedEvent when a click selected a
// different tab, tabMiddleClickEvent for a middle click. Setters called by
// code fire nothing. Main thread only.
class GUITabPanel : public GUIView {
public:
  GUITabPanel();
  ~GUITabPanel() override;

  // Appends a tab and its page; the page becomes a focus scope (Tab-key
  // navigation stays inside it). The panel takes its own reference to the
  // page.
  void AddTab(const std::string &title, GUIView *page);
  // An index past the end is AddTab. Otherwise the page is inserted there
  // without the focus scope, and a selection at or after the index moves
  // with its page.
  void InsertTab(std::size_t index, const std::string &title, GUIView *page);
  // Nothing out of range. Removing the selected tab selects the one before
  // it (none when it was the first); a selection after it moves with its page.
  void RemoveTab(std::size_t index);
  void RemoveAllTabs();
  // -1 selects none. The page of a hidden tab stays hidden.
  void SelectTab(std::int32_t index);
  std::size_t GetTabCount() const;
  // The page; null out of range.
  GUIView *GetTabView(std::size_t index) const;
  bool IsTabVisible(std::size_t index) const;
  // Hides or shows the tab, and the page when the tab is selected.
  void SetTabVisible(std::size_t index, bool visible);
  void SwapTabs(std::size_t a, std::size_t b);
  // GUITabPosition: the bar above, right of, below or left of the pages.
  void SetTabPosition(std::int32_t position);

  // Tab bar first, then the pages; the panel itself inside its frame.
  GUIView *HitTest(const glm::vec2 &point, std::int32_t flagBit) override;

  Event<VoidEventArg> tabChangedEvent;      // sender: the panel
  Event<std::uint64_t> tabMiddleClickEvent; // sender: the panel; the tab's index
  std::int32_t selectedIndex = -1;
  std::int32_t tabPosition = GUITabPosition::TOP;
  GUITabBar *tabBar;      // child, owned through `children`
  GUIView *pageContainer; // child, owned through `children`

private:
  bool OnTabSelected(void *sender, std::uint64_t &index);
  bool OnTabMiddleClick(void *sender, std::uint64_t &index);
  // Puts the bar first or last among the children.
  void MoveBar(bool toFront);
};

} // namespace v
