#pragma once

#include "QVEditViewSlider.h"

#include <glm/vec2.hpp>

// A slider over a float range of the user's choosing, -1..1 at first. The
// value is minimum + (maximum - minimum) x position; a range whose bounds
// are equal gives that bound everywhere. The bounds may come in either
// order (a reversed range runs the slider backwards). Bounds are shown as
// the shortest text that reads back as the same float ("1e+6", "0").
class QVEditViewSliderFloat : public QVEditViewSlider {
public:
  QVEditViewSliderFloat();
  ~QVEditViewSliderFloat() override;

  float GetValue() const;
  // Places the slider (clamped to the track); fires nothing.
  void SetValue(float value);
  // {minimum, maximum}. The current bounds change nothing; new ones are
  // shown in the fields and fire valueChangedEvent (not rangeChangedEvent).
  // The slider keeps its position, so the value moves with the range.
  void SetRange(const glm::vec2 &range);
  glm::vec2 GetRange() const { return {minimum, maximum}; }

  // A typed bound that does not parse (finite numbers only; "," separates
  // thousands) keeps the bound; the field shows the bound either way and
  // both events fire.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg) override;

  float minimum = -1.0f;
  float maximum = 1.0f;
};
