/*
 * Turns the base slider's position into a whole number between two bounds the user can edit. The
 * position is continuous, so GetValue rounds, and a drag is answered by writing the rounded value
 * back as a position before listeners hear of it.
 */
#include "QVEditViewSliderInt.h"

#include "QVInputRefusal.h"

#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"

#include <cmath>
#include <limits>
#include <string>

// These texts have to match the initial minimum and maximum, because SetRange skips an unchanged
// range without touching the fields.
QVEditViewSliderInt::QVEditViewSliderInt() : QVEditViewSlider("-10", "10") {}

QVEditViewSliderInt::~QVEditViewSliderInt() = default;

std::int32_t QVEditViewSliderInt::GetValue() const {
  if (minimum == maximum)
    return minimum;
  // From -2147483648 to 2147483647 the width is 4294967295, which int32 cannot hold but a double
  // holds exactly.
  const double width = static_cast<double>(static_cast<std::int64_t>(maximum) - minimum);
  // A range of 0..4 at position 0.625 gives 2.5, which rounds to 3.
  const double value = std::round(width * mSlider->value + minimum);
  // Only a rounding at the very end of the widest range can leave int32.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

void QVEditViewSliderInt::SetValue(std::int32_t value) {
  // For 3 in -10..10 the offset is 13 and the width 20, which is position 0.65.
  mSlider->SetValue(Position(static_cast<double>(static_cast<std::int64_t>(value) - minimum),
                             static_cast<double>(static_cast<std::int64_t>(maximum) - minimum)));
}

void QVEditViewSliderInt::SetRange(const glm::ivec2 &range) {
  if (range.x == minimum && range.y == maximum)
    return;
  minimum = range.x;
  maximum = range.y;
  mStartField->SetText(std::to_string(minimum));
  mEndField->SetText(std::to_string(maximum));
  valueChangedEvent.Notify(this);
}

bool QVEditViewSliderInt::OnControlChanged(void *sender, v::VoidEventArg &) {
  if (sender == mStartField || sender == mEndField) {
    auto *field = static_cast<v::GUITextField *>(sender);
    std::int32_t &bound = sender == mStartField ? minimum : maximum;
    if (!QVReadWholeNumber(field->GetText(), bound))
      QVRefuseInput(sender == mStartField ? "Start of the range" : "End of the range",
                    "a whole number", field->GetText(), std::to_string(bound));
    field->SetText(std::to_string(bound));
    rangeChangedEvent.Notify(this);
  } else if (sender == mSlider) {
    // Rounds the position to a number and moves the slider onto it. SetValue fires nothing, so
    // this does not come back here, and it precedes the notification so that listeners find the
    // slider already snapped.
    SetValue(GetValue());
  }
  valueChangedEvent.Notify(this);
  return true;
}
