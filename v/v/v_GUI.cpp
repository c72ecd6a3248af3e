#include "v/v_GUI.h"

#include "v/v_EventHandler.h"

namespace v {

GUI::GUI(Display *display)
    : display_(display), width_(display->GetFrame().width), height_(display->GetFrame().height),
      scale_(display->GetContentScale()) {
  display_->orientationEvent.AddHandler(
      EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientationEvent));
  display_->resizeEvent.AddHandler(
      EventHandler<GUI, Display::ResizeEventData>(this, &GUI::OnResizeEvent));
}

GUI::~GUI() {
  display_->orientationEvent.RemoveHandler(
      EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientationEvent));
  display_->resizeEvent.RemoveHandler(
      EventHandler<GUI, Display::ResizeEventData>(this, &GUI::OnResizeEvent));
}

void GUI::ClosePopups() {}

void GUI::ResetInput() {}

bool GUI::HandleEditNotification(Notification *) {
  return false;
}

bool GUI::OnOrientationEvent(void *, DisplayOrientation::Type &) {
  ClosePopups();
  return false;
}

bool GUI::OnResizeEvent(void *, Display::ResizeEventData &data) {
  width_ = data.width;
  height_ = data.height;
  return false;
}

} // namespace v
