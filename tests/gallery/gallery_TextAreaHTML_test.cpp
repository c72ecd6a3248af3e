// The styled text area drawn for real: a level-1 heading is drawn larger
// than the text after it, and a level-5 heading as large as level 1.

#include "gallery_Support.h"

#include "v/v_GUITextAreaHTML.h"

#include <algorithm>

namespace {

using gallery::GalleryTest;

// The right-most column holding a bright pixel (red above 0.5) in a band of
// whole pixels; -1 when none does.
float RightmostBright(const qvtest::ViewSnapshot &shot, float x0, float y0, float x1, float y1) {
  float right = -1.0f;
  for (float y = y0; y <= y1; y += 1.0f)
    for (float x = x0; x <= x1; x += 1.0f)
      if (shot.At(x, y).r > 0.5f)
        right = std::max(right, x);
  return right;
}

TEST_F(GalleryTest, TextAreaHTMLDrawsHeadingsLargerThanText) {
  auto *area = Place(new v::GUITextAreaHTML, {20, 20, 440, 280});
  area->mTextColor = gallery::kWhite;
  // Rows: "", h1, plain, "", h5 (each heading grows upwards from its
  // baseline into the empty row above it).
  area->SetText("<body><h1>HHHH</h1>HHHH\n<h5>HHHH</h5></body>");
  Frame("text_area_html_layout");
  ASSERT_EQ(area->mLines.size(), 5u);
  const qvtest::ViewSnapshot shot = Frame("text_area_html_headings");
  ASSERT_TRUE(shot.IsValid());
  const float h = area->mRowHeight;
  ASSERT_GT(h, 4.0f);
  const float top = 20 + 4;
  auto widthOfRows = [&](int first, int last) {
    return RightmostBright(shot, 24, top + h * first, 439, top + h * (last + 1) - 1) - 24;
  };
  const float h1 = widthOfRows(0, 1);
  const float plain = widthOfRows(2, 2);
  const float h5 = widthOfRows(3, 4);
  ASSERT_GT(plain, 10.0f);
  // 8 pixels on a 12-pixel text: two thirds wider.
  EXPECT_GT(h1, plain * 1.4f);
  EXPECT_NEAR(h5, h1, 2.0f);
}

} // namespace
