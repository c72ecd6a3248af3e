/*
 * Manages a column of collapsible panels, each a view with a child named "header" and a child
 * named "content". InsertPanel builds a panel and wires its header; a click reaches
 * OnHeaderClicked, which finds the panel and uses SetPanelExpanded, as TogglePanel does. Animated
 * changes run in the shared GUIAnimator, while restStates_ keeps, by panel pointer, the layout
 * values to put back at the end. Panel indices are positions in panelsView's child list, so they
 * shift when panels are inserted or removed.
 */
#include "v/v_GUIPanelList.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUIAnimator.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUITheme.h"
#include "v/v_Time.h"

namespace v {

// The kind "panelList": a list at indentation level 0.
class panelListViewFactory final : public KindFactory<GUIView, GUIPanelList> {
public:
  using KindFactory::KindFactory;
};

namespace {

panelListViewFactory gPanelListFactory("panelList");

// Serves both the list and the inside of each panel: children fill the width, keep their own
// height and stand 1 apart.
GUILayoutVertical *NewColumn() {
  auto *column = new GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  return column;
}

// Null is accepted because the list may have no parent when SetPanelExpanded passes it on.
void Invalidate(GUIView *view) {
  if (view)
    view->layout->valid = false;
}

} // namespace

GUIPanelList::GUIPanelList(std::int32_t level) : indentLevel(level) {
  SetFlag(GUIViewFlag::FocusScope, true);
  backgroundColor = GUITheme::Instance().GetColor("panelList.background");
  auto *row = new GUILayoutHorizontal;
  row->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(row);

  panelsView = new GUIView;
  panelsView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  panelsView->SetLayout(NewColumn());
  AddView(panelsView);
  panelsView->Release();
}

GUIPanelList::~GUIPanelList() = default;

void GUIPanelList::InsertPanel(std::size_t index, const std::string &title, GUIView *content) {
  if (!content)
    return;
  auto *panel = new GUIView;
  panel->SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
  panel->SetLayout(NewColumn());

  auto *header = new GUIPanelHeader(this, title);
  header->SetHeight(25.0f);
  // Replaces the left padding of 7 from the header's constructor: level 0 stays at 7, level 2
  // gives 2 * 12 + 7 = 31.
  header->layout->SetPadding({0.0f, 0.0f, static_cast<float>(indentLevel) * 12.0f + 7.0f, 0.0f});
  // The content's visibility decides the first state, so content handed over hidden starts as a
  // collapsed panel.
  header->SetExpanded(content->GetFlag(GUIViewFlag::Visible));
  header->clickedEvent.AddHandler(
      EventHandler<GUIPanelList, VoidEventArg>(this, &GUIPanelList::OnHeaderClicked));
  header->name = "header";
  // Overwrites the name the caller gave. The name is the key for later lookups, so content renamed
  // afterwards is no longer found as "content".
  content->name = "content";
  panel->AddView(header);
  header->Release();
  // Added after the header so that it lies below it in the column. The caller's own reference to
  // the content is not released here.
  panel->AddView(content);

  panelsView->InsertView(index, panel);
  panel->Release();
  Invalidate(this);
}

void GUIPanelList::AddPanel(const std::string &title, GUIView *content) {
  InsertPanel(GetPanelCount(), title, content);
}

void GUIPanelList::RemovePanel(std::size_t index) {
  if (index >= GetPanelCount())
    return;
  // Erased while the index still leads to this panel. A leftover entry could be taken for that of
  // a later panel allocated at the same address.
  restStates_.erase(panelsView->children[index]);
  panelsView->RemoveViewAt(index);
}

void GUIPanelList::RemoveAllPanels() {
  restStates_.clear();
  panelsView->RemoveAllViews();
}

void GUIPanelList::SetPanelVisible(std::size_t index, bool visible) {
  // Hides or shows the whole panel, header included, without touching its expanded state.
  if (index < GetPanelCount())
    panelsView->children[index]->SetVisible(visible);
}

void GUIPanelList::SetPanelExpanded(std::size_t index, bool expanded, bool animated) {
  if (index >= GetPanelCount())
    return;
  GUIView *panel = panelsView->children[index];
  auto *header = dynamic_cast<GUIPanelHeader *>(panel->FindView("header"));
  GUIView *content = panel->FindView("content");
  if (!header || !content)
    return;
  // The arrow changes at once, even when animated, so IsPanelExpanded reports the goal during the
  // movement and a second click reverses it.
  header->SetExpanded(expanded);

  if (!animated) {
    content->SetVisible(expanded);
  } else {
    GUIAnimator &animator = GUIAnimator::Instance();
    // Taken only when the panel is at rest. During an animation the panel has a temporary height
    // and FIXED mode, and saving those would make them permanent.
    if (!animator.IsAnimating(panel))
      restStates_[panel] = {panel->sizeMode, panel->frame, content->frame};
    const RestState rest = restStates_[panel];
    const glm::vec4 &p = panel->frame;
    const float hh = header->frame.w;
    const float ch = content->frame.w;

    // With WRAP the layout would size the panel to its content; FIXED leaves the height to the
    // animation.
    panel->SetSizeMode({rest.sizeMode.h, GUISizeMode::FIXED, 1.0f, 1.0f});
    // The content keeps its full height while the panel is shorter, so the part that sticks out
    // must be clipped.
    panel->SetFlag(GUIViewFlag::ClipChildren, true);
    // Shown when closing too, so it stays in view while the panel shrinks; the completion hides
    // it.
    content->SetVisible(true);

    GUIAnimation animation;
    animation.startTime = GetElapsedMilliseconds();
    // Taller content takes longer: a height of 200 gives 200 / 25 + 50 = 58, and a height of 0
    // still gives 50.
    animation.duration = static_cast<double>(ch) / 25.0 + 50.0;
    const glm::vec4 shut{p.x, p.y, p.z, hh};
    // With a header of 25 and content of 200, opening runs from height 25 to 225 and closing runs
    // back.
    const glm::vec4 open{p.x, p.y, p.z, hh + ch};
    animation.start = expanded ? shut : open;
    animation.target = expanded ? open : shut;
    // The completion may run from the panel's destructor after the list is
    // gone, so it captures values only, never the list.
    animation.completion = [panel, content, rest, expanded] {
      panel->SetFrame(rest.panelFrame);
      // Gives back the size mode from before the animation, normally WRAP, so the next layout
      // works out the height from the content again.
      panel->SetSizeMode(rest.sizeMode);
      panel->SetFlag(GUIViewFlag::ClipChildren, false);
      content->SetFrame(rest.contentFrame);
      content->SetVisible(expanded);
      content->layout->valid = false;
    };
    animator.Animate(panel, animation);
  }
  // A new panel height moves the panels below it and can change the height of the list, so the
  // column, the list and the list's parent are laid out again.
  Invalidate(panelsView);
  Invalidate(this);
  Invalidate(parent);
}

void GUIPanelList::SetPanelTitle(std::size_t index, const std::string &title) {
  if (GUIPanelHeader *header = GetPanelHeader(index))
    header->SetTitle(title);
}

void GUIPanelList::SetPanelIcon(std::size_t index, std::int32_t kind) {
  if (GUIPanelHeader *header = GetPanelHeader(index))
    header->SetIcon(kind);
}

std::int64_t GUIPanelList::IndexOfPanel(const std::string &title) const {
  // Titles need not be unique; the first exact match wins. A panel without a header is skipped.
  for (std::size_t i = 0; i < GetPanelCount(); ++i)
    if (GUIPanelHeader *header = GetPanelHeader(i); header && header->titleLabel->text == title)
      return static_cast<std::int64_t>(i);
  return -1;
}

std::int64_t GUIPanelList::IndexOfPanelView(const GUIView *panel) const {
  for (std::size_t i = 0; i < GetPanelCount(); ++i)
    if (panelsView->children[i] == panel)
      return static_cast<std::int64_t>(i);
  return -1;
}

std::int64_t GUIPanelList::IndexOfPanelWithContentName(const std::string &contentName) const {
  for (std::size_t i = 0; i < GetPanelCount(); ++i)
    if (GUIView *content = GetPanelContent(i); content && content->name == contentName)
      return static_cast<std::int64_t>(i);
  return -1;
}

bool GUIPanelList::IsPanelExpanded(std::size_t index) const {
  GUIPanelHeader *header = GetPanelHeader(index);
  // A bad index or a missing header counts as collapsed.
  return header && header->IsExpanded();
}

GUIPanelHeader *GUIPanelList::GetPanelHeader(std::size_t index) const {
  if (index >= GetPanelCount())
    return nullptr;
  // The cast gives null when the child named "header" is of another type, so callers need just one
  // null check.
  return dynamic_cast<GUIPanelHeader *>(panelsView->children[index]->FindView("header"));
}

GUIView *GUIPanelList::GetPanelContent(std::size_t index) const {
  return index < GetPanelCount() ? panelsView->children[index]->FindView("content") : nullptr;
}

void GUIPanelList::SetPanelContent(std::size_t index, GUIView *content) {
  if (index >= GetPanelCount() || !content)
    return;
  GUIView *panel = panelsView->children[index];
  // A running toggle's completion touches the content it began with: it
  // ends now, while that content still exists.
  GUIAnimator::Instance().Finish(panel);
  // The old content leaves first, so the name "content" does not stand for two children at once.
  if (GUIView *old = panel->FindView("content"))
    panel->RemoveView(old);
  content->name = "content";
  panel->AddView(content);
  // The arrow follows the new content's visibility, not the state the panel had before.
  if (GUIPanelHeader *header = GetPanelHeader(index))
    header->SetExpanded(content->GetFlag(GUIViewFlag::Visible));
}

void GUIPanelList::TogglePanel(std::size_t index, bool animated) {
  // For a bad index IsPanelExpanded gives false, and SetPanelExpanded then rejects the index, so
  // nothing happens.
  SetPanelExpanded(index, !IsPanelExpanded(index), animated);
}

bool GUIPanelList::OnHeaderClicked(void *sender, VoidEventArg &) {
  for (std::size_t i = 0; i < GetPanelCount(); ++i) {
    // The position is looked up at each click because insertions and removals may have moved the
    // panel since its header was wired.
    if (panelsView->children[i]->FindView("header") != sender)
      continue;
    SetPanelExpanded(i, !IsPanelExpanded(i), true);
    // Stored before the event is raised, so its handlers can read which panel was toggled.
    lastToggledIndex = i;
    panelToggledEvent.Notify(this, VoidEventArg{});
    // A handler may have changed the list, so the loop must not go on over it.
    break;
  }
  return false;
}

} // namespace v
