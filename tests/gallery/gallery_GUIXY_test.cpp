// An XY pad drawn for real: the cross-hair's lines cross at the value's
// point, and a press moves them there.

#include "gallery_Support.h"

#include "v/v_GUIXY.h"

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, XYPadCrossHairMarksTheValueAndFollowsAPress) {
  auto *pad = new v::GUIXY();
  pad->value = {0.25f, 0.75f};
  Place(pad, {40, 40, 200, 100});
  const qvtest::ViewSnapshot shot = Frame("xy_pad");
  ASSERT_TRUE(shot.IsValid());

  // Away from both lines: the pad's own fill (under its shade).
  const glm::vec4 fill = shot.At(200, 60);
  // Along a row above the horizontal line only the vertical line is ink,
  // at x 40 + 0.25 * 200; along a column right of the vertical line only
  // the horizontal one, at y 40 + 0.75 * 100.
  const gallery::Ink row(shot, {40, 60, 200, 1}, fill);
  EXPECT_EQ(row.RowExtent(0), glm::ivec2(50, 50));
  const gallery::Ink column(shot, {200, 40, 1, 100}, fill);
  EXPECT_EQ(column.Count(), 1);
  EXPECT_EQ(gallery::Ink(shot, {200, 115, 1, 1}, fill).Count(), 1);

  pad->OnPointerDown(0, 0, 40 + 150, 40 + 20);
  EXPECT_FLOAT_EQ(pad->value.x, 0.75f);
  EXPECT_FLOAT_EQ(pad->value.y, 0.2f);
  const qvtest::ViewSnapshot moved = Frame("xy_pad_pressed");
  ASSERT_TRUE(moved.IsValid());
  const gallery::Ink movedRow(moved, {40, 100, 200, 1}, fill);
  EXPECT_EQ(movedRow.RowExtent(0), glm::ivec2(150, 150));
  EXPECT_EQ(gallery::Ink(moved, {80, 60, 1, 1}, fill).Count(), 1);
}

} // namespace
