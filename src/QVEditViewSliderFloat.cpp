/*
 * Turns the base slider's position into a float between two bounds the user can edit. GetValue
 * computes the value afresh from the position and SetValue does the inverse, so the position and
 * the two bounds are the state and no value is stored.
 */
#include "QVEditViewSliderFloat.h"

#include "QVInputRefusal.h"

#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"

// These texts have to match the initial minimum and maximum: SetRange returns early for an
// unchanged range and would not correct the fields.
QVEditViewSliderFloat::QVEditViewSliderFloat()
    : QVEditViewSlider(v::FloatToText(-1.0f), v::FloatToText(1.0f)) {}

QVEditViewSliderFloat::~QVEditViewSliderFloat() = default;

float QVEditViewSliderFloat::GetValue() const {
  if (minimum == maximum)
    return minimum;
  // A range of 2..6 at position 0.25 gives 2 + 4 x 0.25 = 3; reversed, 6..2 gives 6 - 4 x 0.25 =
  // 5.
  return minimum + (maximum - minimum) * mSlider->value;
}

void QVEditViewSliderFloat::SetValue(float value) {
  mSlider->SetValue(
      Position(static_cast<double>(value) - minimum, static_cast<double>(maximum) - minimum));
}

void QVEditViewSliderFloat::SetRange(const glm::vec2 &range) {
  if (range.x == minimum && range.y == maximum)
    return;
  minimum = range.x;
  maximum = range.y;
  mStartField->SetText(v::FloatToText(minimum));
  mEndField->SetText(v::FloatToText(maximum));
  valueChangedEvent.Notify(this);
}

bool QVEditViewSliderFloat::OnControlChanged(void *sender, v::VoidEventArg &) {
  if (sender == mStartField || sender == mEndField) {
    auto *field = static_cast<v::GUITextField *>(sender);
    // A reference, so a successful parse writes straight into minimum or maximum.
    float &bound = sender == mStartField ? minimum : maximum;
    if (!v::TextToFloat(field->GetText(), bound))
      QVRefuseInput(sender == mStartField ? "Start of the range" : "End of the range", "a number",
                    field->GetText(), v::FloatToText(bound));
    // Also after a good parse, so that the field shows the stored bound in its standard form.
    field->SetText(v::FloatToText(bound));
    rangeChangedEvent.Notify(this);
  }
  valueChangedEvent.Notify(this);
  return true;
}
