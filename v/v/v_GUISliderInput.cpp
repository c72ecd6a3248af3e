/*
 * Keeps a slider and a text field on one number, with the slider's value as the stored copy that
 * GetValue returns. Both children report to OnChildChanged, which tells them apart by the sender,
 * brings the other one up to date and then fires this view's own event. SetValue writes to both
 * children directly and notifies nobody.
 */
#include "v/v_GUISliderInput.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <string>

namespace v {

class sliderInputViewFactory final : public KindFactory<GUIView, GUISliderInput> {
public:
  using KindFactory::KindFactory;
};

namespace {

sliderInputViewFactory gSliderInputFactory("sliderInput");

using ChildHandler = EventHandler<GUISliderInput, VoidEventArg>;

// Two decimals with a decimal point, independent of the process locale.
std::string ValueText(float value) {
  return Poco::NumberFormatter::format(value, 2);
}

} // namespace

GUISliderInput::GUISliderInput() {
  auto *row = new GUILayoutHorizontal();
  row->SetSpacing({1.0f, 0.0f});
  row->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(row);

  slider = new GUISlider();
  slider->name = "slider";
  slider->valueChangedEvent.AddHandler(ChildHandler(this, &GUISliderInput::OnChildChanged));
  AddView(slider);
  slider->Release();

  textField = new GUITextField();
  textField->name = "textField";
  textField->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  textField->SetWidth(35.0f);
  textField->mEditEndedEvent.AddHandler(ChildHandler(this, &GUISliderInput::OnChildChanged));
  AddView(textField);
  textField->Release();
}

GUISliderInput::~GUISliderInput() = default;

void GUISliderInput::SetValue(float newValue) {
  slider->SetValue(newValue);
  // Reads the value back from the slider, so the entry shows the clamped number: 1.5 appears as
  // "1.00".
  textField->SetText(ValueText(slider->value));
}

float GUISliderInput::GetValue() const {
  return slider->value;
}

bool GUISliderInput::OnChildChanged(void *sender, VoidEventArg &) {
  if (sender == slider) {
    textField->SetText(ValueText(slider->value));
  } else if (sender == textField) {
    double number = 0.0;
    // Typing "0.3" moves the slider to 0.3; typing "2" moves it to 1 while the entry still reads
    // "2".
    if (Poco::NumberParser::tryParseFloat(textField->GetText(), number, '.', ','))
      slider->SetValue(static_cast<float>(number));
    else
      textField->SetText(ValueText(slider->value));
  }
  // Reached on every path, so listeners are also told when the typed text was no number and the
  // value stayed as it was.
  valueChangedEvent.Notify(this);
  return false;
}

} // namespace v
