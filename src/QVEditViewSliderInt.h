#pragma once

#include "QVEditViewSlider.h"

#include <glm/vec2.hpp>

#include <cstdint>

// A slider over an integer range of the user's choosing, -10..10 at first.
// The value is the whole number nearest to minimum + (maximum - minimum) x
// position, halves rounded away from zero; a moved slider snaps to the
// position of that number. Differences of bounds and values are taken in
// 64 bits, so ranges as wide as the 32-bit integers work; a range whose
// bounds are equal gives that bound everywhere.
class QVEditViewSliderInt : public QVEditViewSlider {
public:
  QVEditViewSliderInt();
  ~QVEditViewSliderInt() override;

  std::int32_t GetValue() const;
  // Places the slider (clamped to the track); fires nothing.
  void SetValue(std::int32_t value);
  // {minimum, maximum}: as the float slider's.
  void SetRange(const glm::ivec2 &range);
  glm::ivec2 GetRange() const { return {minimum, maximum}; }

  // A typed bound takes a sign and digits ("," between thousands); other
  // text keeps the bound. A moved slider snaps.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg) override;

  std::int32_t minimum = -10;
  std::int32_t maximum = 10;
};
