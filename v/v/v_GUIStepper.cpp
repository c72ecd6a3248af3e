/*
 * Builds a number stepper for int and double: a row with a text field between two arrow buttons.
 * Button events record the press and its time, and Draw reads both on later frames to repeat the
 * step during a hold. Button steps go through Step, which stores and shows the value in SetValue
 * and then notifies; typed text is parsed, clamped and stored in OnTextCommitted. What differs
 * between int and double sits in overloaded helpers, so one template body serves both.
 */
#include "v/v_GUIStepper.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"
#include "v/v_Text.h"
#include "v/v_Time.h"

#include <Poco/NumberFormatter.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace v {

namespace {

constexpr std::int64_t kRepeatDelay = 600000;   // microseconds held before repeating
constexpr std::int64_t kRepeatInterval = 120000; // microseconds between repeat steps

std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(GetElapsedMilliseconds() * 1000.0);
}

// The limits are applied in turn, so an inverted range is allowed, which std::clamp does not
// permit: with minimum 5 and maximum 3 every number gives 3. A NaN fails both comparisons and
// passes through.
template <class T> T Clamp(T value, T minimum, T maximum) {
  if (value < minimum)
    value = minimum;
  if (value > maximum)
    value = maximum;
  return value;
}

std::string FormatNumber(int value, const GUIStepperFormat<int> &format) {
  std::string text;
  if (format.mWidth > 0)
    Poco::NumberFormatter::append(text, value, format.mWidth);
  else
    Poco::NumberFormatter::append(text, value);
  return text;
}

std::string FormatNumber(double value, const GUIStepperFormat<double> &format) {
  if (format.mDecimals > 0)
    return Poco::NumberFormatter::format(value, format.mDecimals);
  return DoubleToText(value);
}

bool ParseNumber(const std::string &text, int &value) {
  std::int32_t parsed = 0;
  if (!TextToInt(text, parsed))
    return false;
  value = parsed;
  return true;
}

bool ParseNumber(const std::string &text, double &value) {
  return TextToDouble(text, value);
}

bool Differs(int a, int b) {
  return a != b;
}

bool Differs(double a, double b) {
  return a != b || std::isnan(a) || std::isnan(b);
}

// One step from a value, before the stepper's clamp. Integers are formed
// in 64 bits, so a step past either end of int stops there.
int StepFrom(int value, int step, bool up) {
  const std::int64_t wide =
      static_cast<std::int64_t>(value) + (up ? 1 : -1) * static_cast<std::int64_t>(step);
  return static_cast<int>(std::clamp<std::int64_t>(wide, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Doubles snap to a multiple of the step; a zero step has no multiples.
double StepFrom(double value, double step, bool up) {
  const double stepped = up ? value + step : value - step;
  // Scaling by the reciprocal and dividing by it again keeps decimal steps tidy: 0.2 + 0.1 gives
  // 0.30000000000000004, times 10 rounds to 3, and 3 / 10 is 0.3. A value off the grid lands on
  // the nearest multiple: 0.3 up by 0.25 is 0.55, times 4 is 2.2, giving 2 / 4 = 0.5.
  const double perStep = 1.0 / step;
  return std::isfinite(perStep) ? std::round(stepped * perStep) / perStep : stepped;
}

// The button of one side: a clear background, the held colours from the
// theme, and an arrow of the text's colour.
GUIButton *NewButton(GUIView &stepper, const char *name, std::int32_t iconKind,
                     GUIStandardIcon *&icon) {
  GUITheme &theme = GUITheme::Instance();
  auto *button = new GUIButton;
  button->name = name;
  button->SetWidth(25.0f);
  button->offBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  button->onBackgroundColor = theme.GetColor("stepper.button.background.on");
  button->foregroundColor = theme.GetColor("stepper.text");
  button->onTextColor = theme.GetColor("stepper.button.text.on");
  button->UpdateColors();
  icon = new GUIStandardIcon(iconKind);
  icon->name = "icon";
  icon->foregroundColor = button->foregroundColor;
  icon->SetSize({4.0f, 4.0f});
  icon->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
  icon->SetAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  button->AddView(icon);
  // The parent holds the icon from AddView on; this gives up the reference held since new.
  icon->Release();
  stepper.AddView(button);
  button->Release();
  return button;
}

} // namespace

template <class T> GUIStepper<T>::GUIStepper() {
  backgroundColor = GUITheme::Instance().GetColor("stepper.background");
  GUIView::SetFlag(GUIViewFlag::AcceptsPointer, true);
  auto *row = new GUILayoutHorizontal;
  row->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(row);

  const EventHandler<GUIStepper, bool> button(this, &GUIStepper::OnButton);
  mButtonDown = NewButton(*this, "buttonDown", GUIStandardIcon::TRIANGLE_LEFT, mIconDown);
  mButtonDown->clickedEvent.AddHandler(button);

  mTextField = new GUITextField;
  mTextField->name = "value";
  mTextField->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  mTextField->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mTextField->mTextColor = GUITheme::Instance().GetColor("stepper.text");
  mTextField->SetTextAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  mTextField->mEditEndedEvent.AddHandler(
      EventHandler<GUIStepper, VoidEventArg>(this, &GUIStepper::OnTextCommitted));
  mTextField->mFocusGainedEvent.AddHandler(
      EventHandler<GUIStepper, VoidEventArg>(this, &GUIStepper::OnTextFocusGained));
  mTextField->mFocusLostEvent.AddHandler(
      EventHandler<GUIStepper, VoidEventArg>(this, &GUIStepper::OnTextFocusLost));
  AddView(mTextField);
  mTextField->Release();

  mButtonUp = NewButton(*this, "buttonUp", GUIStandardIcon::TRIANGLE_RIGHT, mIconUp);
  mButtonUp->clickedEvent.AddHandler(button);

  mPressTime = NowMicroseconds();
  SetValue(mValue);
}

template <class T> GUIStepper<T>::~GUIStepper() {
  // The field and the buttons may outlive the stepper (the GUI keeps the
  // focused view and a captured one): what they fire later must not reach it.
  mTextField->mEditEndedEvent.RemoveAllHandlers();
  mTextField->mFocusGainedEvent.RemoveAllHandlers();
  mTextField->mFocusLostEvent.RemoveAllHandlers();
  mButtonUp->clickedEvent.RemoveAllHandlers();
  mButtonDown->clickedEvent.RemoveAllHandlers();
}

template <class T> void GUIStepper<T>::SetValue(T value) {
  mValue = Clamp(value, mMinimum, mMaximum);
  mTextField->SetText(mPrefix + Format() + mSuffix);
}

// The stepper is its own format: *this converts to the GUIStepperFormat base, and the type of
// mValue picks the overload.
template <class T> std::string GUIStepper<T>::Format() const {
  return FormatNumber(mValue, *this);
}

// Clamping after the snap makes a limit reachable even when it is no multiple of the step: with
// range 0 to 1 and step 0.3, up from 0.9 gives 1.2 and so 1, and down from there 0.7 snaps to 0.6.
template <class T> T GUIStepper<T>::Stepped(bool up) const {
  return Clamp(StepFrom(mValue, mStep, up), mMinimum, mMaximum);
}

template <class T> void GUIStepper<T>::Step(bool up) {
  SetValue(Stepped(up));
  mValueChangedEvent.Notify(this);
}

template <class T> void GUIStepper<T>::SetFlag(std::int32_t bit, bool value) {
  if (bit == GUIViewFlag::RoundedCorners || bit == GUIViewFlag::DrawShade) {
    for (GUIView *child : {static_cast<GUIView *>(mButtonDown), static_cast<GUIView *>(mTextField),
                           static_cast<GUIView *>(mButtonUp)})
      if (child != nullptr)
        child->SetFlag(bit, value);
    if (bit == GUIViewFlag::DrawShade)
      return;
  }
  GUIView::SetFlag(bit, value);
}

template <class T> void GUIStepper<T>::Draw(Graphics2D &) {
  if (!mPressed)
    return;
  const std::int64_t now = NowMicroseconds();
  if (!mRepeating) {
    // The frame that starts the repeat does not step. mPressTime still holds the press, so the
    // next drawn frame is already past the interval and takes the first step.
    mRepeating = now - mPressTime > kRepeatDelay;
    return;
  }
  if (now - mPressTime <= kRepeatInterval)
    return;
  // Counting from now, not from the missed deadline, means a late frame gives one step and no
  // catch-up: after a 500 ms gap the value moves once.
  mPressTime = now;
  if (mButtonUp->on) {
    Step(true);
  } else if (mButtonDown->on) {
    Step(false);
  } else {
    // The pointer slid off the button.
    mPressed = false;
    mRepeating = false;
  }
}

template <class T> bool GUIStepper<T>::OnButton(void *sender, bool &pressed) {
  mPressTime = NowMicroseconds();
  mPressed = pressed;
  if (pressed)
    return true;
  if (mRepeating) {
    mRepeating = false;
    return true;
  }
  Step(sender == mButtonUp);
  return true;
}

template <class T> bool GUIStepper<T>::OnTextCommitted(void *, VoidEventArg &) {
  T typed{};
  if (ParseNumber(mTextField->GetText(), typed)) {
    const T clamped = Clamp(typed, mMinimum, mMaximum);
    // The limits are applied before the comparison: typing 7 in a range of 0 to 1 while the value
    // is 1 notifies nobody, yet the field is rewritten to 1 below.
    if (Differs(clamped, mValue)) {
      mValue = clamped;
      mValueChangedEvent.Notify(this);
    }
  }
  mTextField->SetText(Format());
  return true;
}

template <class T> bool GUIStepper<T>::OnTextFocusGained(void *, VoidEventArg &) {
  // Prefix and suffix must go before editing starts, since ParseNumber gets the whole field text
  // on commit.
  mTextField->SetText(Format());
  mTextField->SelectAll();
  return false;
}

// Rebuilds the text from mValue, so anything typed but not committed is dropped.
template <class T> bool GUIStepper<T>::OnTextFocusLost(void *, VoidEventArg &) {
  mTextField->SetText(mPrefix + Format() + mSuffix);
  return false;
}

// The member definitions are visible only in this file, so a stepper of another type needs its own
// line here, besides a GUIStepperFormat and the helper overloads.
template class GUIStepper<int>;
template class GUIStepper<double>;

} // namespace v
