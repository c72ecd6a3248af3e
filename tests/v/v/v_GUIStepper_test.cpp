// The number stepper: clamping and texts, a click's single step on release,
// the auto-repeat of a held button on the framework clock, typed values,
// and the flags it hands to its parts.

#include "v_GUIWidgetTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"
#include "v/v_Graphics2D.h"

#include "qvtest_FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using widgettest::Held;

// Counts the stepper's change reports, so a test can tell a silent change of value from a reported
// one. Attach is a template to fit steppers of any number type.
struct Changes {
  template <class T> void Attach(v::GUIStepper<T> &stepper) {
    stepper.mValueChangedEvent.AddHandler(
        v::EventHandler<Changes, v::VoidEventArg>(this, &Changes::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

// Enters a value the way a user does: focus, clear the old text, type, press Enter. The field is
// not told that it lost the focus, so afterwards it still shows the bare number without prefix and
// suffix.
void Commit(v::GUITextField &field, const std::string &text) {
  field.OnFocusGained();
  field.SelectAll();
  field.DeleteBackward();
  field.OnTextInput(text);
  field.OnKey({v::GUITextField::kKeyEnter, 2, 0, 0.0});
}

class Stepper : public ::testing::Test {
protected:
  template <class T> Held<v::GUIStepper<T>> Make() {
    Held<v::GUIStepper<T>> stepper(new v::GUIStepper<T>);
    stepper->SetFrame({0, 0, 200, 24});
    // The buttons get their frames here, and Press and Release work out their points from those
    // frames.
    stepper->LayoutIfNeeded();
    return stepper;
  }
  // A press on a button, and its release inside or outside.
  static void Press(v::GUIButton &button) {
    // ConvertPointToRoot takes a point in the space of the button's parent, so the frame's origin
    // is added to the 5 units inward. The event goes straight to the button, without a hit test.
    const glm::vec2 p = button.ConvertPointToRoot({button.frame.x + 5, button.frame.y + 5});
    button.OnPointerDown(0, 0, p.x, p.y);
  }
  static void Release(v::GUIButton &button, bool inside) {
    const glm::vec2 p = button.ConvertPointToRoot({button.frame.x + 5, button.frame.y + 5});
    // The stepper is 200 wide, so 500 further right is outside any of its buttons.
    button.OnPointerUp(0, 0, inside ? p.x : p.x + 500, p.y);
  }
  static void Click(v::GUIButton &button) {
    Press(button);
    Release(button, true);
  }

  // Hold times are measured on this clock, so they depend on what a test advances and not on how
  // fast it runs.
  qvtest::FakeClock clock;
  // Draw needs a target, and Draw is where a held button is checked for repeats.
  v::Graphics2D graphics{64, 64, 64, 64};
};

TEST_F(Stepper, SetValueClampsAndShowsPrefixAndSuffixSilently) {
  auto stepper = Make<int>();
  Changes changes;
  changes.Attach(*stepper);
  stepper->mMinimum = 1;
  stepper->mMaximum = 3;
  stepper->mPrefix = "x ";
  stepper->mSuffix = " px";
  stepper->SetValue(5);
  EXPECT_EQ(stepper->mValue, 3);
  EXPECT_EQ(stepper->mTextField->GetText(), "x 3 px");
  // An inverted range: the maximum wins.
  stepper->mMinimum = 9;
  stepper->SetValue(5);
  // 5 is below the minimum of 9 and above the maximum of 3. The result is 3 because the maximum
  // has the last word.
  EXPECT_EQ(stepper->mValue, 3);
  // SetValue reports nothing, even when it clamps; the reports come from clicks and typed values.
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(stepper->mTextField->name, "value");
  EXPECT_EQ(stepper->FindView("buttonUp"), stepper->mButtonUp);
  EXPECT_EQ(stepper->FindView("buttonDown"), stepper->mButtonDown);
}

// A click steps once, on its release; at the end of the range it keeps the
// value and still reports; steps saturate at the ends of int.
TEST_F(Stepper, AClickStepsOnceOnReleaseAndSaturates) {
  auto stepper = Make<int>();
  Changes changes;
  changes.Attach(*stepper);
  stepper->mMaximum = 5;
  Press(*stepper->mButtonUp);
  EXPECT_EQ(stepper->mValue, 0) << "a press alone";
  Release(*stepper->mButtonUp, true);
  EXPECT_EQ(stepper->mValue, 1);
  EXPECT_EQ(changes.count, 1);
  Click(*stepper->mButtonDown);
  Click(*stepper->mButtonDown);
  // The first click goes from 1 to 0. The second finds the value at the minimum and leaves it
  // there, but is still counted, which makes three reports.
  EXPECT_EQ(stepper->mValue, 0);
  EXPECT_EQ(changes.count, 3);

  constexpr int highest = std::numeric_limits<int>::max();
  stepper->mMinimum = 1;
  stepper->mMaximum = highest;
  stepper->SetValue(highest);
  // Adding 1 to the highest int would overflow, so the step has to stop at the limit.
  Click(*stepper->mButtonUp);
  EXPECT_EQ(stepper->mValue, highest);
  EXPECT_EQ(changes.count, 4);
  stepper->mStep = highest;
  stepper->SetValue(-5);
  stepper->mMinimum = std::numeric_limits<int>::min();
  // Set a second time because the minimum was still 1 at the first call, which therefore left 1
  // and not -5.
  stepper->SetValue(-5);
  // -5 less the highest int is 4 below the lowest int, so already this first click has to
  // saturate; the second must stay there.
  Click(*stepper->mButtonDown);
  Click(*stepper->mButtonDown);
  EXPECT_EQ(stepper->mValue, std::numeric_limits<int>::min());

  // Released outside: no step, and the hold ends at the next repeat check.
  stepper->mStep = 1;
  stepper->SetValue(0);
  const int before = changes.count;
  Press(*stepper->mButtonUp);
  Release(*stepper->mButtonUp, false);
  // These 60 frames cover a whole second, long enough for a button that still counted as held to
  // repeat several times.
  for (int frame = 0; frame < 60; ++frame) {
    clock.Advance(1000.0 / 60.0);
    stepper->Draw(graphics);
  }
  EXPECT_EQ(changes.count, before);
  EXPECT_FALSE(stepper->mPressed);
  EXPECT_EQ(stepper->mValue, 0);
}

// Held for a second at 60 frames a second: steps on the frames at about
// 0.633, 0.767 and 0.900 s; the release adds none.
TEST_F(Stepper, AHeldButtonRepeatsOnDrawnFrames) {
  auto stepper = Make<int>();
  stepper->mMaximum = 100;
  stepper->SetValue(0);
  std::vector<double> stepTimes;
  const double start = clock.Now();
  Press(*stepper->mButtonUp);
  for (int frame = 1; frame <= 60; ++frame) {
    // Set from the start time instead of advanced frame by frame, so rounding errors do not add
    // up.
    clock.Set(start + frame * 1000.0 / 60.0);
    const int before = stepper->mValue;
    // The repeat check runs in Draw, so a step falls on the first frame at or after the moment it
    // is due: here frames 38, 46 and 54.
    stepper->Draw(graphics);
    if (stepper->mValue != before)
      stepTimes.push_back((clock.Now() - start) / 1000.0);
  }
  ASSERT_EQ(stepTimes.size(), 3u);
  EXPECT_NEAR(stepTimes[0], 0.633, 0.002);
  EXPECT_NEAR(stepTimes[1], 0.767, 0.002);
  EXPECT_NEAR(stepTimes[2], 0.900, 0.002);
  Release(*stepper->mButtonUp, true);
  // The three steps came from repeats. The release after them is not counted as a click, or this
  // would be 4.
  EXPECT_EQ(stepper->mValue, 3);
  // Without drawn frames nothing repeats.
  Press(*stepper->mButtonUp);
  // Five seconds pass without a Draw, so no repeat check runs and the release still counts as a
  // plain click.
  clock.Advance(5000.0);
  Release(*stepper->mButtonUp, true);
  EXPECT_EQ(stepper->mValue, 4) << "a long press without frames is one click";
}

TEST_F(Stepper, TypedValuesTakeThousandsSeparatorsAndShowBare) {
  auto stepper = Make<int>();
  Changes changes;
  changes.Attach(*stepper);
  stepper->mMinimum = 1;
  stepper->mMaximum = std::numeric_limits<int>::max();
  stepper->mSuffix = " px";
  stepper->SetValue(1);
  Commit(*stepper->mTextField, "2,500");
  EXPECT_EQ(stepper->mValue, 2500);
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(stepper->mTextField->GetText(), "2500") << "bare after Enter";
  // Text that is no number keeps the value, and the field goes back to showing it.
  Commit(*stepper->mTextField, "letters");
  EXPECT_EQ(stepper->mValue, 2500);
  EXPECT_EQ(stepper->mTextField->GetText(), "2500");
  Commit(*stepper->mTextField, "2500");
  Commit(*stepper->mTextField, "0");
  EXPECT_EQ(stepper->mValue, 1) << "clamped";
  // The two reports are for 2500 and for the clamped 1. The rejected letters and the repeated 2500
  // changed nothing and reported nothing.
  EXPECT_EQ(changes.count, 2);
  stepper->mTextField->OnFocusLost();
  EXPECT_EQ(stepper->mTextField->GetText(), "1 px");
  // Gaining the focus strips the suffix and selects the text, so typing replaces the number.
  stepper->mTextField->OnFocusGained();
  EXPECT_EQ(stepper->mTextField->GetText(), "1");
  EXPECT_TRUE(stepper->mTextField->HasSelection());
}

TEST_F(Stepper, NumbersAreWrittenInTheirFormat) {
  auto integer = Make<int>();
  integer->mWidth = 3;
  integer->mMaximum = 10;
  integer->SetValue(7);
  // The width is a minimum, filled up with spaces on the left.
  EXPECT_EQ(integer->mTextField->GetText(), "  7");
  auto real = Make<double>();
  real->mDecimals = 2;
  real->SetValue(0.5);
  EXPECT_EQ(real->mTextField->GetText(), "0.50");
  real->mDecimals = 0;
  real->SetValue(0.1);
  // Zero decimals does not round to a whole number; the value is written with the digits it needs.
  EXPECT_EQ(real->mTextField->GetText(), "0.1");
  Commit(*real->mTextField, "0.25");
  EXPECT_EQ(real->mValue, 0.25);
}

// Double steps land on multiples of the step.
TEST_F(Stepper, DoubleStepsSnapToTheStep) {
  auto stepper = Make<double>();
  stepper->mStep = 0.1;
  stepper->SetValue(0.23);
  // 0.23 + 0.1 = 0.33 snaps to 0.3, and below, 0.23 - 0.1 = 0.13 snaps to 0.1.
  Click(*stepper->mButtonUp);
  EXPECT_DOUBLE_EQ(stepper->mValue, 0.3);
  stepper->SetValue(0.23);
  Click(*stepper->mButtonDown);
  EXPECT_DOUBLE_EQ(stepper->mValue, 0.1);
  stepper->mStep = 0.0;
  stepper->SetValue(0.23);
  Click(*stepper->mButtonUp);
  EXPECT_DOUBLE_EQ(stepper->mValue, 0.23) << "a zero step moves nothing, never NaN";
}

// Parts that outlive the stepper (a focused field, a captured button)
// reach nothing.
TEST_F(Stepper, PartsThatOutliveTheStepperReachNothing) {
  auto stepper = Make<int>();
  v::GUITextField *field = stepper->mTextField;
  v::GUIButton *up = stepper->mButtonUp;
  // These extra references keep the two parts alive after the stepper lets go of them.
  field->Retain();
  up->Retain();
  stepper.reset();
  EXPECT_EQ(field->mEditEndedEvent.HandlerCount() + field->mFocusLostEvent.HandlerCount() +
                up->clickedEvent.HandlerCount(),
            0u);
  // A handler left behind would be called here on the destroyed stepper.
  field->OnFocusLost();
  field->Release();
  up->Release();
}

TEST_F(Stepper, ShadeGoesToThePartsRoundedCornersEverywhere) {
  auto stepper = Make<int>();
  // Turned off first, so that turning it on is a change whatever the default is.
  stepper->SetFlag(v::GUIViewFlag::DrawShade, false);
  stepper->SetFlag(v::GUIViewFlag::DrawShade, true);
  // The stepper passes the shade on to its parts and does not keep the flag itself, whereas
  // rounded corners below are set on both.
  EXPECT_FALSE(stepper->GetFlag(v::GUIViewFlag::DrawShade));
  for (v::GUIView *part : {static_cast<v::GUIView *>(stepper->mButtonDown),
                           static_cast<v::GUIView *>(stepper->mTextField),
                           static_cast<v::GUIView *>(stepper->mButtonUp)})
    EXPECT_TRUE(part->GetFlag(v::GUIViewFlag::DrawShade));
  stepper->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  EXPECT_TRUE(stepper->GetFlag(v::GUIViewFlag::RoundedCorners));
  EXPECT_TRUE(stepper->mTextField->GetFlag(v::GUIViewFlag::RoundedCorners));
  EXPECT_TRUE(stepper->mButtonUp->GetFlag(v::GUIViewFlag::RoundedCorners));
  EXPECT_TRUE(stepper->GetFlag(v::GUIViewFlag::AcceptsPointer));
}

} // namespace
