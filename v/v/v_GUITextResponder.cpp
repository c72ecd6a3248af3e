/*
 * Swaps the mouse cursor over text widgets through the display's cursor stack, looked up afresh on
 * each hover event.
 */
#include "v/v_GUITextResponder.h"

#include "v/v_Display.h"
#include "v/v_GUI.h"

namespace v {

GUITextResponder::GUITextResponder() = default;

GUITextResponder::GUITextResponder(const glm::vec4 &frame, const glm::vec4 &backgroundColor)
    : GUIView(frame, backgroundColor) {}

void GUITextResponder::OnHoverEnter() {
  GUI *gui = GetGUI();
  if (Display *display = gui ? gui->GetDisplay() : nullptr) {
    display->PushCursor(Display::CURSOR_IBEAM);
    mHoverCursorPushed = true;
  }
}

void GUITextResponder::OnHoverExit() {
  GUI *gui = GetGUI();
  Display *display = gui ? gui->GetDisplay() : nullptr;
  // If enter found no display, nothing was pushed, and a pop here would take off another owner's
  // cursor.
  if (display && mHoverCursorPushed)
    display->PopCursor();
  mHoverCursorPushed = false;
}

} // namespace v
