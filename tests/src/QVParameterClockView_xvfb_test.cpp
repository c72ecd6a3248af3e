// The clock view on the model's fake time: the transport buttons, the typed
// fields and the speed slider, and every control following the clock.

#include "QVParameterClockView.h"

#include "QVModelTestSupport.h"
#include "QVParameterClock.h"
#include "QVViewTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using viewtest::ViewDeleter;

using viewtest::Commit;

class ClockView : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    parameter = std::make_unique<QVParameterClock>("Clock", "time");
    view.reset(new QVParameterClockView(parameter.get()));
  }
  void TearDown() override {
    view.reset();
    parameter.reset();
    modeltest::ModelTest::TearDown();
  }
  ParameterClock &Clock() { return parameter->GetClock(); }
  void Press(v::GUIButton *button) {
    bool pressed = true;
    view->OnButtonClicked(button, pressed);
    pressed = false;
    view->OnButtonClicked(button, pressed);
  }
  // A frame later.
  void Frame(std::int64_t microseconds) {
    time.Advance(microseconds);
    parameter->Update();
  }
  std::string OnStates() {
    std::string on;
    for (v::GUIButton *button :
         {view->mBackwardButton, view->mPauseButton, view->mForwardButton, view->mLoopButton})
      on += button->on ? "1" : "0";
    return on;
  }

  modeltest::FakeTime time;
  std::unique_ptr<QVParameterClock> parameter;
  std::unique_ptr<QVParameterClockView, ViewDeleter> view;
};

// Pause keeps the time; on a stopped clock it rewinds, to the loop start
// while looping, and the clock stays stopped.
TEST_F(ClockView, PauseStopsThenRewinds) {
  Frame(1500000);
  EXPECT_EQ(view->mValueField->GetText(), "1.50");
  EXPECT_EQ(OnStates(), "0010");
  Press(view->mPauseButton);
  Frame(1000000);
  EXPECT_FALSE(Clock().IsRunning());
  EXPECT_EQ(Clock().GetTime(), 1500000);
  EXPECT_EQ(OnStates(), "0100");
  Press(view->mPauseButton);
  EXPECT_EQ(Clock().GetTime(), 0);
  EXPECT_FALSE(Clock().IsRunning());

  Commit(*view->mLoopStartField, "0.5");
  Press(view->mLoopButton);
  EXPECT_EQ(OnStates(), "0101");
  Press(view->mPauseButton);
  EXPECT_EQ(Clock().GetTime(), 500000);
  EXPECT_FALSE(Clock().IsRunning());
}

// Direction buttons run the clock their way; only the running one shows on.
TEST_F(ClockView, DirectionButtonsRunTheClockAndShowWhichWay) {
  Press(view->mBackwardButton);
  EXPECT_FALSE(Clock().IsForward());
  EXPECT_EQ(OnStates(), "1000");
  Press(view->mForwardButton);
  EXPECT_TRUE(Clock().IsForward());
  EXPECT_TRUE(Clock().IsRunning());
  EXPECT_EQ(OnStates(), "0010");
  // A press without its release does nothing.
  bool pressed = true;
  view->OnButtonClicked(view->mBackwardButton, pressed);
  EXPECT_TRUE(Clock().IsForward());
}

// The loop button inverts looping and announces it, though no clock setter
// compares anything.
TEST_F(ClockView, TheLoopButtonTogglesAndAnnounces) {
  viewtest::EventCount changes(Clock().changed);
  Press(view->mLoopButton);
  EXPECT_TRUE(Clock().IsLooping());
  EXPECT_TRUE(view->mLoopButton->on);
  Press(view->mLoopButton);
  EXPECT_FALSE(Clock().IsLooping());
  EXPECT_EQ(changes.count, 2);
}

// Typed numbers: "," separates thousands; what does not parse shows the
// clock's value again; the fields show what the clock holds.
TEST_F(ClockView, TypedFieldsSetTheClockAndShowWhatItHolds) {
  EXPECT_EQ(view->mSpeedField->GetText(), "1.0000");
  EXPECT_EQ(view->mLoopEndField->GetText(), "6.283185");
  Commit(*view->mSpeedField, "abc");
  EXPECT_EQ(Clock().GetSpeed(), 1.0);
  EXPECT_EQ(view->mSpeedField->GetText(), "1.0000");
  Commit(*view->mSpeedField, "25");
  EXPECT_EQ(Clock().GetSpeed(), 25.0);
  EXPECT_EQ(view->mSpeedField->GetText(), "25.0000");
  EXPECT_EQ(view->mSpeedSlider->value, 1.0f);
  Commit(*view->mSpeedField, "-2");
  EXPECT_EQ(view->mSpeedField->GetText(), "0.0000") << "the clock refuses negative speeds";
  view->mSpeedSlider->SetValue(0.25f);
  view->mSpeedSlider->valueChangedEvent.Notify(view->mSpeedSlider);
  EXPECT_EQ(Clock().GetSpeed(), 2.5);
  EXPECT_EQ(view->mSpeedField->GetText(), "2.5000");

  Press(view->mPauseButton);
  Commit(*view->mValueField, "1,000.5");
  EXPECT_NEAR(static_cast<double>(Clock().GetTime()), 1000500000.0, 64.0) << "single precision";
  Frame(0);
  EXPECT_EQ(view->mValueField->GetText(), "1000.50");
  Commit(*view->mValueField, "soon");
  EXPECT_EQ(view->mValueField->GetText(), "1000.50");

  Commit(*view->mLoopStartField, "2");
  EXPECT_EQ(Clock().GetLoopStart(), 2000000);
  EXPECT_EQ(view->mLoopStartField->GetText(), "2");
  Commit(*view->mLoopEndField, "x");
  EXPECT_EQ(view->mLoopEndField->GetText(), "6.283185");
}

TEST_F(ClockView, ControlsCarryTheClocksMappingTags) {
  const struct {
    v::GUIView *control;
    int function;
    int mode;
  } rows[] = {
      {view->mBackwardButton, 4, 1}, {view->mPauseButton, 2, 1}, {view->mForwardButton, 3, 1},
      {view->mLoopButton, 5, 1},     {view->mSpeedSlider, 1, -1},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(row.control->tags.GetPointer("tag_map_target", 0),
              reinterpret_cast<Poco::Int64>(static_cast<QVMappable *>(parameter.get())));
    EXPECT_EQ(row.control->tags.GetInt("tag_map_function", 0), row.function);
    EXPECT_EQ(row.control->tags.GetInt("tag_map_mode", -1), row.mode);
  }
}

// A running clock's frame rewrites the value field alone.
TEST_F(ClockView, AFrameRewritesOnlyTheValueField) {
  Frame(16667);
  v::GUITextField *fields[] = {view->mValueField, view->mLoopStartField, view->mLoopEndField,
                               view->mSpeedField};
  for (v::GUITextField *field : fields)
    field->mTextDirty = false;
  Frame(16667);
  EXPECT_TRUE(view->mValueField->mTextDirty);
  for (v::GUITextField *field : {view->mLoopStartField, view->mLoopEndField, view->mSpeedField})
    EXPECT_FALSE(field->mTextDirty);
  // The same value again (stopped) touches nothing.
  Press(view->mPauseButton);
  Frame(16667);
  for (v::GUITextField *field : fields)
    field->mTextDirty = false;
  Frame(16667);
  for (v::GUITextField *field : fields)
    EXPECT_FALSE(field->mTextDirty);
}

// The view leaves the clock when it goes, and not through a dead parameter.
TEST_F(ClockView, TheViewLeavesTheClockWhenItGoes) {
  const std::size_t before = Clock().changed.HandlerCount();
  view.reset();
  EXPECT_EQ(Clock().changed.HandlerCount(), before - 1);
  view.reset(new QVParameterClockView(parameter.get()));
  parameter.reset();
  view.reset();
}

} // namespace
