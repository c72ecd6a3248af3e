#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

namespace v {

class GUISlider;
class GUITextField;

// A slider (0..1) beside a small numeric entry that show the same value;
// either one edits it, and valueChangedEvent fires after every change from
// either child.
//
// The entry is read with '.' as the decimal point and ',' as the thousands
// separator ("1,000" is a thousand); a number is handed to the slider (which
// clamps it) and the entry keeps the text as typed; text that is no number
// is replaced by the slider's value. Values are written with two decimals
// and a decimal point, whatever the process locale. Setting the entry's
// text fires no commit, so the children do not feed back into each other.
//
// The two members point at children the tree owns; no references of their
// own.
class GUISliderInput : public GUIView {
public:
  GUISliderInput();
  ~GUISliderInput() override;

  // The slider clamps; the entry shows the slider's value. Silent.
  void SetValue(float newValue);
  float GetValue() const;
  // The handler on both children; returns false so delivery goes on.
  bool OnChildChanged(void *sender, VoidEventArg &arg);

  Event<VoidEventArg> valueChangedEvent;
  GUISlider *slider = nullptr;       // "slider"
  GUITextField *textField = nullptr; // "textField"
};

} // namespace v
