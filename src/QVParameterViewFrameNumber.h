#pragma once

#include "QVParameterView.h"

#include <string>

namespace v {
class GUIButton;
}

// The frame counter of the parameter's document: "Reset" (on a release
// inside) starts it again at 0, and "Value" shows it, rewritten at every
// frame. Typing into the field does nothing; the next frame overwrites it.
class QVParameterViewFrameNumber : public QVParameterView {
public:
  // The parameter is a QVParameterFrameNumber.
  explicit QVParameterViewFrameNumber(QVParameter *parameter);
  ~QVParameterViewFrameNumber() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnResetClicked(void *sender, bool &pressed);
  bool OnFieldCommitted(void *sender, v::VoidEventArg &arg);

  v::GUITextField *mValueField = nullptr;
  v::GUIButton *mResetButton = nullptr;

private:
  std::string text_; // reused by the per-frame refresh
};
