/*
 * Turns pointer events on a handle into a new height for another view. A press records the pointer
 * position and the target's size, and the moves that follow work from those two values. Entering
 * pushes a cursor and leaving pops it, so the two calls must come in pairs.
 */
#include "QVPreviewResizeView.h"

#include "v/v_GUI.h"
#include "v/v_Graphics2D.h"

#include <algorithm>

namespace {

// The display that shows the handle; the current one while it is in no GUI.
v::Display *ShowingDisplay(v::GUIView &view) {
  v::GUI *gui = view.GetGUI();
  return gui != nullptr && gui->GetDisplay() != nullptr ? gui->GetDisplay()
                                                        : v::Display::GetCurrent();
}

} // namespace

QVPreviewResizeView::QVPreviewResizeView(v::GUIView *target) : target(target) {
  name = "previewResize";
  SetFlag(v::GUIViewFlag::AcceptsPointer, true);
  SetFlag(v::GUIViewFlag::TracksHover, true);
}

QVPreviewResizeView::~QVPreviewResizeView() = default;

void QVPreviewResizeView::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  if (target == nullptr)
    return;
  pressPoint_ = {x, y};
  startSize_ = {target->frame.z, target->frame.w};
}

void QVPreviewResizeView::OnPointerMove(std::uint32_t, std::uint32_t, float, float y) {
  if (target == nullptr)
    return;
  // Measured from the press, not the previous move, so overshooting a limit adds no drift. Pressed
  // at y 300 on a 200 high target, y 340 gives 240, while y 900 gives 800, clamped to 500.
  const float height = std::clamp(y - pressPoint_.y + startSize_.y, kMinimumHeight, kMaximumHeight);
  target->SetSize({startSize_.x, height});
}

void QVPreviewResizeView::OnHoverEnter() {
  if (v::Display *display = ShowingDisplay(*this))
    display->PushCursor(frame.z > frame.w ? v::Display::CURSOR_RESIZE_NS
                                          : v::Display::CURSOR_RESIZE_EW);
}

void QVPreviewResizeView::OnHoverExit() {
  if (v::Display *display = ShowingDisplay(*this))
    display->PopCursor();
}

void QVPreviewResizeView::Draw(v::Graphics2D &g) {
  const v::Display *display = ShowingDisplay(*this);
  // The dot is 5 units across at content scale 1.
  const float radius = 2.5f * (display != nullptr ? display->GetContentScale() : 1.0f);
  // The renderer's origin is the parent's top-left, as for the frame.
  const glm::vec2 centre{frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f};
  g.FillCircle(centre, radius, {0.5f, 0.5f, 0.5f, 0.5f}, 0, 0);
}
