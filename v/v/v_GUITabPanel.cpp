/*
 * Keeps a tab bar and a stack of pages in step: the tab at index i belongs to child i of the page
 * container, so inserting, removing and swapping are done on both lists. A click travels from the
 * bar's event to OnTabSelected, which calls SelectTab and then notifies the panel's own listeners.
 * Insert, remove and swap also repair the selection through SelectTab, once both lists have
 * changed. The order of the panel's children and a vertical or horizontal layout decide on which
 * side the bar appears.
 */
#include "v/v_GUITabPanel.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITheme.h"

#include <algorithm>

namespace v {

// The kind "tabPanel": an empty panel with its bar on top.
class GUITabPanelViewFactory final : public KindFactory<GUIView, GUITabPanel> {
public:
  using KindFactory::KindFactory;
};

namespace {

GUITabPanelViewFactory gTabPanelFactory("tabPanel");

GUILayout *NewPanelLayout(bool vertical) {
  GUILayout *layout = vertical ? static_cast<GUILayout *>(new GUILayoutVertical)
                               : static_cast<GUILayout *>(new GUILayoutHorizontal);
  layout->SetSpacing({1.0f, 1.0f});
  return layout;
}

} // namespace

GUITabPanel::GUITabPanel() {
  GUILayout *column = NewPanelLayout(true);
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);

  tabBar = new GUITabBar;
  tabBar->SetFlag(GUIViewFlag::Reserved17, false);
  tabBar->tabSelectedEvent.AddHandler(
      EventHandler<GUITabPanel, std::uint64_t>(this, &GUITabPanel::OnTabSelected));
  tabBar->tabMiddleClickEvent.AddHandler(
      EventHandler<GUITabPanel, std::uint64_t>(this, &GUITabPanel::OnTabMiddleClick));
  AddView(tabBar);
  // The children list holds the bar now, so the reference from new is given up; tabBar stays
  // usable as long as the bar remains a child.
  tabBar->Release();
  tabBar->SetHeight(25.0f);

  pageContainer = new GUIView;
  pageContainer->SetFlag(GUIViewFlag::Reserved17, false);
  pageContainer->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  pageContainer->backgroundColor = GUITheme::Instance().GetColor("tabPanel.content.background");
  auto *pages = new GUILayoutStack;
  pages->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  pageContainer->SetLayout(pages);
  AddView(pageContainer);
  pageContainer->Release();
}

GUITabPanel::~GUITabPanel() = default;

std::size_t GUITabPanel::GetTabCount() const {
  return tabBar->GetTabCount();
}

// Both lists are checked, because AddTab and InsertTab give the bar its tab before the container
// has the page.
GUIView *GUITabPanel::GetTabView(std::size_t index) const {
  return index < GetTabCount() && index < pageContainer->children.size()
             ? pageContainer->children[index]
             : nullptr;
}

// A null page is refused before the bar is touched, so no tab without a page is added.
void GUITabPanel::AddTab(const std::string &title, GUIView *page) {
  if (!page)
    return;
  tabBar->AddTab(title);
  page->SetFlag(GUIViewFlag::FocusScope, true);
  page->SetVisible(false);
  pageContainer->AddView(page);
}

void GUITabPanel::InsertTab(std::size_t index, const std::string &title, GUIView *page) {
  if (!page)
    return;
  if (index >= GetTabCount()) {
    AddTab(title, page);
    return;
  }
  tabBar->InsertTab(index, title);
  page->SetVisible(false);
  pageContainer->InsertView(index, page);
  // With tab 2 selected, an insert at 1 pushes its page to 3. SelectTab(3) then hides the page at
  // 2, which is hidden already, and moves the bar's selection along.
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) >= index)
    SelectTab(selectedIndex + 1);
}

void GUITabPanel::RemoveTab(std::size_t index) {
  if (index >= GetTabCount())
    return;
  // The bar switches its selected button off and forgets it.
  tabBar->RemoveTab(index);
  pageContainer->RemoveViewAt(index);
  // With tab 2 of three selected, removing 0 gives SelectTab(1), the same page; removing 2 also
  // gives 1, the neighbour; with tab 0 selected and removed, 0 - 1 = -1 selects none.
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) >= index)
    SelectTab(selectedIndex - 1);
}

void GUITabPanel::RemoveAllTabs() {
  selectedIndex = -1;
  tabBar->RemoveAllTabs();
  pageContainer->RemoveAllViews();
}

void GUITabPanel::SelectTab(std::int32_t index) {
  const auto n = static_cast<std::int32_t>(GetTabCount());
  if (selectedIndex >= 0 && selectedIndex < n)
    if (GUIView *page = GetTabView(static_cast<std::size_t>(selectedIndex)))
      page->SetVisible(false);
  selectedIndex = index;
  tabBar->SelectTab(index);
  if (index >= 0 && index < n && tabBar->IsTabVisible(static_cast<std::size_t>(index)))
    if (GUIView *page = GetTabView(static_cast<std::size_t>(index)))
      page->SetVisible(true);
}

bool GUITabPanel::IsTabVisible(std::size_t index) const {
  return tabBar->IsTabVisible(index);
}

void GUITabPanel::SetTabVisible(std::size_t index, bool visible) {
  if (index >= GetTabCount())
    return;
  tabBar->SetTabVisible(index, visible);
  if (static_cast<std::int64_t>(index) == selectedIndex)
    if (GUIView *page = GetTabView(index))
      page->SetVisible(visible);
}

void GUITabPanel::SwapTabs(std::size_t a, std::size_t b) {
  const std::size_t n = GetTabCount();
  if (a == b || a >= n || b >= n || std::max(a, b) >= pageContainer->children.size())
    return;
  tabBar->SwapTabs(a, b);
  // Swapping the pointers in place takes and drops no reference, but the layouts are not told, so
  // both are marked invalid by hand.
  std::swap(pageContainer->children[a], pageContainer->children[b]);
  pageContainer->layout->valid = false;
  layout->valid = false;
  if (selectedIndex == static_cast<std::int32_t>(a))
    SelectTab(static_cast<std::int32_t>(b));
  else if (selectedIndex == static_cast<std::int32_t>(b))
    SelectTab(static_cast<std::int32_t>(a));
}

// The place among the children is the place on screen: first is above or left, last is below or
// right. Editing the list directly leaves the bar's reference as it is.
void GUITabPanel::MoveBar(bool toFront) {
  auto it = std::find(children.begin(), children.end(), tabBar);
  if (it == children.end())
    return;
  children.erase(it);
  if (toFront)
    children.insert(children.begin(), tabBar);
  else
    children.push_back(tabBar);
  layout->valid = false;
}

void GUITabPanel::SetTabPosition(std::int32_t position) {
  if (position == tabPosition)
    return;
  tabPosition = position;
  // The bar's size mode follows the axis: in a column it fills the width and keeps its height, in
  // a row the reverse. The pages fill both ways and need no change.
  switch (position) {
  case GUITabPosition::TOP:
  case GUITabPosition::BOTTOM:
    SetLayout(NewPanelLayout(true));
    tabBar->SetOrientation(position);
    tabBar->SetHeight(tabBar->tabHeight);
    tabBar->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
    MoveBar(position == GUITabPosition::TOP);
    break;
  case GUITabPosition::RIGHT:
  case GUITabPosition::LEFT:
    SetLayout(NewPanelLayout(false));
    tabBar->SetOrientation(position);
    tabBar->SetWidth(tabBar->tabWidth);
    tabBar->SetSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
    MoveBar(position == GUITabPosition::LEFT);
    break;
  default:
    break;
  }
}

bool GUITabPanel::OnTabSelected(void *, std::uint64_t &index) {
  const auto i = static_cast<std::int32_t>(index);
  // The bar reports clicks on the selected tab too; those end here without an event. SelectTab
  // comes first, so listeners already see the new selectedIndex.
  if (i != selectedIndex) {
    SelectTab(i);
    tabChangedEvent.Notify(this);
  }
  return true;
}

bool GUITabPanel::OnTabMiddleClick(void *, std::uint64_t &index) {
  tabMiddleClickEvent.Notify(this, index);
  return true;
}

GUIView *GUITabPanel::HitTest(const glm::vec2 &point, std::int32_t flagBit) {
  if (!GetFlag(GUIViewFlag::Visible) || !GetFlag(GUIViewFlag::Enabled))
    return nullptr;
  // First to last: the bar is tested before the pages it may overlap.
  const glm::vec2 local = ConvertPointToLocal(point);
  for (std::size_t i = 0; i < children.size(); ++i)
    if (GUIView *hit = children[i]->HitTest(local, flagBit))
      return hit;
  // The frame is in the same coordinates as the unconverted point, so that one is compared here;
  // points on the edges count as inside.
  const bool inside = frame.x <= point.x && point.x <= frame.x + frame.z && frame.y <= point.y &&
                      point.y <= frame.y + frame.w;
  if (inside && (flagBit == GUIViewFlag::Any || GetFlag(flagBit)))
    return this;
  return nullptr;
}

} // namespace v
