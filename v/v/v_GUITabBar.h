#pragma once

#include "v/v_Event.h"
#include "v/v_GUIButton.h"
#include "v/v_GUITabBarButton.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

// Where a tab panel's bar sits; TOP and BOTTOM lay the tabs out in a row,
// RIGHT and LEFT in a column.
namespace GUITabPosition {
enum Type : std::int32_t { TOP = 0, RIGHT = 1, BOTTOM = 2, LEFT = 3 };
} // namespace GUITabPosition

// A row (or column) of tab buttons with one selected tab.
//
// Children, in this order and owned through the children list: the back
// scroll button, the clip view that holds the strip of tabs, the forward
// scroll button. The strip's children are the tabs, in tab order.
//
// When the strip is longer than the bar (scrollMode AUTO), the scroll
// buttons show and the strip slides, animated at one pixel per millisecond,
// by a step of 0.75 tab per click or wheel notch; holding a scroll button
// repeats the step every 80 ms after the first 300 ms (driven by Draw, on the
// framework clock). Scroll buttons are hit-tested before the tabs.
//
// Events fire only for user clicks: tabSelectedEvent on every click on a tab
// with a button other than the middle one (also on the selected tab),
// tabMiddleClickEvent on a middle click. Setters called by code fire
// nothing. Main thread only.
class GUITabBar : public GUIView {
public:
  GUITabBar();
  ~GUITabBar() override;

  // --- tabs -----------------------------------------------------------------------

  // An index past the end appends.
  void InsertTab(std::size_t index, const std::string &title);
  void AddTab(const std::string &title);
  // Nothing out of range. Removing the selected tab leaves none selected;
  // the selection is not moved otherwise (the tab panel does that).
  void RemoveTab(std::size_t index);
  void RemoveAllTabs();
  // Switches the old selected tab off and the new one on, each when within
  // range; -1 selects none. At the bar's next draw, once the layout has
  // placed it, a selected tab that is cut off slides just far enough to show
  // whole (when it fits the clip view at all); one in view moves nothing.
  void SelectTab(std::int32_t index);
  std::size_t GetTabCount() const;
  GUITabBarButton *GetTabButton(std::size_t index) const;
  // The strip's children: the tab buttons in tab order.
  const std::vector<GUIView *> &GetTabButtons() const;
  // Out of range: empty, ignored, false and ignored.
  std::string GetTabTitle(std::size_t index) const;
  void SetTabTitle(std::size_t index, const std::string &title);
  bool IsTabVisible(std::size_t index) const;
  void SetTabVisible(std::size_t index, bool visible);
  // Exchanges two tabs; the selected index is not changed.
  void SwapTabs(std::size_t a, std::size_t b);

  // --- look -------------------------------------------------------------------------
  // Each stores a changed value and applies it to every existing tab; new
  // tabs take the stored values.

  void SetTabBackgroundColor(const glm::vec4 &color);
  void SetSelectedTabColor(const glm::vec4 &color);
  void SetTabTextColor(const glm::vec4 &color);
  void SetSelectedTabTextColor(const glm::vec4 &color);
  void SetTabWidth(float width);
  void SetTabHeight(float height);
  // GUITabPosition: the direction of the row, the scroll buttons' icons.
  void SetOrientation(std::int32_t position);
  // GUIScrollbarMode: when the scroll buttons show.
  void SetScrollMode(std::int32_t mode);

  // --- scrolling ----------------------------------------------------------------------

  // Shows or hides the scroll buttons and animates the strip to the scroll
  // position. Nothing moves while the strip fits.
  void UpdateScroll();
  // One step back or forward, clamped to 0..1; nothing while the strip fits.
  void ScrollStep(bool backwards);

  // --- view -----------------------------------------------------------------------------

  GUIView *HitTest(const glm::vec2 &point, std::int32_t flagBit) override;
  void OnScroll(float x, float y, float dx, float dy) override;
  void OnLayout() override;
  // Draws nothing: it brings a newly selected tab into view and drives the
  // auto-repeat of a held scroll button.
  void Draw(Graphics2D &g) override;

  // --- members --------------------------------------------------------------------------

  Event<std::uint64_t> tabSelectedEvent;    // sender: the bar; the tab's index
  Event<std::uint64_t> tabMiddleClickEvent; // sender: the bar; the tab's index
  std::int32_t selectedIndex = -1;
  float tabWidth = 110.0f;
  float tabHeight = 30.0f;
  GUIView *clipView;           // child, owned through `children`
  GUIView *tabStrip;           // child of clipView
  GUIButton *scrollBackButton; // child, owned through `children`
  GUIButton *scrollForwardButton;
  float scrollPosition = 0.0f;
  std::int32_t scrollMode = 0; // GUIScrollbarMode::AUTO
  std::int32_t orientation = GUITabPosition::TOP;
  // Microseconds on the framework clock: the last scroll-button event or
  // repeat step.
  std::int64_t repeatTime;
  bool scrollButtonHeld = false;
  bool repeating = false;
  glm::vec4 tabBackgroundColor;
  glm::vec4 selectedTabBackgroundColor;
  glm::vec4 tabTextColor;
  glm::vec4 selectedTabTextColor;

private:
  // Where the running slide of the strip ends.
  float slideTarget_ = 0.0f;
  // A tab was selected and is not yet scrolled into view: the frames may be
  // stale until the layout has run, so Draw does it.
  bool revealSelected_ = false;

  bool IsVertical() const;
  // The strip's and the clip view's extent along the bar.
  float StripLength() const;
  float ClipLength() const;
  // Sets the scroll position so that the selected tab shows whole; false
  // while the layout has not placed it yet.
  bool RevealSelectedTab();
  bool OnStripFrameChanged(void *sender, VoidEventArg &);
  bool OnScrollButton(void *sender, bool &pressed);
  bool OnTabClicked(void *sender, bool &pressed);
  bool OnTabMiddleClick(void *sender, VoidEventArg &);
  // The index of a tab in the strip; -1 when it is not there.
  std::int32_t IndexOf(const void *tab) const;
  void ApplyColors(GUITabBarButton &tab) const;
  void SetScrollIcon(GUIButton &button, std::int32_t kind, float width, float height);
};

} // namespace v
