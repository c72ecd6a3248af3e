#include "v/v_GUIListViewHeaderView.h"

#include "v/v_GUI.h"

namespace v {

namespace {

// The display that shows the header; the current one while it is in no GUI.
Display *ShowingDisplay(GUIView &view) {
  GUI *gui = view.GetGUI();
  return gui != nullptr && gui->GetDisplay() != nullptr ? gui->GetDisplay() : Display::GetCurrent();
}

} // namespace

GUIListViewHeaderView::GUIListViewHeaderView() = default;
GUIListViewHeaderView::~GUIListViewHeaderView() = default;

void GUIListViewHeaderView::OnHoverEnter() {
  if (Display *display = ShowingDisplay(*this))
    display->PushCursor(Display::CURSOR_RESIZE_EW);
}

void GUIListViewHeaderView::OnHoverExit() {
  if (Display *display = ShowingDisplay(*this))
    display->PopCursor();
}

} // namespace v
