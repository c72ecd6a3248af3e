// The legibility probes themselves: text drawn from the glyph atlas has the
// closed counters and the gaps that they look for; the same run of glyphs
// drawn as solid boxes, and a solid bar, fail them.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"

#include <string>

namespace {

using gallery::GalleryTest;
using gallery::Ink;

TEST_F(GalleryTest, TextPassesTheLegibilityProbesAndBoxesFailThem) {
  auto *label = new v::GUILabel("O8 ae");
  label->textSize = 24;
  label->foregroundColor = gallery::kWhite;
  Place(label, {10, 10, 200, 40});
  // Five boxes the size of the glyphs, with gaps: what a broken atlas draws.
  for (int i = 0; i < 5; ++i)
    Place(new v::GUIView({0, 0, 0, 0}, gallery::kWhite),
          {12.0f + static_cast<float>(i) * 16.0f, 70, 12, 18});
  Place(new v::GUIView({0, 0, 0, 0}, gallery::kWhite), {12, 110, 90, 18});
  Frame("legibility_settle");
  const qvtest::ViewSnapshot shot = Frame("legibility");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 text = gallery::RootRect(*label);
  // "O", "8" (two), "a" and "e": five counters; four glyph groups at least.
  EXPECT_TRUE(gallery::LegibleText(shot, text, gallery::kBlack, 5, 4));
  const Ink ink(shot, text, gallery::kBlack);
  EXPECT_GE(ink.Holes(), 5);

  const glm::vec4 boxes{10, 66, 200, 26};
  EXPECT_FALSE(gallery::LegibleText(shot, boxes, gallery::kBlack, 1, 1));
  EXPECT_EQ(Ink(shot, boxes, gallery::kBlack).ColumnRuns(), 5);
  EXPECT_EQ(Ink(shot, boxes, gallery::kBlack).Holes(), 0);
  const glm::vec4 bar{10, 106, 200, 26};
  EXPECT_FALSE(gallery::LegibleText(shot, bar, gallery::kBlack, 0, 2));
  // An empty area has no ink at all.
  EXPECT_FALSE(gallery::LegibleText(shot, {300, 200, 40, 40}, gallery::kBlack, 0, 0));
}

} // namespace
