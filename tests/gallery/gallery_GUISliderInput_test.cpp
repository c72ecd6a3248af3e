// A slider input typed into through the GUI root: the press focuses the
// entry, the typed text and Enter reach it, and the slider shows the value.

#include "gallery_Support.h"

#include "v/v_GUISlider.h"
#include "v/v_GUISliderInput.h"
#include "v/v_GUITextField.h"

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, SliderInputTakesTypedEntries) {
  auto *input = new v::GUISliderInput();
  input->slider->foregroundColor = gallery::kRed;
  input->slider->backgroundColor = gallery::kBlue;
  input->slider->hoverColor = gallery::kBlue;
  // Slider 0 .. 200 at x 20, entry 221 .. 256.
  Place(input, {20, 100, 236, 20});
  Frame("slider_input_empty");

  Display().Press(240, 110);
  Display().Release(240, 110);
  Display().Text("0.3");
  Display().Key(v::GUITextField::kKeyEnter);
  EXPECT_FLOAT_EQ(input->GetValue(), 0.3f);
  EXPECT_EQ(input->textField->GetText(), "0.3");

  const qvtest::ViewSnapshot shot = Frame("slider_input_typed");
  ASSERT_TRUE(shot.IsValid());
  // Fill from 21 to 21 + 200 x 0.3 - 2 = 79.
  EXPECT_TRUE(shot.Probe(78.5f, 110, gallery::kRed, 0.08f));
  EXPECT_TRUE(shot.Probe(79.5f, 110, gallery::kBlue, 0.08f));
}

} // namespace
