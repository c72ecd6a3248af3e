#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <glm/vec4.hpp>

#include <cstdint>

namespace v {

class GUILabel;

// A push button: a centred label child ("label") that reports presses and
// clicks through clickedEvent and shows an on state in its own colours.
//
// clickedEvent fires true on every press and false when a pointer is released
// inside the frame (edges included): owners act on false, a completed click.
// While `manualState` is false the button is on exactly while a pressed
// pointer is inside it; with it set only SetOn changes the state. A cancelled
// pointer turns the button off without an event.
//
// The colour members are public: owners write them (and the foreground, the
// text colour while off) and then call UpdateColors.
class GUIButton : public GUIView {
public:
  GUIButton();
  ~GUIButton() override;

  // A change of state also switches HoverHighlight to its opposite (an on
  // button shows no hover colour) and recolours the background and every
  // child's foreground, not only the label's. Silent: no event fires.
  void SetOn(bool newOn);
  // The colours of the current state as SetOn applies them; state and flags
  // untouched.
  void UpdateColors();

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;

  Event<bool> clickedEvent;
  bool on = false;
  bool manualState = false;
  GUILabel *label; // the child "label", owned as a child
  glm::vec4 offBackgroundColor;
  glm::vec4 onBackgroundColor;
  glm::vec4 onTextColor;

private:
  // Whether a pointer at the root point lies inside the frame, edges
  // included.
  bool Contains(float x, float y) const;
};

} // namespace v
