// The spectrum split view: markers grabbed and dragged on the logarithmic
// axis, split and gain texts and sliders, and the mapping tags.

#include "QVParameterSpectrumSplitView.h"

#include "QVParameterAudioSpectrumSplit.h"
#include "QVRenderTestSupport.h"
#include "QVSpectrumView.h"
#include "QVViewTestSupport.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_LogCapture.h"

#include "v/v_Display.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Split = QVParameterAudioSpectrumSplit;
using viewtest::Commit;
using viewtest::Held;

// The view starts at x = 10 rather than 0, so a position computed without subtracting the frame's
// origin would miss the expected values.
constexpr float kLeft = 10.0f;
constexpr float kWidth = 200.0f;

class SpectrumSplitView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    // The Hz values in these tests rest on this rate: a split fraction of 1.0 is the Nyquist
    // frequency, 24000 Hz.
    audio = std::make_unique<qvtest::FakeAudio>(48000.0);
    split = std::make_unique<Split>("Audio Spectrum Split", "split");
    spectrum.reset(new QVSpectrumView(split.get()));
    spectrum->SetFrame({kLeft, 0.0f, kWidth, 100.0f});
  }
  // Runs against the order of creation, because the view was given a raw pointer to the split.
  void TearDown() override {
    spectrum.reset();
    split.reset();
    audio.reset();
    rendertest::RenderModelTest::TearDown();
  }
  // The first pointer at the axis position (0..1 of the width) in a phase.
  void Point(float position, int phase) {
    // Position 0.5 becomes x = 10 + 0.5 * 200 = 110. Phase 1 presses, 2 drags, and 3 and 4 both
    // end a grab.
    v::Pointer pointer;
    pointer.x = kLeft + position * kWidth;
    pointer.y = 50.0f;
    pointer.phase = phase;
    spectrum->OnPointers({pointer});
  }

  std::unique_ptr<qvtest::FakeAudio> audio;
  std::unique_ptr<Split> split;
  Held<QVSpectrumView> spectrum;
};

// The expected values fit position = log10(1 + 99 f) / 2. Fraction 0 gives log10(1) = 0, so the
// axis has a finite left end, and fraction 1 gives log10(100) / 2 = 1.
TEST(SpectrumLogAxis, MapsTheNyquistRangeOntoTheWidthAndBack) {
  EXPECT_FLOAT_EQ(SpectrumLogPosition(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(SpectrumLogPosition(1.0f), 1.0f);
  // 1 + 99 f = 10: half way on the axis.
  EXPECT_NEAR(SpectrumLogPosition(9.0f / 99.0f), 0.5f, 1e-6f);
  for (float f : {0.0f, 0.01f, 0.25f, 0.9f, 1.0f})
    EXPECT_NEAR(SpectrumLogFraction(SpectrumLogPosition(f)), f, 1e-5f) << f;
}

TEST_F(SpectrumSplitView, AMarkerIsGrabbedNearItAndMovesWithThePointer) {
  const float low = split->GetSplitLow();
  const float high = split->GetSplitHigh();
  // The default splits of 500 and 5000 Hz are fractions 0.0208 and 0.2083, which stand at about
  // 0.243 and 0.667 of the width. The point half way between is thus about 0.21 from either
  // marker, too far to grab one.
  ASSERT_LT(low, high);

  // Far from both markers: nothing is grabbed and a drag changes nothing.
  Point(0.5f * (SpectrumLogPosition(low) + SpectrumLogPosition(high)), 1);
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::NONE);
  Point(0.95f, 2);
  Point(0.95f, 3);
  EXPECT_EQ(split->GetSplitLow(), low);
  EXPECT_EQ(split->GetSplitHigh(), high);

  // Near the low marker: grabbed, and moved to the pointer on the press.
  const float press = SpectrumLogPosition(low) + 0.02f;
  // The press is 0.02 of the width, 4 units, right of the marker. The split jumps to the pointer
  // at once, from 500 to about 572 Hz, without waiting for a drag.
  Point(press, 1);
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::LOW);
  EXPECT_NEAR(split->GetSplitLow(), SpectrumLogFraction(press), 1e-5f);
  // Dragged past the high marker it stops there.
  Point(0.99f, 2);
  // The low split is held at the high one and does not push it along, so low <= high survives any
  // drag.
  EXPECT_FLOAT_EQ(split->GetSplitLow(), split->GetSplitHigh());
  Point(0.99f, 3);
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::NONE);
}

TEST_F(SpectrumSplitView, TheLowMarkerWinsWhenBothAreNear) {
  // Both markers now stand at log10(10.9) / 2, about 0.519, so the press 2 units to their left is
  // equally far from each and only the tie rule decides.
  split->SetSplitHigh(0.1f);
  split->SetSplitLow(0.1f);
  Point(SpectrumLogPosition(0.1f) - 0.01f, 1);
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::LOW);
  Point(SpectrumLogPosition(0.1f) - 0.01f, 4);
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::NONE);
}

TEST_F(SpectrumSplitView, TheHighMarkerDraggedToTheRightEndReachesNyquist) {
  Point(SpectrumLogPosition(split->GetSplitHigh()), 1);
  ASSERT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::HIGH);
  // Past the view's edge: clamped to its end.
  Point(1.3f, 2);
  // Position 1.3 is x = 270, while the view ends at 210. Without the clamp the fraction would run
  // past 1 and the split past Nyquist.
  EXPECT_FLOAT_EQ(split->GetSplitHigh(), 1.0f);
  EXPECT_FLOAT_EQ(split->GetSplitHighFrequency(), 24000.0f);
}

TEST_F(SpectrumSplitView, AViewOfNoWidthIgnoresThePointer) {
  // An offset divided by this width would be 0 / 0, and the NaN could end up in the split. The
  // press must therefore be dropped before any marker is grabbed.
  spectrum->SetFrame({kLeft, 0.0f, 0.0f, 100.0f});
  const float low = split->GetSplitLow();
  v::Pointer pointer;
  pointer.x = kLeft;
  pointer.phase = 1;
  spectrum->OnPointers({pointer});
  EXPECT_EQ(spectrum->GetGrabbedMarker(), QVSpectrumView::NONE);
  EXPECT_EQ(split->GetSplitLow(), low);
}

// Adds the view with the texts and sliders on top of the same split, so the model can be checked
// beside what is shown.
class SpectrumSplitFields : public SpectrumSplitView {
protected:
  void SetUp() override {
    SpectrumSplitView::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    view.reset(new QVParameterSpectrumSplitView(split.get()));
  }
  void TearDown() override {
    // Has to come before the base TearDown, which destroys the split this view was built on.
    view.reset();
    SpectrumSplitView::TearDown();
  }
  Held<QVParameterSpectrumSplitView> view;
};

TEST_F(SpectrumSplitFields, ANewViewShowsTheModel) {
  EXPECT_EQ(view->mSplitLowField->GetText(), "500");
  EXPECT_EQ(view->mSplitHighField->GetText(), "5000");
  const char *gains[3] = {"1.00", "10.00", "20.00"};
  // Each slider shows its gain as a share of its band's range, which is 10, 50 and 100: 1 / 10 =
  // 0.1, 10 / 50 = 0.2 and 20 / 100 = 0.2.
  const float slid[3] = {0.1f, 0.2f, 0.2f};
  for (std::size_t band = 0; band < 3; ++band) {
    EXPECT_EQ(view->mGainFields[band]->GetText(), gains[band]) << band;
    EXPECT_FLOAT_EQ(view->mGainSliders[band]->value, slid[band]) << band;
  }
  EXPECT_EQ(view->mDecayField->GetText(), "0.00");
}

TEST_F(SpectrumSplitFields, GainsAreTypedUnclampedAndSlidInTheirRange) {
  // 15 is beyond the low band's slider range of 10. The model and the text keep it, and only the
  // slider stops at its end.
  Commit(*view->mGainFields[0], "15");
  EXPECT_FLOAT_EQ(split->GetScale(Split::LOW), 15.0f);
  EXPECT_EQ(view->mGainFields[0]->GetText(), "15.00");
  EXPECT_FLOAT_EQ(view->mGainSliders[0]->value, 1.0f);

  // The high slider at its middle: half of 100.
  v::GUISlider &high = *view->mGainSliders[2];
  high.SetValue(0.5f);
  high.valueChangedEvent.Notify(&high);
  EXPECT_FLOAT_EQ(split->GetScale(Split::HIGH), 50.0f);
  EXPECT_EQ(view->mGainFields[2]->GetText(), "50.00");

  // Emptied first, so that a message found below comes from the commits that follow. A refused
  // text is replaced by the model's value with two decimals.
  qvtest::LogCapture::Get().Clear();
  Commit(*view->mGainFields[1], "abc");
  EXPECT_FLOAT_EQ(split->GetScale(Split::MID), 10.0f);
  EXPECT_EQ(view->mGainFields[1]->GetText(), "10.00");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Mid Gain of spectrum '" + split->GetDisplayName() +
      "' takes a number, not 'abc'; it stays 10.00."));
  Commit(*view->mDecayField, "slow");
  EXPECT_EQ(view->mDecayField->GetText(), "0.00");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Decay of spectrum '" + split->GetDisplayName() +
      "' takes a number, not 'slow'; it stays 0.00."));

  // The decay slider runs from 0 to 1 and shows the value unscaled.
  Commit(*view->mDecayField, "0.5");
  EXPECT_FLOAT_EQ(split->GetDecay(), 0.5f);
  EXPECT_FLOAT_EQ(view->mDecaySlider->value, 0.5f);
  EXPECT_EQ(view->mDecayField->GetText(), "0.50");
}

TEST_F(SpectrumSplitFields, SplitsTakeWholeNumbersOnly) {
  struct Case {
    const char *typed;
    float low;         // Hz after the commit
    const char *shown; // the low field's text after it
    bool refused;      // said on the log
  };
  // The cases share one view and build on each other: the three refused texts keep the 1000 set by
  // the first case. Commas are skipped, while a fraction, a minus sign and an empty text are
  // refused.
  const Case cases[] = {
      {"1,000", 1000.0f, "1000", false}, {"100.5", 1000.0f, "1000", true},
      {"-5", 1000.0f, "1000", true},     {"", 1000.0f, "1000", true},
      {"250", 250.0f, "250", false},
      // Above the high split: held at it, quietly.
      {"9000", 5000.0f, "5000", false},
  };
  for (const Case &c : cases) {
    qvtest::LogCapture::Get().Clear();
    Commit(*view->mSplitLowField, c.typed);
    EXPECT_FLOAT_EQ(split->GetSplitLowFrequency(), c.low) << c.typed;
    EXPECT_EQ(view->mSplitLowField->GetText(), c.shown) << c.typed;
    EXPECT_EQ(view->mSplitHighField->GetText(), "5000") << c.typed;
    // Compared with the flag instead of just expected true, so accepted input, including the value
    // held at the high split, must also leave no refusal on the log.
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(
                  "Input refused: Low split of spectrum '" + split->GetDisplayName() +
                  "' takes a whole number of Hz, not '" + c.typed + "'; it stays " + c.shown +
                  "."),
              c.refused)
        << c.typed;
  }
  // The high split stays at or below the sample rate.
  Commit(*view->mSplitHighField, "60000");
  // Typing can take the high split to 48000 Hz, a fraction of 2.0, whereas dragging its marker
  // ends at 24000.
  EXPECT_EQ(view->mSplitHighField->GetText(), "48000");
}

TEST_F(SpectrumSplitFields, LevelAndGainSlidersAreMappingTargets) {
  for (std::size_t band = 0; band < 3; ++band) {
    // Levels use the function numbers 1 to 3 and gains 4 to 6, in band order, so the two groups
    // never share a number.
    EXPECT_EQ(view->mLevelSliders[band]->tags.GetInt("tag_map_function", 0),
              static_cast<int>(1 + band));
    EXPECT_EQ(view->mGainSliders[band]->tags.GetInt("tag_map_function", 0),
              static_cast<int>(4 + band));
    // The cast to QVMappable comes before the conversion to an integer, because a base class
    // pointer can differ in address from the split's own. Whoever reads the tag has to turn it
    // back into that same base type.
    EXPECT_EQ(view->mGainSliders[band]->tags.GetInt64("tag_map_target", 0),
              reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(split.get())));
  }
  EXPECT_FALSE(view->mDecaySlider->tags.Contains("tag_map_target"));

  // The levels follow the uniform on the value event.
  const float levels[3] = {0.25f, 0.5f, 2.0f};
  // The sliders are checked only after valueChanged is fired by hand. The level of 2.0 lies above
  // the slider's range and shows as 1.0.
  split->GetUniform()->SetFloat3(levels);
  split->valueChanged.Notify(split.get());
  EXPECT_FLOAT_EQ(view->mLevelSliders[0]->value, 0.25f);
  EXPECT_FLOAT_EQ(view->mLevelSliders[1]->value, 0.5f);
  EXPECT_FLOAT_EQ(view->mLevelSliders[2]->value, 1.0f);
}

} // namespace
