// The number stepper drawn for real: the number between its arrows, and the
// held button in its on colours.

#include "gallery_Support.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"

#include <algorithm>

namespace {

using gallery::Luma;
using gallery::RootRect;

// The rectangle's highest luma, enough to tell whether light ink was drawn on a dark ground.
// LumaRange leaves out the outermost pixels, so an edge shared with a neighbour does not count.
float Brightest(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect) {
  return gallery::LumaRange(shot, rect).second;
}

class StepperGallery : public gallery::GalleryTest {};

TEST_F(StepperGallery, TheNumberAndArrowsShowAndAHeldButtonLightsUp) {
  auto *stepper = Place(new v::GUIStepper<int>, {20, 20, 200, 24});
  stepper->mMaximum = 100;
  stepper->mSuffix = " px";
  stepper->SetValue(42);
  const qvtest::ViewSnapshot idle = Frame("stepper");
  ASSERT_TRUE(idle.IsValid());
  // Dark background ("stepper.background" is 0.1), white text and arrows.
  EXPECT_GT(Brightest(idle, RootRect(*stepper->mTextField)), 0.8f) << "number";
  EXPECT_GT(Brightest(idle, RootRect(*stepper->mButtonUp)), 0.8f) << "up arrow";
  EXPECT_GT(Brightest(idle, RootRect(*stepper->mButtonDown)), 0.8f) << "down arrow";
  // Sampled near the field's top left corner, 2 below the stepper's top at 20, to stay clear of
  // the digits.
  EXPECT_LT(Luma(idle.At(RootRect(*stepper->mTextField).x + 3, 22)), 0.2f) << "background";

  const glm::vec4 up = RootRect(*stepper->mButtonUp);
  // The button stays pressed while the next frame is drawn; releasing it before the snapshot would
  // show the idle colours again.
  stepper->mButtonUp->OnPointerDown(0, 0, up.x + 3, up.y + 3);
  const qvtest::ViewSnapshot held = Frame("stepper_held");
  ASSERT_TRUE(held.IsValid());
  // The corner shows the fill alone, without the arrow.
  EXPECT_GT(Luma(held.At(up.x + 2, up.y + up.w - 3)), 0.6f) << "on background";
  EXPECT_LT(gallery::LumaRange(held, up).first, 0.3f) << "the arrow turns dark on the light background";
  stepper->mButtonUp->OnPointerUp(0, 0, up.x + 3, up.y + 3);
}

} // namespace
