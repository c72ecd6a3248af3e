// Value views drawn for real: the field and the slider of a float value
// (the track filled up to the value), its range menu, the clock's
// transport and the texture rows, each with readable text.

#include "gallery_Support.h"

#include "QVEditViewSliderFloat.h"
#include "QVParameter.h"
#include "QVParameterClock.h"
#include "QVParameterClockView.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterMouseSimple.h"
#include "QVParameterViewAVPlayer.h"
#include "QVParameterViewMouseSimple.h"
#include "QVParameterViewVector.h"
#include "QVEditViewTexture2D.h"
#include "QVEditViewTextureSampler.h"
#include "QVParameterTexture2D.h"
#include "v/v_GUIPopup.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_ShaderParameters.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include <algorithm>
#include <memory>

namespace {

using gallery::Luma;
using gallery::RootRect;

// The readability checks below rest on this: drawn text or a symbol makes the luma inside its
// rectangle vary, while an evenly filled one gives a spread near 0. It shows that something stands
// out there, not which text it is. The rectangle is in root coordinates, so callers pass it
// through RootRect.
float Spread(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect) {
  return gallery::LumaSpread(shot, rect);
}

// Adds nothing to GalleryTest; the separate type gives these tests a suite name of their own.
class ValueViewsGallery : public gallery::GalleryTest {};

TEST_F(ValueViewsGallery, FloatValueShowsItsTextAndFilledTrack) {
  QVParameter parameter("Speed", "speed", 29, v::ShaderParameterType::Float1);
  // The track check below depends on this value: over -1..1 it lies at (0.5 + 1) / 2 = 0.75 of the
  // width.
  parameter.GetUniform(0)->SetFloat(0.5f);
  auto *view = Place(new QVParameterViewFloat1(&parameter), {0, 0, kWidth, 80});
  const qvtest::ViewSnapshot shot = Frame("float_value_view");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_GT(Spread(shot, RootRect(*view->mFields[0])), 0.5f) << "value text";
  // 0.5 of -1..1: the track is filled to three quarters.
  const glm::vec4 track = RootRect(*view->mSliders[0]->mSlider);
  const float y = track.y + track.w / 2;
  // The two samples straddle the fill's end at 0.75: one at 0.5 of the width, one at 0.9. A value
  // or range that moves the end outside those two points would put both on the same side and fail
  // the check.
  const glm::vec4 filled = shot.At(track.x + track.z * 0.5f, y);
  const glm::vec4 empty = shot.At(track.x + track.z * 0.9f, y);
  // The absolute difference accepts a fill lighter or darker than the rest of the track.
  EXPECT_GT(std::abs(Luma(filled) - Luma(empty)), 0.1f) << "fill ends between";
  EXPECT_GT(Spread(shot, RootRect(*view->mSliders[0]->mMenuButton)), 0.15f) << "menu dot";
}

TEST_F(ValueViewsGallery, TheRangeMenuShowsItsBounds) {
  QVParameter parameter("Speed", "speed", 29, v::ShaderParameterType::Float1);
  auto *view = Place(new QVParameterViewFloat1(&parameter), {0, 0, 300, 80});
  QVEditViewSliderFloat &slider = *view->mSliders[0];
  // No frame has been drawn yet, so the layout is run by hand to give the button its place before
  // its handler, called directly instead of through a click, opens the menu.
  GUI().LayoutIfNeeded();
  bool released = false;
  slider.OnMenuButton(slider.mMenuButton, released);
  const qvtest::ViewSnapshot shot = Frame("range_menu");
  ASSERT_TRUE(shot.IsValid());
  ASSERT_EQ(GUI().GetPopups().size(), 1u);
  EXPECT_GT(Spread(shot, RootRect(*slider.mStartField)), 0.4f) << "start value";
  EXPECT_GT(Spread(shot, RootRect(*slider.mEndField)), 0.4f) << "end value";
  const glm::vec4 startRow = RootRect(*slider.mStartField->parent);
  // Only the first 40 units of the row are measured, so that the number in the field cannot stand
  // in for a missing caption.
  EXPECT_GT(Spread(shot, {startRow.x, startRow.y, 40, startRow.w}), 0.4f) << "Start caption";
  // Closes the menu while the parameter still exists: it is a local of this test and is destroyed
  // before the fixture's TearDown runs.
  GUI().ClosePopups();
}

TEST_F(ValueViewsGallery, TheClockTransportIsReadable) {
  QVParameterClock parameter("Clock", "time");
  auto *view = Place(new QVParameterClockView(&parameter), {0, 0, kWidth, 130});
  const qvtest::ViewSnapshot shot = Frame("clock_view");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_GT(Spread(shot, RootRect(*view->mValueField)), 0.5f) << "value";
  EXPECT_GT(Spread(shot, RootRect(*view->mPauseButton)), 0.3f) << "pause";
  // Symbols get lower limits than text, here 0.2 against 0.5 for the fields.
  EXPECT_GT(Spread(shot, RootRect(*view->mForwardButton)), 0.2f) << "forward arrow";
  EXPECT_GT(Spread(shot, RootRect(*view->mSpeedField)), 0.5f) << "speed";
  EXPECT_GT(Spread(shot, RootRect(*view->mLoopEndField)), 0.5f) << "loop end";
}

TEST_F(ValueViewsGallery, TheTextureRowsAreReadable) {
  QVParameterTexture2D parameter("Texture", "tex");
  auto *view = Place(new QVEditViewTexture2D(&parameter), {0, 0, kWidth, 250});
  GUI().LayoutIfNeeded();
  // Only the field's text matters here; nothing below checks that an image exists at this path or
  // was loaded.
  view->mPathField->SetText("/tmp/image.png");
  const qvtest::ViewSnapshot shot = Frame("texture_view");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_GT(Spread(shot, RootRect(*view->mPathField)), 0.5f) << "path";
  EXPECT_GT(Spread(shot, RootRect(*view->mBrowseButton)), 0.5f) << "...";
  EXPECT_GT(Spread(shot, RootRect(*view->mVariant)), 0.5f) << "variant";
  EXPECT_GT(Spread(shot, RootRect(*view->mSamplerEditor->mWrapS)), 0.5f) << "wrap";
  EXPECT_GT(Spread(shot, RootRect(*view->mSamplerEditor->mMagFilter)), 0.5f) << "filter";
}

TEST_F(ValueViewsGallery, TheVideoTransportIsReadable) {
  QVParameterAVPlayer parameter("Video", "video");
  auto *view = Place(new QVParameterViewAVPlayer(&parameter), {0, 0, kWidth, 130});
  const qvtest::ViewSnapshot shot = Frame("video_view");
  ASSERT_TRUE(shot.IsValid());
  // This test sets no path, so the whole row around the field is measured rather than the field
  // itself.
  EXPECT_GT(Spread(shot, RootRect(*view->mPathField->parent)), 0.3f) << "...";
  EXPECT_GT(Spread(shot, RootRect(*view->mPauseButton)), 0.3f) << "pause";
  EXPECT_GT(Spread(shot, RootRect(*view->mBackwardButton)), 0.2f) << "backward arrow";
  EXPECT_GT(Spread(shot, RootRect(*view->mSpeedField)), 0.5f) << "speed";
  EXPECT_GT(Spread(shot, RootRect(*view->mPositionField)), 0.5f) << "position";
  // The speed slider half filled: its two ends differ.
  const glm::vec4 track = RootRect(*view->mSpeedSlider);
  const float y = track.y + track.w / 2;
  // The samples lie a quarter of the width to either side of the middle; an empty or a completely
  // filled track would give the same luma at both and fail.
  EXPECT_GT(std::abs(Luma(shot.At(track.x + track.z * 0.25f, y)) -
                     Luma(shot.At(track.x + track.z * 0.75f, y))),
            0.1f);
}

TEST_F(ValueViewsGallery, ThePointerCoordinatesAreReadable) {
  QVParameterMouseSimple parameter("Mouse", "mouse");
  // Chosen before the uniform is fetched, so the values below go to the uniform that is current
  // for this variant.
  parameter.SetVariant(1);
  const float values[4] = {0.25f, 0.75f, 0.5f, 0.125f};
  parameter.GetUniform()->SetFloat4(values);
  // The values were written straight to the uniform, so the change is announced by hand. The view
  // is built only afterwards and cannot receive this notification; it has to pick the values up
  // itself.
  parameter.valueChanged.Notify(&parameter);
  auto *view = Place(new QVParameterViewMouseSimple(&parameter), {0, 0, kWidth, 180});
  const qvtest::ViewSnapshot shot = Frame("mouse_view");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_GT(Spread(shot, RootRect(*view->mVariantPopup)), 0.5f) << "variant";
  EXPECT_GT(Spread(shot, RootRect(*view->mPositionLabels[1])), 0.5f) << "y";
  EXPECT_GT(Spread(shot, RootRect(*view->mStartLabels[0])), 0.5f) << "start x";
  // The caption is looked up by name in the checkbox's row and measured alone, so the contrast of
  // the box itself does not count.
  EXPECT_GT(Spread(shot, RootRect(*view->mInvertXBox->parent->FindView("label"))), 0.3f) << "Invert X caption";
}

} // namespace
