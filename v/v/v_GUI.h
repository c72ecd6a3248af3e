#pragma once

#include "v/v_Display.h"

#include <memory>

namespace v {

class Graphics2D;
class Notification;

// The root of a display's views. Views, popups, pointer capture and keyboard
// focus arrive with the view toolkit; until then the root holds none, so the
// operations below have nothing to act on but keep their contracts.
class GUI {
public:
  explicit GUI(Display *display);
  virtual ~GUI();
  GUI(const GUI &) = delete;
  GUI &operator=(const GUI &) = delete;

  Display *GetDisplay() const { return display_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  float GetScale() const { return scale_; }
  // The root's 2D renderer, made on first use for the display's size with
  // the display's content scale as its pixel scale.
  Graphics2D *GetGraphics();

  // Removes every open popup.
  void ClosePopups();
  // Cancels captured pointers and clears the keyboard focus.
  void ResetInput();
  // Routes an edit notification to the focused text view; false when no text
  // view has the focus.
  bool HandleEditNotification(Notification *notification);

private:
  bool OnOrientationEvent(void *sender, DisplayOrientation::Type &orientation);
  bool OnResizeEvent(void *sender, Display::ResizeEventData &data);

  Display *display_;
  int width_;
  int height_;
  float scale_;
  std::unique_ptr<Graphics2D> graphics_;
};

} // namespace v
