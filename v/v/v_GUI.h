#pragma once

#include "v/v_Display.h"
#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <memory>
#include <string>

namespace v {

class Graphics2D;
class Notification;

// The root of a display's views. Popups, pointer capture and keyboard focus
// arrive with the view toolkit; until then the operations below have nothing
// to act on but keep their contracts.
//
// Pick mode: while it is on, a press on a view whose tags hold the pick tag
// is meant to pick the view (pickEvent, sender the GUI) instead of reaching
// it; the pointer dispatch that raises it comes with the toolkit's input.
class GUI : public GUIView {
public:
  explicit GUI(Display *display);
  ~GUI() override;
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

  bool IsPickMode() const { return pickMode_; }
  void SetPickMode(bool on) { pickMode_ = on; }
  const std::string &GetPickTag() const { return pickTag_; }
  void SetPickTag(const std::string &tag) { pickTag_ = tag; }

  // Delivered at once, with the GUI as sender and the picked view.
  Event<GUIView *> pickEvent;

private:
  bool OnOrientationEvent(void *sender, DisplayOrientation::Type &orientation);
  bool OnResizeEvent(void *sender, Display::ResizeEventData &data);

  Display *display_;
  int width_;
  int height_;
  float scale_;
  bool pickMode_ = false;
  std::string pickTag_;
  std::unique_ptr<Graphics2D> graphics_;
};

} // namespace v
