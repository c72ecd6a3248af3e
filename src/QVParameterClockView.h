#pragma once

#include "QVParameterView.h"

#include <string>

class ParameterClock;

namespace v {
class GUIButton;
class GUISlider;
} // namespace v

// The transport of a clock parameter: the value in seconds (typed to set
// the time), backward, pause and forward buttons, a loop between two typed
// times, and the speed as a slider (speed / 10, so it ends at 10) beside a
// typed number. Every control is rewritten from the clock whenever the clock
// fires its change event, whoever changed it (this view, a mapped input,
// loading); the view copies nothing of the clock. The buttons and the speed
// slider carry the mapping tags of the clock's functions (1 Speed, 2 Pause,
// 3 Forward, 4 Backward, 5 Loop; the buttons toggle).
//
// Pause stops a running clock and keeps its time; pressed on a stopped
// clock it rewinds it (to the loop start while looping) and leaves it
// stopped. Texts that do not parse change nothing and show the clock's
// value again.
class QVParameterClockView : public QVParameterView {
public:
  // The parameter is a QVParameterClock.
  explicit QVParameterClockView(QVParameter *parameter);
  // Leaves the clock's change event (through the parameter link only).
  ~QVParameterClockView() override;

  // The value field shows the uniform with two decimals.
  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // The four fields and the speed slider.
  bool OnEditCommitted(void *sender, v::VoidEventArg &arg);
  // The four buttons, on release inside.
  bool OnButtonClicked(void *sender, bool &pressed);
  // The clock changed: every control follows it.
  bool OnClockChanged(void *sender, v::VoidEventArg &arg);

  ParameterClock *mClock = nullptr; // the parameter's
  v::GUITextField *mValueField = nullptr;
  v::GUIButton *mBackwardButton = nullptr;
  v::GUIButton *mPauseButton = nullptr;
  v::GUIButton *mForwardButton = nullptr;
  v::GUITextField *mLoopStartField = nullptr;
  v::GUITextField *mLoopEndField = nullptr;
  v::GUIButton *mLoopButton = nullptr;
  v::GUISlider *mSpeedSlider = nullptr;
  v::GUITextField *mSpeedField = nullptr;

private:
  // The value field from the uniform, two decimals.
  void ShowValue();
  // Reused by the per-frame refresh.
  std::string text_;
};
