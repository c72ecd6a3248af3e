// The noise view: the rows each noise type shows, typed sizes, seeds and
// frequencies, and the options reaching the generator.

#include "QVParameterViewNoise.h"

#include "QVEditViewTextureSampler.h"
#include "QVParameterNoise.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_LogCapture.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Commit;
using viewtest::Held;
using viewtest::Pick;

// Puts a noise parameter and its view through user edits and frame updates, comparing the
// generator's state with what the widgets show. Edits made through Pick and Commit reach the
// parameter at once, while the set of visible rows changes only after NextFrame, so the tests read
// the model first and then advance a frame. The fixture starts from Value noise at 256 x 256 and
// drops the view before the parameter it points at.
class NoiseView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it is tested
    // here before anything is built. TearDown still runs in that case and resets empty pointers,
    // which does nothing.
    if (HasFatalFailure() || IsSkipped())
      return;
    noise = std::make_unique<QVParameterNoise>("Noise", "noise");
    noise->SetResolution(256, 256);
    noise->SetNoiseType(NoiseGenerator::Value);
    // One update before the view exists lets the first test read the rows without a NextFrame.
    noise->Update();
    view.reset(new QVParameterViewNoise(noise.get()));
  }
  void TearDown() override {
    view.reset();
    noise.reset();
    rendertest::RenderModelTest::TearDown();
  }
  // The next frame: the parameter uploads and fires its value event.
  void NextFrame() { noise->Update(); }
  // The captions of the rows shown, the sampler's rows by their first word.
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> rows;
    // The view's own rows come first and the sampler editor's after them, which is why Image, Wrap
    // and Filter end each expected list.
    for (const v::GUIView *parent : {static_cast<const v::GUIView *>(view.get()),
                                     static_cast<const v::GUIView *>(view->mSamplerEditor)}) {
      for (const v::GUIView *row : parent->children) {
        // The sampler editor is itself a child of the view; it is skipped as a row because the
        // second pass lists its children.
        if (row == view->mSamplerEditor || row->name == "Variable" ||
            !row->GetFlag(v::GUIViewFlag::Visible))
          continue;
        // A name without a space makes find return npos, and substr then keeps the whole name. Two
        // rows can shorten to the same word, as "Cell" does for the cellular type.
        rows.push_back(row->name.substr(0, row->name.find(' ')));
      }
    }
    return rows;
  }

  std::unique_ptr<QVParameterNoise> noise;
  Held<QVParameterViewNoise> view;
};

TEST_F(NoiseView, EachTypeShowsItsRowsOneFrameAfterTheChange) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(ShownRows(), (Rows{"Resolution", "Invert", "Type", "Seed", "Frequency",
                               "Interpolation", "Image", "Wrap", "Filter"}));
  struct Case {
    const char *type;
    Rows rows;
  };
  // Neighbouring cases need different rows, the first also from Value's; otherwise the check
  // before NextFrame could not tell a late change from an early one.
  const Case cases[] = {
      {"Perlin Fractal",
       {"Resolution", "Invert", "Type", "Seed", "Frequency", "Interpolation", "Fractal",
        "Octaves", "Lacunarity", "Gain", "Image", "Wrap", "Filter"}},
      {"Simplex Fractal",
       {"Resolution", "Invert", "Type", "Seed", "Frequency", "Fractal", "Octaves",
        "Lacunarity", "Gain", "Image", "Wrap", "Filter"}},
      {"Cellular",
       {"Resolution", "Invert", "Type", "Seed", "Frequency", "Cell", "Cell", "Image", "Wrap",
        "Filter"}},
      {"White", {"Resolution", "Invert", "Type", "Seed", "Frequency", "Image", "Wrap", "Filter"}},
  };
  for (const Case &c : cases) {
    const Rows before = ShownRows();
    Pick(*view->mTypePopup, c.type);
    // The popup index is compared directly with noiseType, so the order of the popup's items must
    // match the enum's values.
    EXPECT_EQ(noise->GetGenerator().noiseType, view->mTypePopup->selectedIndex) << c.type;
    EXPECT_EQ(ShownRows(), before) << c.type << ": not before the next frame";
    NextFrame();
    EXPECT_EQ(ShownRows(), c.rows) << c.type;
  }
}

TEST_F(NoiseView, TypedSizesSeedsAndFrequenciesReachTheModelOrAreRestored) {
  Commit(*view->mWidthField, "512");
  EXPECT_EQ(noise->GetWidth(), 512);
  EXPECT_EQ(noise->GetHeight(), 256);
  NextFrame();
  EXPECT_EQ(view->mWidthField->GetText(), "512");

  // Each refusal is said: the field of this noise, what it takes, the
  // text, and the value that holds, which the field shows again.
  struct Case {
    // A pointer to member lets the table name a field without a view; the loop applies it to the
    // fixture's view.
    v::GUITextField *QVParameterViewNoise::*field;
    const char *typed;
    const char *shown;
    const char *said;
  };
  const std::string sides = "takes a whole number from 1 to " +
                            std::to_string(QVParameterNoise::GetMaxResolution());
  // The Width row expects 512 because that size was committed above. 4294967295 is past the range
  // of a 32-bit int, and 70000 is refused only while GetMaxResolution stays below it.
  const Case refused[] = {
      {&QVParameterViewNoise::mHeightField, "-3", "256", "Height"},
      {&QVParameterViewNoise::mHeightField, "70000", "256", "Height"},
      {&QVParameterViewNoise::mHeightField, "4294967295", "256", "Height"},
      {&QVParameterViewNoise::mHeightField, "0", "256", "Height"},
      {&QVParameterViewNoise::mHeightField, "abc", "256", "Height"},
      {&QVParameterViewNoise::mWidthField, "2.5", "512", "Width"},
      {&QVParameterViewNoise::mSeedField, "4.5", "1337", "Seed"},
      {&QVParameterViewNoise::mSeedField, "-", "1337", "Seed"},
      {&QVParameterViewNoise::mFrequencyField, "x", "0.2", "Frequency"},
  };
  for (const Case &c : refused) {
    v::GUITextField &field = *(view.get()->*c.field);
    // Cleared on each pass, so a message from an earlier row cannot satisfy the check.
    qvtest::LogCapture::Get().Clear();
    Commit(field, c.typed);
    EXPECT_EQ(field.GetText(), c.shown) << c.typed;
    const std::string takes = std::string(c.said) == "Seed"        ? "takes a whole number"
                              : std::string(c.said) == "Frequency" ? "takes a number"
                                                                   : sides;
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
        "Input refused: " + std::string(c.said) + " of noise '" + noise->GetDisplayName() + "' " +
        takes + ", not '" + c.typed + "'; it stays " + c.shown + "."))
        << c.typed;
  }
  EXPECT_EQ(noise->GetWidth(), 512);
  EXPECT_EQ(noise->GetHeight(), 256);

  // The comma is dropped, giving 1024.
  Commit(*view->mHeightField, "1,024");
  EXPECT_EQ(noise->GetHeight(), 1024);
  Commit(*view->mSeedField, "-42");
  EXPECT_EQ(noise->GetGenerator().GetSeed(), -42);
  // "," is a thousands separator wherever it stands.
  Commit(*view->mFrequencyField, "0,05");
  // "0,05" is read as 005, so the frequency is 5 and not 0.05.
  EXPECT_FLOAT_EQ(noise->GetGenerator().frequency, 5.0f);
  Commit(*view->mLacunarityField, "3.5");
  EXPECT_FLOAT_EQ(noise->GetGenerator().fractalLacunarity, 3.5f);
  Commit(*view->mGainField, "0.25");
  EXPECT_FLOAT_EQ(noise->GetGenerator().fractalGain, 0.25f);
  NextFrame();
  // After the frame the fields show the stored values, not the typed text: "0,05" has become "5"
  // and "1,024" has become "1024".
  EXPECT_EQ(view->mSeedField->GetText(), "-42");
  EXPECT_EQ(view->mFrequencyField->GetText(), "5");
  EXPECT_EQ(view->mHeightField->GetText(), "1024");
}

TEST_F(NoiseView, OptionsStepperAndInvertReachTheGenerator) {
  // The type is still Value, so the cell and fractal rows are hidden here; their popups must reach
  // the generator all the same.
  Pick(*view->mCellReturnPopup, "Distance");
  EXPECT_EQ(noise->GetGenerator().cellularReturnType, NoiseGenerator::Distance);
  Pick(*view->mCellDistancePopup, "Natural");
  EXPECT_EQ(noise->GetGenerator().cellularDistanceFunction, NoiseGenerator::Natural);
  Pick(*view->mInterpolationPopup, "Hermite");
  EXPECT_EQ(noise->GetGenerator().interpolation, NoiseGenerator::Hermite);
  Pick(*view->mFractalTypePopup, "Billow");
  EXPECT_EQ(noise->GetGenerator().fractalType, NoiseGenerator::Billow);

  // The stepper stops at its ends.
  v::GUIStepper<int> &octaves = *view->mOctavesStepper;
  // 25 is cut to the upper end 20, and the 0 typed next is raised to the lower end 1.
  Commit(*octaves.mTextField, "25");
  EXPECT_EQ(octaves.mValue, 20);
  EXPECT_EQ(noise->GetGenerator().fractalOctaves, 20);
  Commit(*octaves.mTextField, "0");
  EXPECT_EQ(noise->GetGenerator().fractalOctaves, 1);

  // A copy, not a reference, because the toggle below recomputes the pixels and the old first byte
  // is needed afterwards.
  const std::vector<std::uint8_t> before = noise->GetPixels();
  view->mInvertBox->isChecked = true;
  view->mInvertBox->toggledEvent.Notify(view->mInvertBox);
  EXPECT_TRUE(noise->GetInvert());
  // Recomputed at once, inside the setter.
  ASSERT_EQ(noise->GetPixels().size(), before.size());
  // Inverting maps a byte b to 255 - b, so 40 would become 215.
  EXPECT_EQ(noise->GetPixels()[0], 255 - before[0]);

  // The refresh that follows writes nothing back.
  NextFrame();
  EXPECT_TRUE(view->mInvertBox->isChecked);
  // Index 1 is the "Distance" picked at the start, and the 1 octave comes from the raised 0; both
  // must survive the refresh.
  EXPECT_EQ(view->mCellReturnPopup->selectedIndex, 1);
  EXPECT_EQ(octaves.mValue, 1);
}

} // namespace
