/*
 * Builds the rows for a clock parameter and links them to its ParameterClock in both directions.
 * Edits and button releases call setters on the clock; the clock's change event then brings
 * OnClockChanged, which rewrites the controls from the clock's state. The time display takes a
 * separate path: it is read from the uniform in ShowValue, because the running time reaches the
 * view through value changes. Handlers are shared between controls and tell them apart by the
 * sender.
 */
#include "QVParameterClockView.h"

#include "ParameterClock.h"
#include "QVMapping.h"
#include "QVParameterClock.h"
#include "QVParameterViewRows.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUISlider.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"

#include <cstring>

namespace {

using CommitHandler = v::EventHandler<QVParameterClockView, v::VoidEventArg>;

// The clock parameter's mappable functions.
constexpr std::int8_t kSpeedFunction = 1;
constexpr std::int8_t kPauseFunction = 2;
constexpr std::int8_t kForwardFunction = 3;
constexpr std::int8_t kBackwardFunction = 4;
constexpr std::int8_t kLoopFunction = 5;

// Turns the clock's microseconds into seconds for display, for example 2500000 into 2.5.
float Seconds(std::int64_t microseconds) {
  return static_cast<float>(static_cast<double>(microseconds) * 0.000001);
}

v::GUITextField *NewLoopField() {
  auto *field = new v::GUITextField;
  field->SetTextAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});
  field->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  return field;
}

// Appends the view to the row; the row holds it.
template <class View> View *Append(v::GUIView &row, View *view) {
  row.AddView(view);
  // This must follow AddView: the row has its own hold on the view by then, so giving up the
  // creator's reference does not destroy it.
  view->Release();
  return view;
}

} // namespace

QVParameterClockView::QVParameterClockView(QVParameter *parameter) : QVParameterView(parameter) {
  // For a parameter of another type mClock stays null; the rows are still built, but the handlers
  // then leave the controls without effect.
  if (auto *clockParameter = dynamic_cast<QVParameterClock *>(parameter))
    mClock = &clockParameter->GetClock();
  const CommitHandler commit(this, &QVParameterClockView::OnEditCommitted);
  const v::EventHandler<QVParameterClockView, bool> click(this,
                                                           &QVParameterClockView::OnButtonClicked);

  // Value.
  mValueField = AddTextFieldRow(QVText(kValue));
  mValueField->SetText("0");
  mValueField->mEditEndedEvent.AddHandler(commit);

  // Control: backward, pause, forward.
  const QVTransportButtons transport = QVAddTransportRow(*this, QVText(kControl));
  mBackwardButton = transport.backward;
  mPauseButton = transport.pause;
  mForwardButton = transport.forward;
  TagForMapping(*mBackwardButton, kBackwardFunction, QVMappingMode::TOGGLE);
  TagForMapping(*mPauseButton, kPauseFunction, QVMappingMode::TOGGLE);
  TagForMapping(*mForwardButton, kForwardFunction, QVMappingMode::TOGGLE);

  // Loop: start, the switch, end.
  AddRow(QVText(kLoop), nullptr);
  // The row is created without a view of its own and looked up by its caption, then filled in
  // order: start field, switch, end field.
  v::GUIView *loop = FindView(QVText(kLoop));
  mLoopStartField = Append(*loop, NewLoopField());
  mLoopButton = QVAppendStateButton(*loop, "O");
  mLoopEndField = Append(*loop, NewLoopField());
  TagForMapping(*mLoopButton, kLoopFunction, QVMappingMode::TOGGLE);
  for (v::GUITextField *field : {mLoopStartField, mLoopEndField})
    field->mEditEndedEvent.AddHandler(commit);
  for (v::GUIButton *button : {mBackwardButton, mPauseButton, mForwardButton, mLoopButton})
    button->clickedEvent.AddHandler(click);

  // Speed: the slider between the caption and the number.
  mSpeedField = AddTextFieldRow(QVText(kSpeed));
  mSpeedSlider = QVInsertRowSlider(*this, QVText(kSpeed), 0.1f);
  TagForMapping(*mSpeedSlider, kSpeedFunction);
  mSpeedSlider->valueChangedEvent.AddHandler(commit);
  mSpeedField->SetText(v::FloatToText(1.0f));
  mSpeedField->mEditEndedEvent.AddHandler(commit);

  ShowValue();
  if (mClock != nullptr) {
    v::VoidEventArg none;
    // Called once by hand because the event reports only later changes; without it the loop
    // fields, the buttons and the speed slider would not show the clock's present state until
    // something changed.
    OnClockChanged(mClock, none);
    mClock->changed.AddHandler(CommitHandler(this, &QVParameterClockView::OnClockChanged));
  }
}

QVParameterClockView::~QVParameterClockView() {
  // The clock lives in the parameter: gone with it.
  if (mClock != nullptr && GetParameter() != nullptr)
    mClock->changed.RemoveHandler(CommitHandler(this, &QVParameterClockView::OnClockChanged));
}

bool QVParameterClockView::OnValueChanged(void *, v::VoidEventArg &) {
  ShowValue();
  return false;
}

void QVParameterClockView::ShowValue() {
  const QVParameter *parameter = GetParameter();
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  // A missing uniform, or one holding less than a float, leaves the field as it is and keeps the
  // copy below within the uniform's data.
  if (uniform == nullptr || uniform->GetDataSize() < sizeof(float))
    return;
  float value = 0.0f;
  std::memcpy(&value, uniform->GetData(), sizeof value);
  v::FixedToText(value, 2, 2, text_);
  // Compared first: a refresh every frame re-lays the text only when it
  // changed.
  if (mValueField->mText != text_)
    mValueField->SetText(text_);
}

// Handles the end of an edit in any of the four fields and each move of the speed slider. A
// field's text is parsed first, and the clock is touched only if that succeeds. The field is then
// rewritten in either case, which is how a text such as "abc" gives way to the current value.
bool QVParameterClockView::OnEditCommitted(void *sender, v::VoidEventArg &) {
  if (mClock == nullptr)
    return true;
  ParameterClock &clock = *mClock;
  if (sender == mLoopStartField || sender == mLoopEndField) {
    auto *field = static_cast<v::GUITextField *>(sender);
    const bool start = sender == mLoopStartField;
    double seconds = 0.0;
    if (v::TextToDouble(field->GetText(), seconds)) {
      if (start)
        clock.SetLoopStart(static_cast<float>(seconds));
      else
        clock.SetLoopEnd(static_cast<float>(seconds));
    }
    // Read back from the clock rather than from the typed number, so the field shows what the
    // clock actually holds.
    field->SetText(v::FloatToText(Seconds(start ? clock.GetLoopStart() : clock.GetLoopEnd())));
  } else if (sender == mSpeedSlider) {
    // The slider position is a tenth of the speed: 0.25 sets 2.5, and OnClockChanged divides by 10
    // to place the slider again.
    clock.SetSpeed(static_cast<double>(mSpeedSlider->value) * 10.0);
  } else if (sender == mSpeedField) {
    double speed = 0.0;
    if (v::TextToDouble(mSpeedField->GetText(), speed))
      clock.SetSpeed(speed);
    // Written even when parsing failed or the speed stayed the same, since a change event cannot
    // be counted on to restore the text.
    v::FixedToText(clock.GetSpeed(), 4, 0, text_);
    mSpeedField->SetText(text_);
  } else if (sender == mValueField) {
    double seconds = 0.0;
    if (v::TextToDouble(mValueField->GetText(), seconds))
      clock.SetTime(static_cast<float>(seconds));
    // The uniform follows the clock at its next update, and the field with
    // it; until then the field shows the uniform as it is.
    ShowValue();
  }
  return true;
}

bool QVParameterClockView::OnButtonClicked(void *sender, bool &pressed) {
  // The event comes with true for the press and false for the release; acting on false alone makes
  // one click count once.
  if (pressed || mClock == nullptr)
    return true;
  ParameterClock &clock = *mClock;
  if (sender == mPauseButton) {
    // The state is tested before the clock is stopped. With SetRunning(false) first, the test
    // would find a stopped clock on each press, and pausing would also rewind.
    if (!clock.IsRunning())
      clock.Reset();
    clock.SetRunning(false);
  } else if (sender == mBackwardButton) {
    // Direction is set before the clock is started, so a listener told of the start already sees
    // the new direction.
    clock.SetForward(false);
    clock.SetRunning(true);
  } else if (sender == mForwardButton) {
    clock.SetForward(true);
    clock.SetRunning(true);
  } else if (sender == mLoopButton) {
    // SetLoop stores and announces without comparing.
    clock.SetLoop(!clock.IsLooping());
  }
  return true;
}

bool QVParameterClockView::OnClockChanged(void *, v::VoidEventArg &) {
  if (mClock == nullptr)
    return false;
  const ParameterClock &clock = *mClock;
  // Sampled once for the three transport buttons. Their conditions exclude each other and cover
  // every case, so exactly one is lit: backward or forward while running, pause while stopped.
  const bool running = clock.IsRunning();
  mBackwardButton->SetOn(running && !clock.IsForward());
  mForwardButton->SetOn(running && clock.IsForward());
  mPauseButton->SetOn(!running);
  mLoopButton->SetOn(clock.IsLooping());
  mLoopStartField->SetText(v::FloatToText(Seconds(clock.GetLoopStart())));
  mLoopEndField->SetText(v::FloatToText(Seconds(clock.GetLoopEnd())));
  v::FixedToText(clock.GetSpeed(), 4, 0, text_);
  mSpeedField->SetText(text_);
  // Inverse of the scaling in OnEditCommitted: speed 2.5 puts the slider at 0.25.
  mSpeedSlider->SetValue(static_cast<float>(clock.GetSpeed() / 10.0));
  return false;
}
