/*
 * Runs a bar of tabs in which a strip of buttons slides inside a clip view placed between two
 * scroll buttons. The strip's child list is the only record of the tabs, and a tab's index is its
 * place in it. Scrolling is held as scrollPosition, a fraction from 0 to 1, which UpdateScroll
 * turns into an animated strip offset. Changes of the strip's frame and of the layout lead back to
 * UpdateScroll, so it must tolerate being entered during its own slide. Draw carries the work that
 * waits for time or layout: button repeat and the pending reveal of the selected tab.
 */
#include "v/v_GUITabBar.h"

#include "v/v_GUIAnimator.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"
#include "v/v_Time.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

// Auto-repeat of a held scroll button, in microseconds.
constexpr std::int64_t kRepeatDelay = 300000;
constexpr std::int64_t kRepeatInterval = 80001;

// The framework clock in whole microseconds.
std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(GetElapsedMilliseconds() * 1000.0);
}

GUILayout *NewRow(bool vertical, const GUISizeMode &defaultMode) {
  GUILayout *layout = vertical ? static_cast<GUILayout *>(new GUILayoutVertical)
                               : static_cast<GUILayout *>(new GUILayoutHorizontal);
  layout->SetDefaultSizeMode(defaultMode);
  layout->SetSpacing({1.0f, 1.0f});
  return layout;
}

constexpr GUISizeMode kRowDefault{GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f};
constexpr GUISizeMode kColumnDefault{GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f};

} // namespace

// --- construction --------------------------------------------------------------------

GUITabBar::GUITabBar()
    : repeatTime(NowMicroseconds()),
      tabBackgroundColor(GUITheme::Instance().GetColor("tabPanel.header.background.off")),
      selectedTabBackgroundColor(GUITheme::Instance().GetColor("tabPanel.header.background.on")),
      tabTextColor(GUITheme::Instance().GetColor("tabPanel.header.text.off")),
      selectedTabTextColor(GUITheme::Instance().GetColor("tabPanel.header.text.on")) {
  SetFlag(GUIViewFlag::AcceptsScroll, true);
  SetLayout(NewRow(false, kRowDefault));

  tabStrip = new GUIView;
  tabStrip->SetLayout(NewRow(false, kRowDefault));
  tabStrip->SetSizeMode({GUISizeMode::WRAP, GUISizeMode::FILL, 1.0f, 1.0f});
  tabStrip->frameChanged.AddHandler(
      EventHandler<GUITabBar, VoidEventArg>(this, &GUITabBar::OnStripFrameChanged));

  auto makeScrollButton = [this](std::int32_t horizontal, std::int32_t icon) {
    auto *button = new GUIButton;
    button->SetVisible(false);
    button->SetWidth(30.0f);
    button->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
    button->SetAlignment({horizontal, GUIAlignment::MIDDLE});
    button->clickedEvent.AddHandler(
        EventHandler<GUITabBar, bool>(this, &GUITabBar::OnScrollButton));
    // The icon is the button's only content.
    button->RemoveAllViews();
    // RemoveAllViews took the label out of the button, so the pointer is cleared with it.
    button->label = nullptr;
    auto *standardIcon = new GUIStandardIcon(icon);
    standardIcon->name = "icon";
    standardIcon->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
    standardIcon->SetSize({3.0f, 4.0f});
    button->AddView(standardIcon);
    standardIcon->Release();
    AddView(button);
    button->Release();
    return button;
  };

  scrollBackButton = makeScrollButton(GUIAlignment::LEFT, GUIStandardIcon::TRIANGLE_LEFT);

  clipView = new GUIView;
  auto *stack = new GUILayoutStack;
  // Children keep the position they are given: the animator moves the strip.
  stack->SetDefaultAlignment({GUIAlignment::NONE, GUIAlignment::NONE});
  stack->SetDefaultSizeMode(kRowDefault);
  clipView->SetLayout(stack);
  clipView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  AddView(clipView);
  clipView->Release();

  scrollForwardButton = makeScrollButton(GUIAlignment::RIGHT, GUIStandardIcon::TRIANGLE_RIGHT);

  // The strip joins last: a change of its frame calls UpdateScroll, which dereferences both scroll
  // buttons and the clip view.
  clipView->AddView(tabStrip);
  tabStrip->Release();
  UpdateScroll();
}

GUITabBar::~GUITabBar() {
  // The strip dies with the children; it must not call back into a bar that
  // is half gone.
  tabStrip->frameChanged.RemoveHandler(
      EventHandler<GUITabBar, VoidEventArg>(this, &GUITabBar::OnStripFrameChanged));
}

// --- tabs --------------------------------------------------------------------------------

std::size_t GUITabBar::GetTabCount() const {
  return tabStrip->children.size();
}

const std::vector<GUIView *> &GUITabBar::GetTabButtons() const {
  return tabStrip->children;
}

// An index out of range gives null, which the callers below rely on. The cast is unchecked and
// holds only while the strip contains nothing but GUITabBarButton, the type InsertTab adds.
GUITabBarButton *GUITabBar::GetTabButton(std::size_t index) const {
  return index < GetTabCount() ? static_cast<GUITabBarButton *>(tabStrip->children[index])
                               : nullptr;
}

void GUITabBar::ApplyColors(GUITabBarButton &tab) const {
  tab.offBackgroundColor = tabBackgroundColor;
  tab.onBackgroundColor = selectedTabBackgroundColor;
  tab.foregroundColor = tabTextColor;
  tab.onTextColor = selectedTabTextColor;
  tab.UpdateColors();
}

// Wires the new tab before it enters the strip, so colours, size and handlers are in place when
// the strip's frame first changes. No selection is made.
void GUITabBar::InsertTab(std::size_t index, const std::string &title) {
  auto *tab = new GUITabBarButton;
  tab->manualState = true;
  if (tab->label) {
    tab->label->shadow = true;
    tab->label->SetText(title);
  }
  tab->SetSize({tabWidth, tabHeight});
  ApplyColors(*tab);
  tab->clickedEvent.AddHandler(EventHandler<GUITabBar, bool>(this, &GUITabBar::OnTabClicked));
  tab->middleClickEvent.AddHandler(
      EventHandler<GUITabBar, VoidEventArg>(this, &GUITabBar::OnTabMiddleClick));
  tabStrip->InsertView(index, tab);
  tab->Release();
}

void GUITabBar::AddTab(const std::string &title) {
  InsertTab(GetTabCount(), title);
}

void GUITabBar::RemoveTab(std::size_t index) {
  GUITabBarButton *tab = GetTabButton(index);
  if (!tab)
    return;
  // Removing the selected tab leaves no selection: no neighbour takes over and tabSelectedEvent
  // does not fire.
  if (static_cast<std::int64_t>(index) == selectedIndex) {
    tab->SetOn(false);
    selectedIndex = -1;
  }
  tabStrip->RemoveView(tab);
}

void GUITabBar::RemoveAllTabs() {
  selectedIndex = -1;
  tabStrip->RemoveAllViews();
}

// Fires no event; OnTabClicked does that for clicks. A negative index clears the selection, and an
// index past the end is stored though no tab is switched on.
void GUITabBar::SelectTab(std::int32_t index) {
  if (selectedIndex >= 0)
    if (GUITabBarButton *old = GetTabButton(static_cast<std::size_t>(selectedIndex)))
      old->SetOn(false);
  selectedIndex = index;
  if (index >= 0)
    if (GUITabBarButton *tab = GetTabButton(static_cast<std::size_t>(index)))
      tab->SetOn(true);
  // The reveal is left to Draw, because a tab just added may have no usable frame yet.
  revealSelected_ = index >= 0;
}

std::string GUITabBar::GetTabTitle(std::size_t index) const {
  GUITabBarButton *tab = GetTabButton(index);
  return tab && tab->label ? tab->label->text : std::string();
}

void GUITabBar::SetTabTitle(std::size_t index, const std::string &title) {
  GUITabBarButton *tab = GetTabButton(index);
  if (tab && tab->label)
    tab->label->SetText(title);
}

bool GUITabBar::IsTabVisible(std::size_t index) const {
  GUITabBarButton *tab = GetTabButton(index);
  return tab && tab->GetFlag(GUIViewFlag::Visible);
}

// A hidden tab keeps its place in the strip, so the other indices do not shift.
void GUITabBar::SetTabVisible(std::size_t index, bool visible) {
  if (GUITabBarButton *tab = GetTabButton(index))
    tab->SetVisible(visible);
}

void GUITabBar::SwapTabs(std::size_t a, std::size_t b) {
  if (a == b || a >= GetTabCount() || b >= GetTabCount())
    return;
  std::swap(tabStrip->children[a], tabStrip->children[b]);
  // Swapping the child pointers directly does not tell the layout, so it is marked stale by hand;
  // without this the tabs could keep their old places.
  tabStrip->layout->valid = false;
}

// --- look ----------------------------------------------------------------------------------

void GUITabBar::SetTabBackgroundColor(const glm::vec4 &color) {
  // The colour is kept for tabs inserted later and written to those already there; the three
  // setters after this work the same way. An equal colour returns early, so a colour an owner set
  // on a single tab survives.
  if (color == tabBackgroundColor)
    return;
  tabBackgroundColor = color;
  for (GUIView *view : tabStrip->children) {
    auto *tab = static_cast<GUITabBarButton *>(view);
    tab->offBackgroundColor = color;
    tab->UpdateColors();
  }
}

void GUITabBar::SetSelectedTabColor(const glm::vec4 &color) {
  if (color == selectedTabBackgroundColor)
    return;
  selectedTabBackgroundColor = color;
  for (GUIView *view : tabStrip->children) {
    auto *tab = static_cast<GUITabBarButton *>(view);
    tab->onBackgroundColor = color;
    tab->UpdateColors();
  }
}

void GUITabBar::SetTabTextColor(const glm::vec4 &color) {
  if (color == tabTextColor)
    return;
  tabTextColor = color;
  for (GUIView *view : tabStrip->children) {
    auto *tab = static_cast<GUITabBarButton *>(view);
    tab->foregroundColor = color;
    tab->UpdateColors();
  }
}

void GUITabBar::SetSelectedTabTextColor(const glm::vec4 &color) {
  if (color == selectedTabTextColor)
    return;
  selectedTabTextColor = color;
  for (GUIView *view : tabStrip->children) {
    auto *tab = static_cast<GUITabBarButton *>(view);
    tab->onTextColor = color;
    tab->UpdateColors();
  }
}

void GUITabBar::SetTabWidth(float width) {
  if (width == tabWidth)
    return;
  tabWidth = width;
  for (GUIView *tab : tabStrip->children)
    tab->SetWidth(width);
}

void GUITabBar::SetTabHeight(float height) {
  if (height == tabHeight)
    return;
  tabHeight = height;
  for (GUIView *tab : tabStrip->children)
    tab->SetHeight(height);
}

void GUITabBar::SetScrollIcon(GUIButton &button, std::int32_t kind, float width, float height) {
  // Does nothing when the button has no view named "icon" or that view is of another type, as when
  // an owner has replaced it.
  if (auto *standardIcon = dynamic_cast<GUIStandardIcon *>(button.FindView("icon"))) {
    standardIcon->kind = kind;
    standardIcon->SetSize({width, height});
  }
}

void GUITabBar::SetOrientation(std::int32_t position) {
  if (position == orientation)
    return;
  orientation = position;
  const bool column = position == GUITabPosition::RIGHT || position == GUITabPosition::LEFT;
  if (column) {
    SetLayout(NewRow(true, kColumnDefault));
    // WRAP lies along the bar, so StripLength measures the tabs themselves; FILL lies across it.
    tabStrip->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
    for (GUIButton *button : {scrollBackButton, scrollForwardButton}) {
      button->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
      button->SetHeight(tabHeight);
    }
    SetScrollIcon(*scrollBackButton, GUIStandardIcon::TRIANGLE_UP, 4.0f, 3.0f);
    SetScrollIcon(*scrollForwardButton, GUIStandardIcon::TRIANGLE_DOWN, 4.0f, 3.0f);
    tabStrip->SetLayout(NewRow(true, kColumnDefault));
  } else {
    SetLayout(NewRow(false, kRowDefault));
    tabStrip->SetSizeMode({GUISizeMode::WRAP, GUISizeMode::FILL, 1.0f, 1.0f});
    for (GUIButton *button : {scrollBackButton, scrollForwardButton}) {
      button->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
      button->SetWidth(tabHeight);
    }
    SetScrollIcon(*scrollBackButton, GUIStandardIcon::TRIANGLE_LEFT, 3.0f, 4.0f);
    SetScrollIcon(*scrollForwardButton, GUIStandardIcon::TRIANGLE_RIGHT, 3.0f, 4.0f);
    // Values other than the four positions keep the strip's layout.
    if (position == GUITabPosition::TOP || position == GUITabPosition::BOTTOM)
      tabStrip->SetLayout(NewRow(false, kRowDefault));
  }
  UpdateScroll();
}

void GUITabBar::SetScrollMode(std::int32_t mode) {
  if (mode != scrollMode)
    scrollMode = mode;
  UpdateScroll();
}

// --- scrolling ---------------------------------------------------------------------------

bool GUITabBar::IsVertical() const {
  return orientation == GUITabPosition::RIGHT || orientation == GUITabPosition::LEFT;
}

// Frames hold x, y, width and height in that order, so .w is the height and .z the width.
float GUITabBar::StripLength() const {
  return IsVertical() ? tabStrip->frame.w : tabStrip->frame.z;
}

float GUITabBar::ClipLength() const {
  return IsVertical() ? clipView->frame.w : clipView->frame.z;
}

void GUITabBar::UpdateScroll() {
  const float clip = ClipLength();
  const float strip = StripLength();
  const float own = IsVertical() ? frame.w : frame.z;
  bool show = false;
  // The strip is compared with the bar, not with the clip view, so the answer does not depend on
  // whether the buttons are now taking space from the clip view.
  if (scrollMode == GUIScrollbarMode::AUTO)
    show = strip > own;
  else if (scrollMode == GUIScrollbarMode::ALWAYS)
    show = true;
  scrollBackButton->SetVisible(show);
  scrollForwardButton->SetVisible(show);
  clipView->SetFlag(GUIViewFlag::ClipChildren, show);
  // With the buttons hidden the strip goes back to its start, so a position set elsewhere, such as
  // by RevealSelectedTab, lasts only while they show.
  if (!show)
    scrollPosition = 0.0f;

  // The overhang times the fraction: a strip of 500 in a clip of 300 at position 0.5 gives -(200)
  // * 0.5 = -100.
  const float target = -(strip - clip) * scrollPosition;
  const float offset = IsVertical() ? tabStrip->frame.y : tabStrip->frame.x;
  // Each animation step changes the strip's frame and so calls this again:
  // a slide already on its way to the same place goes on (a new request
  // would first put the strip at the end and make every slide a jump). A
  // slide heading elsewhere is redirected, even when the strip happens to
  // be at the new place already.
  GUIAnimator &animator = GUIAnimator::Instance();
  if (animator.IsAnimating(tabStrip)) {
    if (slideTarget_ == target)
      return;
  } else if (offset == target) {
    return;
  }
  // Stored before Animate, since a frame change made there comes straight back into this method
  // and is compared with it.
  slideTarget_ = target;
  GUIAnimation animation;
  animation.startTime = GetElapsedMilliseconds();
  // One pixel per millisecond.
  animation.duration = std::fabs(target - offset);
  animation.start = tabStrip->frame;
  animation.target = tabStrip->frame;
  if (IsVertical())
    animation.target.y = target;
  else
    animation.target.x = target;
  animation.interpolate = [](float a, float b, float t) { return (1.0f - t) * a + t * b; };
  animation.completion = [] {};
  animator.Animate(tabStrip, animation);
}

void GUITabBar::ScrollStep(bool backwards) {
  const float room = StripLength() - ClipLength();
  // While the strip fits there is nothing to scroll (and no step size).
  if (!(room > 0.0f))
    return;
  // Three quarters of a tab as a fraction of the room: with tabs of 100, a strip of 500 and a clip
  // of 300, 100 / 200 * 0.75 = 0.375, which moves the strip by 75. From 0.75 the next step forward
  // is clamped to 1.
  const float step = (IsVertical() ? tabHeight : tabWidth) / room * 0.75f;
  scrollPosition = std::clamp(scrollPosition + (backwards ? -step : step), 0.0f, 1.0f);
  UpdateScroll();
}

bool GUITabBar::OnStripFrameChanged(void *, VoidEventArg &) {
  UpdateScroll();
  return false;
}

void GUITabBar::OnLayout() {
  UpdateScroll();
}

// Only the sign of dy counts: one event is one step, back for a positive value and forward
// otherwise.
void GUITabBar::OnScroll(float, float, float, float dy) {
  ScrollStep(dy > 0.0f);
}

bool GUITabBar::OnScrollButton(void *sender, bool &pressed) {
  repeatTime = NowMicroseconds();
  scrollButtonHeld = pressed;
  if (pressed)
    return false;
  // A hold that reached the repeat has already stepped in Draw, so its release only ends the
  // repeat; a short click steps here.
  if (repeating)
    repeating = false;
  else
    ScrollStep(sender == scrollBackButton);
  return true;
}

// True means the request is settled, even if nothing moved; false keeps revealSelected_ set, and
// Draw tries again on the next frame.
bool GUITabBar::RevealSelectedTab() {
  GUITabBarButton *tab =
      selectedIndex >= 0 ? GetTabButton(static_cast<std::size_t>(selectedIndex)) : nullptr;
  // No tab, or a hidden one: there is nothing to show.
  if (!tab || !tab->GetFlag(GUIViewFlag::Visible))
    return true;
  const float clip = ClipLength();
  const float start = IsVertical() ? tab->frame.y : tab->frame.x;
  const float length = IsVertical() ? tab->frame.w : tab->frame.z;
  // The tab's frame cannot be relied on while the layout is stale or a length is zero.
  if (!tabStrip->layout->valid || !(clip > 0.0f) || !(length > 0.0f))
    return false;
  const float room = StripLength() - clip;
  // A strip that fits does not scroll; a tab longer than the clip view
  // cannot be shown whole, and the strip stays where the user left it.
  if (!(room > 0.0f) || length > clip)
    return true;
  // Computed from scrollPosition, not read from the strip's frame, which may still be partway
  // through a slide.
  const float offset = -room * scrollPosition;
  float wanted = offset;
  // The strip moves just far enough: with a clip of 300, room of 200 and offset 0, a tab from 350
  // to 450 ends past 300, so wanted is 300 - 350 - 100 = -150 and the position becomes 150 / 200 =
  // 0.75.
  if (start + offset < 0.0f)
    wanted = -start;
  else if (start + length + offset > clip)
    wanted = clip - start - length;
  if (wanted == offset)
    return true;
  scrollPosition = std::clamp(-wanted / room, 0.0f, 1.0f);
  UpdateScroll();
  return true;
}

void GUITabBar::Draw(Graphics2D &) {
  if (revealSelected_ && RevealSelectedTab())
    revealSelected_ = false;
  if (!scrollButtonHeld)
    return;
  const std::int64_t now = NowMicroseconds();
  // repeatTime still holds the press here, so the frame that starts the repeat also passes the
  // interval test and steps at once; later steps are timed from the one before.
  if (!repeating && now - repeatTime > kRepeatDelay)
    repeating = true;
  if (!repeating || now - repeatTime < kRepeatInterval)
    return;
  repeatTime = now;
  if (scrollBackButton->on) {
    ScrollStep(true);
  } else if (scrollForwardButton->on) {
    ScrollStep(false);
  } else {
    // The pointer left the button: the repeat ends.
    scrollButtonHeld = false;
    repeating = false;
  }
}

// --- input -----------------------------------------------------------------------------------

std::int32_t GUITabBar::IndexOf(const void *tab) const {
  const auto &tabs = tabStrip->children;
  // Looked up by address on each event, so the index is right after insertions, removals and
  // swaps. A sender that is no longer in the strip gives -1, and the handlers ignore it.
  auto it = std::find(tabs.begin(), tabs.end(), tab);
  return it == tabs.end() ? -1 : static_cast<std::int32_t>(it - tabs.begin());
}

bool GUITabBar::OnTabClicked(void *sender, bool &pressed) {
  if (pressed)
    return true;
  const std::int32_t index = IndexOf(sender);
  if (index >= 0) {
    // Selected before the event, so handlers already see the new selectedIndex. A click on the
    // selected tab fires again.
    SelectTab(index);
    tabSelectedEvent.Notify(this, static_cast<std::uint64_t>(index));
  }
  return true;
}

bool GUITabBar::OnTabMiddleClick(void *sender, VoidEventArg &) {
  const std::int32_t index = IndexOf(sender);
  if (index >= 0)
    tabMiddleClickEvent.Notify(this, static_cast<std::uint64_t>(index));
  return true;
}

GUIView *GUITabBar::HitTest(const glm::vec2 &point, std::int32_t flagBit) {
  if (!GetFlag(GUIViewFlag::Visible) || !GetFlag(GUIViewFlag::Enabled))
    return nullptr;
  // The scroll buttons lie over the ends of the strip.
  const glm::vec2 local = ConvertPointToLocal(point);
  if (GUIView *hit = scrollBackButton->HitTest(local, flagBit))
    return hit;
  if (GUIView *hit = scrollForwardButton->HitTest(local, flagBit))
    return hit;
  // The base version takes the point in the same coordinates as this method, so it gets the
  // unconverted one.
  return GUIView::HitTest(point, flagBit);
}

} // namespace v
