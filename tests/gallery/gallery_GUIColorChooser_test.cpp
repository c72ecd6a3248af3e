// The colour dialog drawn for real as the popup of its swatch: the field's
// corners and edges show the colours a pick there gives (white along the
// top, black along the bottom, red at the left middle), and a translucent
// swatch shows the checkerboard through its colour.

#include "gallery_Support.h"

#include "v/v_GUIColorChooser.h"
#include "v/v_GUIColorChooserDialog.h"

#include <cmath>

namespace {

using gallery::GalleryTest;
using v::GUIColorChooser;
using v::GUIColorChooserDialog;
using v::GUIView;

// The root point of a fraction of the dialog's field, pulled `inset` units
// inside so the probe does not sit on the field's edge pixels.
glm::vec2 FieldPoint(const GUIColorChooserDialog &dialog, float fx, float fy, float inset = 2.0f) {
  const glm::vec4 &f = dialog.colorField->frame;
  const float x = f.x + inset + (f.z - 2.0f * inset) * fx;
  const float y = f.y + inset + (f.w - 2.0f * inset) * fy;
  return dialog.ConvertPointToRoot({dialog.frame.x + x, dialog.frame.y + y});
}

TEST_F(GalleryTest, ColorDialogFieldCornersMatchThePicks) {
  Place(new GUIView({0, 0, 0, 0}, gallery::kBlue), {0, 0, kWidth, kHeight});
  auto *swatch = Place(new GUIColorChooser, {40, 30, 40, 20});
  Frame("color_chooser_layout");
  Display().Press(60, 40);
  Display().Release(60, 40);
  Frame("color_chooser_open_layout");
  const qvtest::ViewSnapshot shot = Frame("color_chooser_open");
  ASSERT_TRUE(shot.IsValid());
  GUIColorChooserDialog &dialog = *swatch->dialog;
  ASSERT_EQ(GUI().GetPopups().size(), 1u);

  struct Case {
    float fx, fy;
  };
  const Case corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}};
  for (const Case &c : corners) {
    const glm::vec2 p = FieldPoint(dialog, c.fx, c.fy);
    // The colour a pick at that very point gives.
    const glm::vec4 &f = dialog.colorField->frame;
    const glm::vec2 local = dialog.ConvertPointFromRoot(p) - glm::vec2(dialog.frame.x, dialog.frame.y);
    const glm::vec4 expected =
        GUIColorChooserDialog::FieldColor((local.x - f.x) / f.z, (local.y - f.y) / f.w);
    SCOPED_TRACE(testing::Message() << c.fx << ", " << c.fy);
    EXPECT_TRUE(shot.Probe(p.x, p.y, expected, 0.06f));
  }
  // The named ones outright, in the field's outermost pixels.
  const glm::vec2 topLeft = FieldPoint(dialog, 0, 0, 0.5f);
  const glm::vec2 bottomLeft = FieldPoint(dialog, 0, 1, 0.5f);
  const glm::vec2 leftMiddle = FieldPoint(dialog, 0, 0.5f, 0.5f);
  EXPECT_TRUE(shot.Probe(topLeft.x, topLeft.y, gallery::kWhite, 0.06f));
  EXPECT_TRUE(shot.Probe(bottomLeft.x, bottomLeft.y, gallery::kBlack, 0.06f));
  EXPECT_TRUE(shot.Probe(leftMiddle.x, leftMiddle.y, gallery::kRed, 0.06f));

  // Under the field, between the rows' controls: the dialog's grey.
  const glm::vec2 body = dialog.ConvertPointToRoot({dialog.frame.x + 2, dialog.frame.y + dialog.frame.w - 2});
  EXPECT_TRUE(shot.Probe(body.x, body.y, {0.3f, 0.3f, 0.3f, 1}, 0.06f));
}

TEST_F(GalleryTest, TranslucentSwatchShowsTheCheckerboard) {
  Place(new GUIView({0, 0, 0, 0}, gallery::kBlue), {0, 0, kWidth, kHeight});
  auto *swatch = Place(new GUIColorChooser, {40, 30, 80, 40});
  swatch->SetFlag(v::GUIViewFlag::DrawShade, false); // the plain colour over the cells
  swatch->SetColor({1, 0, 0, 0.5f});
  const qvtest::ViewSnapshot shot = Frame("color_chooser_translucent");
  ASSERT_TRUE(shot.IsValid());
  // Neighbouring 5-unit cells alternate in tone, and the blue behind the
  // swatch does not show through.
  glm::vec4 previous{};
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 c = shot.At(40 + 2.5f + 5.0f * static_cast<float>(i), 52.5f);
    EXPECT_LT(c.b, 0.3f) << "cell " << i;
    EXPECT_GT(c.r, 0.45f) << "cell " << i;
    if (i > 0) {
      EXPECT_GT(std::fabs(c.g - previous.g), 0.02f) << "cells " << i - 1 << " and " << i;
    }
    previous = c;
  }
}

} // namespace
