// The text field and the text area drawn for real: the field's outline,
// selection, cursor, placeholder, disabled text, a wide right-aligned text
// and pointer placement; the area's cursor only while editable.

#include "gallery_Support.h"

#include "qvtest_FakeClock.h"

#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Graphics2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using gallery::GalleryTest;

// The brightest red channel along a row between two x positions.
float BrightestInRow(const qvtest::ViewSnapshot &shot, float y, float x0, float x1) {
  float best = 0.0f;
  for (float x = x0; x <= x1; x += 1.0f)
    best = std::max(best, shot.At(x, y).r);
  return best;
}

// The brightest pixel of one channel inside a rectangle.
float Brightest(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect, int channel) {
  float best = 0.0f;
  for (float y = rect.y; y < rect.y + rect.w; y += 1.0f)
    for (float x = rect.x; x < rect.x + rect.z; x += 1.0f)
      best = std::max(best, shot.At(x, y)[channel]);
  return best;
}

// Whether any pixel inside the rectangle is near the colour.
bool Shows(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect, const glm::vec4 &color) {
  for (float y = rect.y; y < rect.y + rect.w; y += 1.0f)
    for (float x = rect.x; x < rect.x + rect.z; x += 1.0f) {
      const glm::vec4 c = shot.At(x, y);
      if (std::abs(c.r - color.r) < 0.1f && std::abs(c.g - color.g) < 0.1f &&
          std::abs(c.b - color.b) < 0.1f)
        return true;
    }
  return false;
}

// A field with colours the probes can tell apart: white text, a green
// cursor, a blue selection and a red outline.
class GalleryTextField : public GalleryTest {
protected:
  v::GUITextField *Field(const glm::vec4 &frame, const std::string &text) {
    auto *field = Place(new v::GUITextField, frame);
    field->mTextColor = gallery::kWhite;
    field->mCursorColor = gallery::kGreen;
    field->mSelectionColor = gallery::kBlue;
    field->mOutlineColor = gallery::kRed;
    field->SetText(text);
    return field;
  }
  float Width(v::GUITextField &field, const std::string &text) {
    return GUI().GetGraphics()->MeasureText(field.mFontSize, text, field.mFontId);
  }
  // Time stands still: the cursor stays at full strength.
  qvtest::FakeClock clock;
};

TEST_F(GalleryTextField, FocusedFieldShowsOutlineSelectionAndCursor) {
  auto *field = Field({20, 20, 200, 24}, "Quorvane");
  GUI().SetFocus(field); // selects all
  const float width = Width(*field, "Quorvane");
  ASSERT_GT(width, 20.0f);
  const glm::vec4 box{24, 22, 192, 20};
  const qvtest::ViewSnapshot selected = Frame("text_field_selected");
  ASSERT_TRUE(selected.IsValid());
  EXPECT_TRUE(Shows(selected, {20, 20, 1, 24}, gallery::kRed)) << "outline";
  EXPECT_TRUE(Shows(selected, {box.x, box.y, width, box.w}, gallery::kBlue)) << "selection";
  EXPECT_FALSE(Shows(selected, {box.x + width + 2, box.y, 40, box.w}, gallery::kBlue));
  EXPECT_GT(Brightest(selected, {box.x, box.y, width, box.w}, 0), 0.9f) << "text";

  // Collapsed to the end: the cursor right after the text, no selection.
  field->MoveToLineEnd(false);
  const qvtest::ViewSnapshot cursor = Frame("text_field_cursor");
  ASSERT_TRUE(cursor.IsValid());
  EXPECT_FALSE(Shows(cursor, box, gallery::kBlue));
  EXPECT_TRUE(Shows(cursor, {box.x + width - 1, box.y, 3, box.w}, gallery::kGreen));
  EXPECT_FALSE(Shows(cursor, {box.x + width + 3, box.y, 40, box.w}, gallery::kGreen));

  // Unfocused: neither outline nor cursor.
  GUI().SetFocus(nullptr);
  const qvtest::ViewSnapshot blurred = Frame("text_field_blurred");
  ASSERT_TRUE(blurred.IsValid());
  EXPECT_FALSE(Shows(blurred, {20, 20, 1, 24}, gallery::kRed));
  EXPECT_FALSE(Shows(blurred, {20, 20, 200, 24}, gallery::kGreen));
}

TEST_F(GalleryTextField, PlaceholderAndDisabledTextAreDrawnFainter) {
  Field({20, 20, 200, 24}, "Placeholder");
  auto *placeholder = Field({20, 60, 200, 24}, "");
  placeholder->mPlaceholder = "Placeholder";
  auto *disabled = Field({20, 100, 200, 24}, "Placeholder");
  disabled->SetFlag(v::GUIViewFlag::Enabled, false);
  auto *focused = Field({20, 140, 200, 24}, "");
  focused->mPlaceholder = "Placeholder";
  GUI().SetFocus(focused);
  const qvtest::ViewSnapshot shot = Frame("text_field_faint");
  ASSERT_TRUE(shot.IsValid());
  const float full = Brightest(shot, {24, 22, 192, 20}, 0);
  const float third = Brightest(shot, {24, 62, 192, 20}, 0);
  const float half = Brightest(shot, {24, 102, 192, 20}, 0);
  EXPECT_GT(full, 0.9f);
  // Over the 0.1 grey background: about 0.1 + 0.33 x 0.9 and, over the
  // background at half alpha, about 0.05 + 0.5 x 0.95.
  EXPECT_NEAR(third, 0.4f, 0.08f);
  EXPECT_NEAR(half, 0.52f, 0.08f);
  // No placeholder while focused.
  EXPECT_LT(Brightest(shot, {24, 142, 192, 20}, 0), 0.2f);
}

// A text wider than its box shows, until it is edited, its start and an
// ellipsis, whatever the alignment: a right-aligned number cut at the left
// would read as another number. A field that keeps its end (a path) shows
// the ellipsis and its end. Focused, it shows its end as before.
TEST_F(GalleryTextField, WideTextShowsItsStartAndAnEllipsisUntilItIsEdited) {
  const std::string kEllipsis = "\xE2\x80\xA6";
  const struct {
    const char *what;
    glm::vec4 frame;
    std::string text;
    int h;
    bool keepEnd;
    std::string shown;
  } cases[] = {
      {"right", {100, 20, 120, 24}, "0123456789012345678901234", v::GUIAlignment::RIGHT, false,
       "0123"},
      {"left", {100, 60, 120, 24}, "0123456789012345678901234", v::GUIAlignment::LEFT, false,
       "0123"},
      {"a narrow number", {100, 100, 40, 24}, "6.28318", v::GUIAlignment::RIGHT, false, "6.2"},
      {"a path", {100, 140, 120, 24}, "/home/someone/Documents/textures/bricks.png",
       v::GUIAlignment::RIGHT, true, "bricks.png"},
  };
  std::vector<v::GUITextField *> fields;
  for (const auto &c : cases) {
    fields.push_back(Field(c.frame, c.text));
    fields.back()->SetTextAlignment({c.h, v::GUIAlignment::MIDDLE});
    fields.back()->mKeepEndWhenShort = c.keepEnd;
  }
  const qvtest::ViewSnapshot shot = Frame("text_field_wide");
  ASSERT_TRUE(shot.IsValid());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.what);
    v::GUITextField &field = *fields[i];
    const glm::vec4 box{c.frame.x + 4, c.frame.y + 2, c.frame.z - 8, 20};
    ASSERT_GT(Width(field, c.text), box.z);
    const std::string &shown = field.mShortText;
    if (c.keepEnd) {
      EXPECT_EQ(shown.rfind(kEllipsis, 0), 0u) << shown;
      ASSERT_GE(shown.size(), c.shown.size());
      EXPECT_EQ(shown.substr(shown.size() - c.shown.size()), c.shown) << shown;
    } else {
      EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
      EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << shown;
    }
    EXPECT_LE(field.mShortWidth, box.z);
    // The first glyph is whole: its ink starts inside the box, not at its
    // edge where a cut would leave it; the ellipsis ends near the right.
    const gallery::Ink ink(shot, box, shot.At(box.x + box.z - 1, box.y + 1));
    int leftmost = static_cast<int>(box.z);
    int rightmost = -1;
    for (int y = 0; y < static_cast<int>(box.w); ++y) {
      const glm::ivec2 extent = ink.RowExtent(y);
      if (extent.x >= 0) {
        leftmost = std::min(leftmost, extent.x);
        rightmost = std::max(rightmost, extent.y);
      }
    }
    EXPECT_GT(leftmost, 0);
    if (c.h == v::GUIAlignment::RIGHT) {
      EXPECT_GT(rightmost, static_cast<int>(box.z) - 6);
    }
    EXPECT_LT(Brightest(shot, {c.frame.x - 40, c.frame.y, 40, 24}, 0), 0.2f)
        << "nothing left of the field";
  }

  // Being edited, the right-aligned text shows its end, as typed.
  v::GUITextField &right = *fields[0];
  GUI().SetFocus(&right);
  const qvtest::ViewSnapshot focused = Frame("text_field_wide_focused");
  ASSERT_TRUE(focused.IsValid());
  EXPECT_FLOAT_EQ(right.mTextOffset.x, 112 - Width(right, right.mText));
  EXPECT_GT(Brightest(focused, {200, 22, 16, 20}, 0), 0.5f) << "the end shows";
  EXPECT_LT(Brightest(focused, {60, 20, 40, 24}, 0), 0.2f) << "nothing left of the field";
}

TEST_F(GalleryTextField, ACursorOutsideTheFrameIsNotDrawn) {
  auto *field = Field({100, 20, 120, 24}, "0123456789012345678901234");
  field->mSelectAllOnFocus = false;
  GUI().SetFocus(field);
  field->MoveToLineEnd(false);
  Frame("text_field_scroll_1"); // measures and asks to scroll
  const qvtest::ViewSnapshot end = Frame("text_field_scroll_2");
  ASSERT_TRUE(end.IsValid());
  EXPECT_FLOAT_EQ(field->mScrollFraction, 1.0f);
  EXPECT_TRUE(Shows(end, {214, 20, 4, 24}, gallery::kGreen)) << "cursor at the right edge";
  // Back to column 0 without scrolling: its x lies left of the frame.
  field->SetCursorPosition({0, 0}, false);
  const qvtest::ViewSnapshot hidden = Frame("text_field_cursor_outside");
  ASSERT_TRUE(hidden.IsValid());
  EXPECT_LT(field->mTextRect.x + field->mTextOffset.x, field->frame.x);
  EXPECT_FALSE(Shows(hidden, {0, 20, 240, 24}, gallery::kGreen));
}

TEST_F(GalleryTextField, PointerPlacesTheCursorShiftExtendsAndClicksSelect) {
  auto *field = Field({20, 20, 200, 24}, "abc def");
  const float y = 32;
  auto send = [&](int phase, const std::string &prefix, int clicks = 1) {
    v::Pointer p;
    p.phase = phase;
    p.x = 24 + Width(*field, prefix) + 1; // just right of the boundary
    p.y = y;
    p.clickCount = clicks;
    field->OnPointers({p});
  };
  send(1, "abc");
  send(3, "abc");
  EXPECT_EQ(field->GetCursorOffset(), 3u);
  EXPECT_FALSE(field->HasSelection());
  // Shift-click further right extends from the cursor.
  Display().SetKeyState(340, 1);
  send(1, "abc de");
  send(3, "abc de");
  EXPECT_EQ(field->GetSelection(), (v::TextRange{{3, 0}, {6, 0}, 2}));
  // Shift-click nearer the start of the selection keeps its end.
  send(1, "abc ");
  send(3, "abc ");
  EXPECT_EQ(field->GetSelection(), (v::TextRange{{4, 0}, {6, 0}, 1}));
  Display().SetKeyState(340, 0);
  // A drag from a press.
  send(1, "a");
  send(2, "abc d");
  EXPECT_EQ(field->GetSelectedText(), "bc d");
  send(3, "abc d");
  // Two clicks select the word, three the whole text.
  send(1, "ab");
  send(3, "ab", 2);
  EXPECT_EQ(field->GetSelectedText(), "abc");
  send(1, "ab");
  send(3, "ab", 3);
  EXPECT_EQ(field->GetSelectedText(), "abc def");
}

TEST_F(GalleryTest, EditableAreaShowsACursorOnlyWhileEditable) {
  // Time stands still: the area's cursor stays at full strength (it pulses
  // once idle for 0.6 s, longer than a frame may take on a loaded machine).
  qvtest::FakeClock clock;
  auto *area = Place(new v::GUITextArea, {20, 80, 200, 60});
  area->SetText("read only");
  area->SetCursorOffset(9, false); // after the text; SetText leaves it at the start
  area->SetEditable(false);
  const glm::vec4 background{0.1f, 0.1f, 0.1f, 1};

  const qvtest::ViewSnapshot shot = Frame("text_views");
  ASSERT_TRUE(shot.IsValid());
  // The area's text; it has no focus, so no cursor.
  const float areaText =
      GUI().GetGraphics()->MeasureText(area->mFontSize, "read only", area->mFontId);
  EXPECT_GT(BrightestInRow(shot, 90, 24, 24 + areaText), 0.5f);
  EXPECT_TRUE(shot.Probe(218, 138, background));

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
