#include "v/v_GUISplitViewSplitter.h"

#include "v/v_Display.h"
#include "v/v_GUI.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_Graphics2D.h"

#include <algorithm>

namespace v {

GUISplitViewSplitter::GUISplitViewSplitter() {
  SetFlag(GUIViewFlag::TracksHover, true);
  auto *stack = new GUILayoutStack;
  stack->SetDefaultAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  SetLayout(stack);
  backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  // The split view's thickness at scale 1.
  SetWidth(9.0f);
  SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
}

GUISplitViewSplitter::~GUISplitViewSplitter() = default;

namespace {

// The display that shows the splitter; the current one while it is in no GUI.
Display *ShowingDisplay(GUIView &view) {
  GUI *gui = view.GetGUI();
  return gui != nullptr && gui->GetDisplay() != nullptr ? gui->GetDisplay() : Display::GetCurrent();
}

} // namespace

void GUISplitViewSplitter::OnHoverEnter() {
  if (Display *display = ShowingDisplay(*this))
    display->PushCursor(frame.z > frame.w ? Display::CURSOR_RESIZE_NS : Display::CURSOR_RESIZE_EW);
}

void GUISplitViewSplitter::OnHoverExit() {
  if (Display *display = ShowingDisplay(*this))
    display->PopCursor();
}

void GUISplitViewSplitter::Draw(Graphics2D &g) {
  // The renderer's origin is the parent's top-left, as for the frame.
  const glm::vec2 centre{frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f};
  g.FillCircle(centre, 0.3f * std::min(frame.z, frame.w), {0.5f, 0.5f, 0.5f, 0.5f}, 0, 0);
}

} // namespace v
