#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUIButton;
class GUIStandardIcon;
class GUITextField;

// How a stepper writes its number: integers right-aligned in mWidth places
// (0 for none), doubles with mDecimals digits after the point (0 for the
// shortest text that reads back as the same double).
template <class T> struct GUIStepperFormat;
template <> struct GUIStepperFormat<int> {
  std::int32_t mWidth = 0;
};
template <> struct GUIStepperFormat<double> {
  std::int32_t mDecimals = 0;
};

// A number between a decrement and an increment button, typed into the
// centred field between them. Instances for int and double.
//
// Owners set mMinimum, mMaximum, mStep, the format member, mPrefix and
// mSuffix directly, then call SetValue, which clamps (up to the minimum,
// then down to the maximum, so the maximum wins an inverted range) and
// shows prefix, number and suffix; it fires nothing. mValueChangedEvent
// fires after each button step (also when clamping kept the value), each
// repeat step, and a typed value that differs from the current one.
//
// A click steps once, on its release. Held longer than 0.6 s a button
// repeats, one step on the first drawn frame past each further 120 ms
// (driven by Draw on the framework clock, so only drawn frames step); the
// release of a hold adds no step. Integer steps saturate at the ends of
// the int range; double steps snap to a multiple of the step. While the
// field has the focus it shows the bare number; prefix and suffix return
// when it loses it. Text that does not parse (a decimal integer, or a
// floating-point number; "," separates thousands) changes nothing and the
// number shows again.
//
// RoundedCorners goes to the buttons, the field and the stepper; DrawShade
// to the buttons and the field only. Main thread only.
template <class T> class GUIStepper : public GUIView, public GUIStepperFormat<T> {
public:
  GUIStepper();
  ~GUIStepper() override;

  void SetValue(T value);
  void SetFlag(std::int32_t bit, bool value) override;
  // Runs the auto-repeat; draws nothing of its own.
  void Draw(Graphics2D &g) override;

  // The buttons' pressed-state events.
  bool OnButton(void *sender, bool &pressed);
  // The field's commit, focus-gained and focus-lost events.
  bool OnTextCommitted(void *sender, VoidEventArg &arg);
  bool OnTextFocusGained(void *sender, VoidEventArg &arg);
  bool OnTextFocusLost(void *sender, VoidEventArg &arg);

  Event<VoidEventArg> mValueChangedEvent; // sender: the stepper
  GUITextField *mTextField = nullptr;     // "value", a child
  GUIButton *mButtonUp = nullptr;         // "buttonUp", a child
  GUIButton *mButtonDown = nullptr;       // "buttonDown", a child
  GUIStandardIcon *mIconUp = nullptr;     // "icon", child of mButtonUp
  GUIStandardIcon *mIconDown = nullptr;   // "icon", child of mButtonDown
  T mValue = 0;
  T mMinimum = 0;
  T mMaximum = 1;
  T mStep = 1;
  std::string mPrefix;
  std::string mSuffix;
  // Microseconds on the framework clock: the last press, release or repeat
  // step.
  std::int64_t mPressTime = 0;
  bool mPressed = false;
  bool mRepeating = false;

private:
  // The value one step up or down, clamped; see the class comment.
  T Stepped(bool up) const;
  std::string Format() const;
  void Step(bool up);
};

extern template class GUIStepper<int>;
extern template class GUIStepper<double>;

} // namespace v
