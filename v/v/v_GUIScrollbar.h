#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace v {

// A bar with a draggable thumb. `value` (0..1) is the thumb's position along
// the track, `proportion` (0..1) the thumb's length as a fraction of the
// track; the bar knows nothing of what it scrolls.
//
// Orientation is not stored: the bar is vertical while it is taller than
// wide and horizontal otherwise (a square is horizontal), decided anew at
// every drag step and every draw.
//
// A press anywhere on the bar starts a relative drag: the thumb follows the
// pointer one to one from where it was, there is no paging by clicking the
// track. Every drag step fires valueChangedEvent, also when the value stays
// clamped. Setters called by code fire nothing; their callers act
// themselves. A bar whose thumb fills the track (proportion 1) or whose
// track is empty cannot be dragged: its value stays.
class GUIScrollbar : public GUIView {
public:
  GUIScrollbar();
  ~GUIScrollbar() override;

  // Clamped to 0..1 (NaN counts as 0). Silent.
  void SetValue(float newValue);
  void SetProportion(float newProportion);

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // Ends the press like a pointer-up, so the thumb does not stay lit.
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // The bar has no children to place.
  void OnLayout() override {}
  void Draw(Graphics2D &g) override;

  bool IsVertical() const { return frame.w > frame.z; }
  // The thumb in the bar's local space; its position is floored, its length
  // is floor(proportion x track) with no minimum.
  glm::vec4 GetThumbRect() const;

  // Fired with the bar as sender on every drag step.
  Event<VoidEventArg> valueChangedEvent;
  float value = 0.0f;
  float proportion = 0.1f;
  // Pointer position minus the frame origin at the last pointer-down.
  glm::vec2 dragOffset{0.0f, 0.0f};
  float dragStartValue = 0.0f;
  // Between the bar's edges and the thumb track; owners write them directly.
  GUIInsets trackInsets{1.0f, 1.0f, 1.0f, 1.0f};
  // From pointer-down to pointer-up (or cancel).
  bool pressed = false;
  glm::vec4 cursorOnColor;  // thumb while pressed
  glm::vec4 cursorOffColor; // thumb otherwise
};

} // namespace v
