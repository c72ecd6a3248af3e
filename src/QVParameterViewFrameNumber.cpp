/*
 * Shows the integer in the parameter's first uniform as text and passes a click on the button to
 * the parameter as a reset. The number travels one way, from the uniform to the field.
 */
#include "QVParameterViewFrameNumber.h"

#include "QVParameterFrameNumber.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"

#include <Poco/NumberFormatter.h>

#include <cstring>

QVParameterViewFrameNumber::QVParameterViewFrameNumber(QVParameter *parameter)
    : QVParameterView(parameter) {
  mResetButton = new v::GUIButton;
  mResetButton->label->SetText(QVText(kReset));
  mResetButton->clickedEvent.AddHandler(v::EventHandler<QVParameterViewFrameNumber, bool>(
      this, &QVParameterViewFrameNumber::OnResetClicked));
  AddRow("", mResetButton);
  // The row holds the button from here on, so the constructor gives up its own reference and
  // mResetButton does not own it.
  mResetButton->Release();
  mValueField = AddTextFieldRow(QVText(kValue));
  mValueField->mEditEndedEvent.AddHandler(
      v::EventHandler<QVParameterViewFrameNumber, v::VoidEventArg>(
          this, &QVParameterViewFrameNumber::OnFieldCommitted));
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

QVParameterViewFrameNumber::~QVParameterViewFrameNumber() = default;

bool QVParameterViewFrameNumber::OnValueChanged(void *, v::VoidEventArg &) {
  const QVParameter *parameter = GetParameter();
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  // The copy below reads four bytes; a smaller uniform leaves the field as it is.
  if (uniform == nullptr || uniform->GetDataSize() < sizeof(std::int32_t))
    return false;
  std::int32_t frame = 0;
  std::memcpy(&frame, uniform->GetData(), sizeof frame);
  // The number is appended, so without clearing, 41 followed by 42 would read "4142".
  text_.clear();
  Poco::NumberFormatter::append(text_, frame);
  // Compared first, so an unchanged number does not set the text again.
  if (mValueField->mText != text_)
    mValueField->SetText(text_);
  return false;
}

bool QVParameterViewFrameNumber::OnResetClicked(void *, bool &pressed) {
  if (!pressed)
    if (auto *frames = dynamic_cast<QVParameterFrameNumber *>(GetParameter()))
      frames->ResetFrameNumber();
  return true;
}

bool QVParameterViewFrameNumber::OnFieldCommitted(void *, v::VoidEventArg &) {
  // The typed text is not read; it stays until the next value event finds it different from the
  // number.
  return true;
}
