#include "v/v_GUITabBarButton.h"

namespace v {

GUITabBarButton::GUITabBarButton() = default;

GUITabBarButton::~GUITabBarButton() = default;

void GUITabBarButton::OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) {
  if (button == 1) {
    // With manualState the cancel changes no state; it only ends the press.
    GUIButton::OnPointerCancel(id, button, x, y);
    middleClickEvent.Notify(this);
    return;
  }
  GUIButton::OnPointerUp(id, button, x, y);
}

} // namespace v
