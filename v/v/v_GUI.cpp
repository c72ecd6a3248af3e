#include "v/v_GUI.h"

#include "v/v_EventHandler.h"
#include "v/v_Graphics2D.h"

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

Graphics2D *GUI::GetGraphics() {
  if (!graphics_) {
    graphics_ = std::make_unique<Graphics2D>(width_, height_, Graphics2D::kVertexCapacity,
                                             Graphics2D::kIndexCapacity);
    graphics_->SetPixelScale(display_->GetContentScale());
  }
  return graphics_.get();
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
