// The text field and the text area drawn for real: background, text and the
// cursor of the focused, editable view; no cursor in an area switched to
// read-only.

#include "gallery_Support.h"

#include "qvtest_FakeClock.h"

#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Graphics2D.h"

#include <algorithm>
#include <cmath>

namespace {

using gallery::GalleryTest;

// The brightest red channel along a row between two x positions.
float BrightestInRow(const qvtest::ViewSnapshot &shot, float y, float x0, float x1) {
  float best = 0.0f;
  for (float x = x0; x <= x1; x += 1.0f)
    best = std::max(best, shot.At(x, y).r);
  return best;
}

TEST_F(GalleryTest, FocusedEditableTextViewsShowACursorAfterTheirText) {
  // Time stands still: the area's cursor stays at full strength (it pulses
  // once idle for 0.6 s, longer than a frame may take on a loaded machine).
  qvtest::FakeClock clock;
  auto *field = Place(new v::GUITextField, {20, 20, 200, 24});
  auto *area = Place(new v::GUITextArea, {20, 80, 200, 60});
  field->SetText("Quorvane");
  area->SetText("read only");
  area->SetCursorOffset(9, false); // after the text; SetText leaves it at the start
  area->SetEditable(false);
  GUI().SetFocus(field);

  const float textWidth = GUI().GetGraphics()->MeasureText(v::GUITextField::kTextSize,
                                                           "Quorvane", v::GUITextField::kFontId);
  ASSERT_GT(textWidth, 20.0f);
  const qvtest::ViewSnapshot shot = Frame("text_views");
  ASSERT_TRUE(shot.IsValid());
  const glm::vec4 fieldBackground{0.1f, 0.1f, 0.1f, 1};
  EXPECT_TRUE(shot.Probe(21, 21, fieldBackground));
  EXPECT_TRUE(shot.Probe(218, 42, fieldBackground));
  // Glyphs between the inset and the cursor.
  EXPECT_GT(BrightestInRow(shot, 32, 24, 24 + textWidth), 0.5f);
  // The cursor just after the text; row 24 lies above the glyphs and within
  // the cursor, which starts 3 below the field's top.
  const float cursorX = 24 + textWidth;
  EXPECT_LT(BrightestInRow(shot, 24, 21, cursorX - 2), 0.2f);
  EXPECT_GT(BrightestInRow(shot, 24, cursorX - 1, cursorX + 2), 0.9f);
  EXPECT_LT(BrightestInRow(shot, 32, cursorX + 4, 215), 0.2f);
  // The area's text; it has no focus, so no cursor.
  const float areaText =
      GUI().GetGraphics()->MeasureText(area->mFontSize, "read only", area->mFontId);
  EXPECT_GT(BrightestInRow(shot, 90, 24, 24 + areaText), 0.5f);
  EXPECT_TRUE(shot.Probe(218, 138, fieldBackground));

  // Focused, the read-only area still shows no cursor after its text; made
  // editable, it does.
  GUI().SetFocus(area);
  const float cursorSpot = std::floor(24 + areaText);
  const qvtest::ViewSnapshot readOnly = Frame("text_area_read_only");
  ASSERT_TRUE(readOnly.IsValid());
  EXPECT_LT(BrightestInRow(readOnly, 88, cursorSpot, 215), 0.2f);
  area->SetEditable(true);
  const qvtest::ViewSnapshot editable = Frame("text_area_editable");
  ASSERT_TRUE(editable.IsValid());
  EXPECT_GT(BrightestInRow(editable, 88, cursorSpot, cursorSpot + 2), 0.9f);
}

} // namespace
