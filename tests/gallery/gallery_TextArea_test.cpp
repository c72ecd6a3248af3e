// The text area drawn for real: the error line marking every row of its
// logical line, the gutter numbering logical lines and brightening the
// cursor's line, the placeholder of an empty unfocused area, the selection
// leaving empty rows unmarked and rows coloured through a highlighter, a
// comment wrapped over rows keeping its colour on all of them.

#include "gallery_Support.h"

#include "qvtest_FakeClock.h"

#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_SyntaxHighlightingGLSL.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using gallery::GalleryTest;
using gallery::Over;

// The brightest red channel in a rectangle of whole pixels.
float Brightest(const qvtest::ViewSnapshot &shot, float x0, float y0, float x1, float y1) {
  float best = 0.0f;
  for (float y = y0; y <= y1; y += 1.0f)
    for (float x = x0; x <= x1; x += 1.0f)
      best = std::max(best, shot.At(x, y).r);
  return best;
}

// Pixels within 0.02 of a colour in a rectangle of whole pixels.
int CountNear(const qvtest::ViewSnapshot &shot, float x0, float y0, float x1, float y1,
              const glm::vec4 &color) {
  int n = 0;
  for (float y = y0; y <= y1; y += 1.0f)
    for (float x = x0; x <= x1; x += 1.0f) {
      const glm::vec4 c = shot.At(x, y);
      if (std::abs(c.r - color.r) < 0.02f && std::abs(c.g - color.g) < 0.02f &&
          std::abs(c.b - color.b) < 0.02f)
        ++n;
    }
  return n;
}

// The rows of logical line `line`.
std::vector<std::size_t> RowsOfLine(const v::GUITextArea &area, std::size_t line) {
  std::vector<std::size_t> rows;
  std::size_t n = 0;
  for (std::size_t k = 0; k < area.mLines.size(); ++k) {
    if (n == line)
      rows.push_back(k);
    if (!area.mLines[k].soft)
      ++n;
  }
  return rows;
}

const char *const kWrapped = "first\n"
                             "second line long enough to wrap over rows\n"
                             "third";

TEST_F(GalleryTest, TextAreaErrorLineMarksEveryRowOfItsLogicalLine) {
  auto *area = Place(new v::GUITextArea, {20, 20, 200, 200});
  area->SetText(kWrapped);
  area->mShowErrorLine = true;
  area->mErrorLine = 1;
  Frame("text_area_layout"); // the first pass lays the rows out

  const std::vector<std::size_t> rows = RowsOfLine(*area, 1);
  ASSERT_GE(rows.size(), 2u);
  const qvtest::ViewSnapshot shot = Frame("text_area_error_line");
  ASSERT_TRUE(shot.IsValid());
  const float h = area->mRowHeight;
  ASSERT_GT(h, 4.0f);
  // Without a gutter the mark is as wide as the left padding allows (4).
  const glm::vec4 marked = Over(area->backgroundColor, area->mErrorLineColor);
  EXPECT_EQ(area->mErrorLineColor, glm::vec4(1, 0, 0, 0.5f));
  for (std::size_t k : rows) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(shot.Probe(22, 20 + 4 + h * (k + 0.5f), marked));
  }
  // Not the rows of the lines before and after.
  EXPECT_TRUE(shot.Probe(22, 20 + 4 + h * 0.5f, area->backgroundColor));
  EXPECT_TRUE(shot.Probe(22, 20 + 4 + h * (rows.back() + 1.5f), area->backgroundColor));
}

TEST_F(GalleryTest, TextAreaGutterBrightensTheNumberOfTheCursorsLogicalLine) {
  auto *area = Place(new v::GUITextArea, {20, 20, 260, 200});
  area->SetText(kWrapped);
  area->SetShowGutter(true);
  area->mLineHighlight = true;
  GUI().SetFocus(area);
  Frame("text_area_gutter_layout");
  const std::vector<std::size_t> rows = RowsOfLine(*area, 1);
  ASSERT_GE(rows.size(), 2u);
  // The cursor on the second row of logical line 1.
  area->SetCursorPosition({0, rows[1]}, false);

  const qvtest::ViewSnapshot shot = Frame("text_area_gutter");
  ASSERT_TRUE(shot.IsValid());
  const float h = area->mRowHeight;
  const float gutter = area->mGutterWidth;
  ASSERT_GE(gutter, 30.0f);
  auto numberIn = [&](std::size_t row) {
    return Brightest(shot, 21, 20 + 4 + h * row, 20 + gutter - 1, 20 + 4 + h * (row + 1) - 1);
  };
  // "2" on the line's first row, in the current line's 0.8 grey.
  EXPECT_NEAR(numberIn(rows[0]), 0.8f, 0.06f);
  // "1" in the plain 0.5 grey; no number on the continuation row.
  EXPECT_NEAR(numberIn(0), 0.5f, 0.06f);
  const glm::vec4 gutterFill = Over(area->backgroundColor, area->mGutterColor);
  EXPECT_LT(numberIn(rows[1]), gutterFill.r + 0.05f);

  // Unfocused, the cursor's line number is plain again.
  GUI().SetFocus(nullptr);
  const qvtest::ViewSnapshot unfocused = Frame("text_area_gutter_unfocused");
  ASSERT_TRUE(unfocused.IsValid());
  EXPECT_NEAR(Brightest(unfocused, 21, 20 + 4 + h * rows[0], 20 + gutter - 1,
                        20 + 4 + h * (rows[0] + 1) - 1),
              0.5f, 0.06f);
}

TEST_F(GalleryTest, TextAreaPlaceholderShowsAtHalfAlphaOnlyWhenEmptyAndUnfocused) {
  auto *area = Place(new v::GUITextArea, {20, 20, 200, 60});
  area->mPlaceholder = "Type here";
  area->mTextColor = gallery::kWhite;
  const glm::vec4 bg = area->backgroundColor;
  auto brightest = [&](const qvtest::ViewSnapshot &shot) {
    return Brightest(shot, 24, 24, 120, 40);
  };

  const qvtest::ViewSnapshot shown = Frame("text_area_placeholder");
  ASSERT_TRUE(shown.IsValid());
  EXPECT_NEAR(brightest(shown), Over(bg, {1, 1, 1, 0.5f}).r, 0.06f);

  area->SetText("\n\n"); // two empty rows
  const qvtest::ViewSnapshot twoRows = Frame("text_area_placeholder_two_rows");
  ASSERT_TRUE(twoRows.IsValid());
  EXPECT_NEAR(brightest(twoRows), bg.r, 0.02f);

  area->SetText("");
  GUI().SetFocus(area);
  area->SetEditable(false); // no cursor either
  const qvtest::ViewSnapshot focused = Frame("text_area_placeholder_focused");
  ASSERT_TRUE(focused.IsValid());
  EXPECT_NEAR(brightest(focused), bg.r, 0.02f);
}

TEST_F(GalleryTest, TextAreaSelectionSkipsEmptyRowsAndHighlighterColoursRows) {
  auto *area = Place(new v::GUITextArea, {20, 20, 300, 120});
  area->SetText("float a;\n\nfloat b;");
  area->mSelectionColor = gallery::kBlue;
  area->mTextColor = gallery::kWhite;
  area->SetSelection(0, 14); // from the start into the third row
  Frame("text_area_selection_layout");
  const float h = area->mRowHeight;
  const qvtest::ViewSnapshot shot = Frame("text_area_selection");
  ASSERT_TRUE(shot.IsValid());
  // Selected rows show blue behind their text; the empty row keeps the
  // background.
  auto blueInRow = [&](int row) {
    return CountNear(shot, 24, 24 + h * row + 1, 200, 24 + h * (row + 1) - 1, gallery::kBlue);
  };
  EXPECT_GT(blueInRow(0), 10);
  EXPECT_EQ(blueInRow(1), 0);
  EXPECT_GT(blueInRow(2), 10);
  // The third row is selected only up to its fourth character.
  const float fourChars = GUI().GetGraphics()->MeasureText(area->mFontSize, "floa", area->mFontId);
  EXPECT_EQ(CountNear(shot, 24 + fourChars + 1, 24 + h * 2 + 1, 200, 24 + h * 3 - 1,
                      gallery::kBlue),
            0);

  // The GLSL highlighter draws "float" in the type colour ee61c9: the
  // glyphs' fully covered pixels carry those very digits, which plain white
  // text never shows; ";" comes in the keyword colour, yellow.
  area->ClearSelection();
  const glm::vec4 typeColor{0xee / 255.0f, 0x61 / 255.0f, 0xc9 / 255.0f, 1.0f};
  v::Graphics2D &g = *GUI().GetGraphics();
  const float floatEnd = 24 + g.MeasureText(area->mFontSize, "float", area->mFontId);
  const float semicolonStart = 24 + g.MeasureText(area->mFontSize, "float a", area->mFontId);
  const float semicolonEnd = 24 + g.MeasureText(area->mFontSize, "float a;", area->mFontId);
  auto inFloat = [&](const qvtest::ViewSnapshot &s, const glm::vec4 &color) {
    return CountNear(s, 24, 24, floatEnd, 24 + h - 1, color);
  };
  // The ";" is thin: its edge pixels count too, by hue (red and green
  // without blue), which neither white nor the type colour has.
  auto yellowInSemicolon = [&](const qvtest::ViewSnapshot &s) {
    int n = 0;
    for (float y = 24; y < 24 + h; y += 1.0f)
      for (float x = semicolonStart; x <= semicolonEnd; x += 1.0f) {
        const glm::vec4 c = s.At(x, y);
        if (c.r > 0.5f && c.g > 0.5f && c.b < 0.2f && std::abs(c.r - c.g) < 0.05f)
          ++n;
      }
    return n;
  };
  const qvtest::ViewSnapshot plain = Frame("text_area_plain");
  ASSERT_TRUE(plain.IsValid());
  EXPECT_GT(inFloat(plain, gallery::kWhite), 5);
  EXPECT_EQ(inFloat(plain, typeColor), 0);
  EXPECT_EQ(yellowInSemicolon(plain), 0);
  v::SyntaxHighlightingGLSL glsl;
  area->mHighlighter = &glsl;
  const qvtest::ViewSnapshot colored = Frame("text_area_glsl");
  area->mHighlighter = nullptr;
  ASSERT_TRUE(colored.IsValid());
  EXPECT_GT(inFloat(colored, typeColor), 5);
  EXPECT_EQ(inFloat(colored, gallery::kWhite), 0);
  EXPECT_GT(yellowInSemicolon(colored), 1);
}

TEST_F(GalleryTest, TextAreaWrappedCommentKeepsItsColourOnEveryRow) {
  auto *area = Place(new v::GUITextArea, {20, 20, 200, 120});
  area->mTextColor = gallery::kWhite;
  area->SetText("float a; // the comment runs on over several rows of the area, float 1.0;");
  v::SyntaxHighlightingGLSL glsl;
  area->mHighlighter = &glsl;
  Frame("text_area_wrapped_comment_layout");
  // The comment starts on the first row and goes on over the next ones.
  const std::vector<std::size_t> rows = RowsOfLine(*area, 0);
  ASSERT_GE(rows.size(), 2u);
  ASSERT_NE(area->mLines[rows[0]].text.find("//"), std::string::npos);

  const qvtest::ViewSnapshot shot = Frame("text_area_wrapped_comment");
  area->mHighlighter = nullptr;
  ASSERT_TRUE(shot.IsValid());
  // The comment colour 78c76a on each continuation row, whose text is all
  // comment, and no plain white there.
  const glm::vec4 commentColor{0x78 / 255.0f, 0xc7 / 255.0f, 0x6a / 255.0f, 1.0f};
  const float h = area->mRowHeight;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k]);
    const float top = 24 + h * static_cast<float>(rows[k]);
    EXPECT_GT(CountNear(shot, 24, top, 210, top + h - 1, commentColor), 5);
    EXPECT_EQ(CountNear(shot, 24, top, 210, top + h - 1, gallery::kWhite), 0);
  }
}

TEST_F(GalleryTest, TextAreaCursorStaysInsideTheRightEdgeAndPulsesWhenIdle) {
  qvtest::FakeClock clock(10000.0);
  auto *area = Place(new v::GUITextArea, {20, 20, 200, 60});
  area->SetWordWrap(false);
  area->mCursorColor = gallery::kGreen;
  area->SetText("uniform sampler2D iChannel0; uniform vec2 iResolution; // long  ");
  // (ends in spaces: nothing of a glyph lies under the cursor)
  GUI().SetFocus(area);
  Frame("text_area_cursor_layout");
  // The cursor at the end, scrolled into view: it lands on the right edge.
  area->SetCursorPosition({area->mLines[0].length, 0}, true);
  Frame("text_area_cursor_scrolled");
  area->mCursorTime = 10000 * 1000; // input just now: steady

  const qvtest::ViewSnapshot shot = Frame("text_area_cursor_edge");
  ASSERT_TRUE(shot.IsValid());
  const float right = area->mTextRect.x + area->mTextRect.z;
  ASSERT_LT(area->mScrollOffset.x, 0.0f);
  ASSERT_NEAR(area->mTextRect.x + area->mScrollOffset.x + area->mCursorPixel.x, right, 0.5f);
  const float y = area->mTextRect.y + area->mScrollOffset.y + area->mCursorPixel.y +
                  area->mLineHeight * 0.5f;
  EXPECT_TRUE(shot.Probe(right - 0.5f, y, gallery::kGreen));

  // Idle for 0.6 s plus a quarter period of the pulse: the weakest, 0.33,
  // colour and alpha alike.
  clock.Advance(600.0 + 349.066);
  const qvtest::ViewSnapshot idle = Frame("text_area_cursor_idle");
  ASSERT_TRUE(idle.IsValid());
  EXPECT_TRUE(idle.Probe(right - 0.5f, y, Over(area->backgroundColor, {0, 0.33f, 0, 0.33f}),
                         0.02f));
}

} // namespace
