#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUIStandardIcon;

// A square box at the left of the frame, as wide as the frame is high, with a
// check mark (the child "icon", a CHECK icon shown exactly while checked) and
// an optional title to its right.
//
// A click released inside the whole frame (edges included) toggles
// `isChecked`, unless `manualState` is set, and then fires toggledEvent
// either way; a press alone does nothing visible. SetChecked changes the
// state silently. Owners read `isChecked` and write `title`, `fontSize` and
// `font` directly.
//
// It draws itself rather than through the base: the box is always filled
// (even with a transparent colour), shaded but never inverted, never
// outlined, and the check mark is not clipped.
class GUICheckbox : public GUIView {
public:
  GUICheckbox();
  explicit GUICheckbox(bool state);
  ~GUICheckbox() override;

  void SetChecked(bool state);

  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // Insets the check mark by max(1, 0.3 h) in the h x h box.
  void OnLayout() override;
  void Render(Graphics2D &g) override;
  // A new scale also scales the title's size, truncated.
  void SetScale(float newScale) override;

  Event<VoidEventArg> toggledEvent;
  bool isChecked = false;
  bool manualState = false;
  std::string title;
  std::int32_t fontSize;
  std::int32_t font;
  GUIStandardIcon *checkMark; // the child "icon", owned as a child
};

} // namespace v
