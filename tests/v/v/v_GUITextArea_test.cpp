// The text area's model: rows from text, offsets and positions, the cursor
// and selection state, the setters' dirty flags and the layout pass (font
// metrics, word wrap, scroll bars, cursor scrolling), measured with DejaVu
// Sans Mono on the 2D renderer over a fake device.

#include "v_Graphics2DTestSupport.h"

#include "qvtest_FakeClock.h"
#include "qvtest_Growth.h"
#include "qvtest_LogCapture.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Log.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::TextPosition;
using v::TextRange;
using Line = GUITextArea::Line;
namespace Flag = v::GUIViewFlag;

// The layout tests express widths as multiples of one letter's advance, which works only with a
// fixed-width font. If the file is not installed, the font assertion in SetUp fails before any
// layout is measured.
const char *const kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Lets a unique_ptr hold a view that must be given up with Release. A view that was also added to
// a parent then stays valid for that parent.
struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// Turns rows into one string so that a failed comparison shows them readably: "abc" with a soft
// end becomes "[abc|soft|3]". The stored length is included because it counts code points and can
// be wrong while the text is right.
std::string Describe(const std::vector<Line> &rows) {
  std::string out;
  for (const Line &r : rows)
    out += "[" + r.text + (r.soft ? "|soft" : "") + "|" + std::to_string(r.length) + "]";
  return out;
}

// Debug lines on the framework channel while it lives, captured.
class DebugLog {
public:
  // The old level is saved before it is raised, and lines captured earlier are dropped, so
  // Contains can only find what was logged since this object was made.
  DebugLog() : level_(v::GetFrameworkLogger().getLevel()) {
    qvtest::LogCapture::Get().Clear();
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_DEBUG);
  }
  // The logger is shared by all tests in the process; restoring the level here also covers a test
  // that leaves early on a failed assertion.
  ~DebugLog() { v::GetFrameworkLogger().setLevel(level_); }
  bool Contains(const std::string &text) { return qvtest::LogCapture::Get().Contains(text); }

private:
  int level_;
};

// --- text model without a renderer ----------------------------------------------------

class TextModel : public ::testing::Test {
protected:
  // No renderer is attached and no layout pass runs, so rows, offsets and flags show only what the
  // model's own methods do.
  std::unique_ptr<GUITextArea, ViewDeleter> area{new GUITextArea};
};

TEST_F(TextModel, IsBuiltAsAnEditableAreaWithHiddenBarsAndOneEmptyRow) {
  EXPECT_TRUE(area->mEditable);
  EXPECT_TRUE(area->AcceptsTab());
  EXPECT_EQ(area->frame, glm::vec4(0, 0, 100, 10));
  EXPECT_EQ(area->backgroundColor, v::GUITheme::Instance().GetColor("textArea.background"));
  EXPECT_EQ(area->mSelectionColor, v::GUITheme::Instance().GetColor("textField.selection"));
  EXPECT_TRUE(area->GetFlag(Flag::AcceptsPointer));
  EXPECT_FALSE(area->GetFlag(Flag::AcceptsScroll));
  EXPECT_TRUE(area->GetFlag(Flag::Focusable));
  EXPECT_TRUE(area->GetFlag(Flag::AcceptsKeys));
  EXPECT_TRUE(area->GetFlag(Flag::TracksHover));
  EXPECT_FALSE(area->GetFlag(Flag::HoverHighlight));
  // A new area already has one empty row, so cursor row 0 exists before any text is set.
  EXPECT_EQ(area->mLines, (std::vector<Line>{Line{}}));
  // The default frame of 100 by 10 less a padding of 4 on each side leaves 92 by 2, starting at 4,
  // 4.
  EXPECT_EQ(area->mTextRect, glm::vec4(4, 4, 92, 2));
  EXPECT_TRUE(area->mFontDirty && area->mLayoutDirty && area->mScrollbarsDirty &&
              area->mCursorDirty);

  auto *barV = dynamic_cast<v::GUIScrollbar *>(area->FindView("scrollV"));
  auto *barH = dynamic_cast<v::GUIScrollbar *>(area->FindView("scrollH"));
  ASSERT_TRUE(barV && barH);
  EXPECT_EQ(barV, area->mScrollbarV);
  EXPECT_FALSE(barV->GetFlag(Flag::Visible));
  EXPECT_FALSE(barH->GetFlag(Flag::Visible));
  EXPECT_FALSE(area->mScrollCorner->GetFlag(Flag::Visible));
  EXPECT_EQ(barV->frame.z, 13.0f);
  EXPECT_EQ(barH->frame.w, 13.0f);
  EXPECT_EQ(barV->trackInsets, (v::GUIInsets{0, 0, 1, 1}));
  EXPECT_EQ(barH->trackInsets, (v::GUIInsets{1, 1, 0, 0}));
  auto *menu = dynamic_cast<v::GUIMenu *>(area->FindView("completionMenu"));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu, area->mCompletionMenu);
  EXPECT_FALSE(menu->GetFlag(Flag::Visible));
  EXPECT_FALSE(menu->GetFlag(Flag::Focusable));
  EXPECT_EQ(menu->frame, glm::vec4(0, 0, 200, 100));
  EXPECT_EQ(menu->font, area->mFontId);

  std::unique_ptr<v::GUIView, ViewDeleter> made(
      v::FactoryBase<v::GUIView>::CreateKind("textArea"));
  EXPECT_NE(dynamic_cast<GUITextArea *>(made.get()), nullptr);
}

// A line feed ends a row, so a trailing one adds no row, and GetText puts one after the last row
// in any case. Tabs become spaces up to the next multiple of 4 counted in bytes: after the
// two-byte e acute that is two spaces, where counting code points would give three.
TEST_F(TextModel, SetTextSplitsRowsAndReadsBackWithOneFinalLineFeed) {
  const std::string e = "\xC3\xA9"; // e acute
  struct Case {
    const char *name;
    std::string text;
    std::vector<Line> rows;
    std::string readBack;
  };
  const Case cases[] = {
      {"one line", "abc", {{"abc", false, 3}}, "abc\n"},
      {"a trailing line feed adds no row", "abc\n", {{"abc", false, 3}}, "abc\n"},
      {"an empty line between", "a\n\nb", {{"a", false, 1}, {"", false, 0}, {"b", false, 1}},
       "a\n\nb\n"},
      {"empty text", "", {{"", false, 0}}, "\n"},
      {"a lone line feed", "\n", {{"", false, 0}}, "\n"},
      {"two line feeds", "\n\n", {{"", false, 0}, {"", false, 0}}, "\n\n"},
      {"tabs count bytes: after e acute two spaces", e + "\tb", {{e + "  b", false, 4}},
       e + "  b\n"},
      {"tab stops restart after a line feed", "ab\t\tc\n\tx",
       {{"ab      c", false, 9}, {"    x", false, 5}}, "ab      c\n    x\n"},
      {"a carriage return stays in the row", "a\r\nb", {{"a\r", false, 2}, {"b", false, 1}},
       "a\r\nb\n"},
  };
  for (const Case &c : cases) {
    area->SetText(c.text);
    EXPECT_EQ(Describe(area->mLines), Describe(c.rows)) << c.name;
    EXPECT_EQ(area->GetText(), c.readBack) << c.name;
  }
}

TEST_F(TextModel, InvalidUtf8BecomesReplacementCharactersWithADebugLine) {
  DebugLog log;
  area->SetText("caf\xE9\nok"); // Latin-1
  // The invalid byte becomes one replacement character of three bytes that counts as one code
  // point, hence length 4. The line feed right after it is kept and still splits the rows.
  EXPECT_EQ(Describe(area->mLines), Describe({{"caf\xEF\xBF\xBD", false, 4}, {"ok", false, 2}}));
  EXPECT_TRUE(log.Contains("GUITextArea::SetText"));
}

TEST_F(TextModel, SetTextResetsCursorAndSelectionAndMarksTheAreaModified) {
  qvtest::FakeClock clock(5000.0);
  area->SetText("abc\ndef");
  area->SetSelectionRange({{1, 0}, {2, 1}, 2});
  area->mSearchResults = {1, 2};
  // The first SetText raised these flags, so they are lowered here; otherwise the checks below
  // would pass without the second call doing anything.
  area->mModified = false;
  area->mLayoutDirty = area->mScrollbarsDirty = area->mCursorDirty = false;
  clock.Advance(250.0);
  area->SetText("xyz");
  EXPECT_EQ(area->mCursor, (TextPosition{0, 0}));
  EXPECT_FALSE(area->HasSelection());
  EXPECT_TRUE(area->mModified);
  EXPECT_TRUE(area->mSearchResults.empty());
  // The clock reads 5000 + 250 = 5250 milliseconds at the second SetText, and the time is stored
  // in microseconds.
  EXPECT_EQ(area->mModifiedTime, 5250000);
  EXPECT_TRUE(area->mLayoutDirty && area->mScrollbarsDirty && area->mCursorDirty);
}

// A hard row has one more position than letters, for its line break. In "abc" column 5 is
// therefore limited to 4, which is also the start of the next row; a soft row stops at 3. A row
// number past the end gives the full length: 3 + 1 + 2 + 1 = 7 with a hard end, 6 with a soft one.
TEST_F(TextModel, OffsetsFromPositionsClampColumnsToLengthPlusOneOnHardRows) {
  struct Case {
    std::vector<Line> rows;
    TextPosition position;
    std::uint64_t offset;
  };
  const std::vector<Line> hard{{"abc", false, 3}, {"de", false, 2}};
  const std::vector<Line> soft{{"abc", true, 3}, {"de", false, 2}};
  const Case cases[] = {
      {hard, {0, 0}, 0}, {hard, {3, 0}, 3}, {hard, {5, 0}, 4}, {hard, {0, 1}, 4},
      {hard, {2, 1}, 6}, {hard, {9, 1}, 7}, {hard, {0, 7}, 7}, {soft, {5, 0}, 3},
      {soft, {0, 1}, 3}, {soft, {0, 7}, 6},
  };
  for (const Case &c : cases) {
    area->mLines = c.rows;
    EXPECT_EQ(area->GetOffsetFromPos(c.position), c.offset)
        << Describe(c.rows) << " {" << c.position.column << ", " << c.position.line << "}";
  }
}

// At a soft end one offset fits two places: 3 is both the end of "abc" and the start of "def", and
// the earlier row wins. Column 0 of a continuation row thus does not survive a trip through its
// offset. With no rows at all the answer is row 0, column 0.
TEST_F(TextModel, PositionsFromOffsetsPreferTheEarlierRowAtASoftEnd) {
  struct Case {
    std::vector<Line> rows;
    std::uint64_t offset;
    TextPosition position;
  };
  const std::vector<Line> hard{{"abc", false, 3}, {"def", false, 3}};
  const std::vector<Line> soft{{"abc", true, 3}, {"def", false, 3}};
  const Case cases[] = {
      {hard, 3, {3, 0}}, {soft, 3, {3, 0}}, {hard, 4, {0, 1}}, {soft, 4, {1, 1}},
      {hard, 7, {3, 1}}, {soft, 6, {3, 1}}, {{}, 5, {0, 0}},
  };
  for (const Case &c : cases) {
    area->mLines = c.rows;
    EXPECT_EQ(area->GetPosFromOffset(c.offset), c.position) << Describe(c.rows) << " " << c.offset;
  }
}

TEST_F(TextModel, AnOffsetPastTheEndGivesTheEndOfTheLastRowWithADebugLine) {
  area->mLines = {{"abc", false, 3}, {"def", false, 3}};
  DebugLog log;
  // The rows cover offsets 0 to 7, so 100 runs past both of them. The result is the end of "def"
  // and not an invalid row.
  EXPECT_EQ(area->GetPosFromOffset(100), (TextPosition{3, 1}));
  EXPECT_TRUE(log.Contains(
      "GUITextArea::GetPosFromOffset: offset beyond end of document (y: 2, lines: 2)"));
}

// mCursor may hold a column past the end of its row: 5 is stored in "de", while the readers report
// 2 and offset 4 + 2 = 6. Code that indexes into a row must use the readers or limit the column
// itself.
TEST_F(TextModel, CursorReadersLimitTheColumnWhileTheStoredCursorKeepsIt) {
  area->mLines = {{"abc", false, 3}, {"de", false, 2}};
  area->SetCursorPosition({5, 1}, false);
  EXPECT_EQ(area->mCursor, (TextPosition{5, 1}));
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{2, 1}));
  EXPECT_EQ(area->GetCursorOffset(), 6u);
  EXPECT_EQ(area->GetSelection(), (TextRange{{2, 1}, {2, 1}, 0}));
  area->SetCursorOffset(1, true);
  EXPECT_EQ(area->mCursor, (TextPosition{1, 0}));
  EXPECT_TRUE(area->mScrollToCursor);
}

// An unchanged cursor costs nothing, but a request to scroll must still mark the cursor, because
// the view may have been scrolled away from it and only the layout pass can bring it back.
TEST_F(TextModel, SettingTheSameCursorWithoutScrollingMarksNothing) {
  area->mCursorDirty = false;
  area->SetCursorPosition({0, 0}, false);
  EXPECT_FALSE(area->mCursorDirty);
  area->SetCursorPosition({0, 0}, true);
  EXPECT_TRUE(area->mCursorDirty);
  EXPECT_TRUE(area->mScrollToCursor);
}

// The ends are ordered and limited to existing rows and columns first; then direction 2 puts the
// cursor at the later end and the other values at the earlier one. The direction read back comes
// from where the cursor is, so a range set with 0 reads as 1, and an empty one as 0. The soft end
// adds no line feed to the text: "bc" and "def" join as "bcdef".
TEST_F(TextModel, SelectionRangesAreOrderedLimitedAndPutTheCursorByDirection) {
  area->mLines = {{"abc", true, 3}, {"def", false, 3}, {"gh", false, 2}};
  struct Case {
    const char *name;
    TextRange set;
    TextPosition cursor;
    TextPosition anchor;
    TextRange read;
    std::string text;
  };
  const Case cases[] = {
      {"forward, cursor at the end", {{1, 0}, {1, 2}, 2}, {1, 2}, {1, 0},
       {{1, 0}, {1, 2}, 2}, "bcdef\ng"},
      {"reversed ends are ordered first", {{1, 2}, {1, 0}, 2}, {1, 2}, {1, 0},
       {{1, 0}, {1, 2}, 2}, "bcdef\ng"},
      {"direction 1 puts the cursor at the start", {{0, 1}, {2, 1}, 1}, {0, 1}, {2, 1},
       {{0, 1}, {2, 1}, 1}, "de"},
      {"rows and columns are limited", {{9, 0}, {9, 7}, 2}, {2, 2}, {3, 0},
       {{3, 0}, {2, 2}, 2}, "def\ngh"},
      {"within one row", {{0, 1}, {3, 1}, 0}, {0, 1}, {3, 1}, {{0, 1}, {3, 1}, 1}, "def"},
      {"equal ends select nothing", {{2, 0}, {2, 0}, 2}, {2, 0}, {2, 0}, {{2, 0}, {2, 0}, 0},
       ""},
  };
  for (const Case &c : cases) {
    area->SetSelectionRange(c.set);
    EXPECT_EQ(area->mCursor, c.cursor) << c.name;
    EXPECT_EQ(area->mAnchor, c.anchor) << c.name;
    EXPECT_EQ(area->GetSelection(), c.read) << c.name;
    EXPECT_EQ(area->GetSelectedText(), c.text) << c.name;
  }
}

// The arguments are an offset and a length: 2 and 3 take "c", the line break and "d". A length
// that goes too far ends at the last row, with the cursor there.
TEST_F(TextModel, SetSelectionByOffsetsRunsUpToTheEnd) {
  area->SetText("abc\ndef");
  area->SetSelection(2, 3);
  EXPECT_EQ(area->GetSelectedText(), "c\nd");
  area->SetSelection(1, 1000);
  EXPECT_EQ(area->GetSelectedText(), "bc\ndef");
  EXPECT_EQ(area->mCursor, (TextPosition{3, 1}));
  area->SetSelection(1, ~0ull); // no overflow of offset + length
  EXPECT_EQ(area->GetSelectedText(), "bc\ndef");
}

// While a composition is pending the call changes nothing. Once it works, mAnchor keeps its old
// place, so whether something is selected must be asked with HasSelection and not read from the
// anchor.
TEST_F(TextModel, ClearSelectionKeepsTheAnchorAndWaitsForAPendingComposition) {
  area->SetText("abc");
  area->SetSelectionRange({{0, 0}, {2, 0}, 2});
  area->mComposition = "k";
  area->ClearSelection();
  EXPECT_TRUE(area->HasSelection());
  area->mComposition.clear();
  area->ClearSelection();
  EXPECT_FALSE(area->HasSelection());
  EXPECT_EQ(area->GetSelectedText(), "");
  EXPECT_EQ(area->mAnchor, (TextPosition{0, 0}));
}

// The font, its size and the line spacing change every measure and so mark all four flags. Word
// wrap changes only the rows, and the content size only the bars. A change of the text rectangle,
// padding or gutter moves the viewport, which concerns both rows and bars.
TEST_F(TextModel, SettersMarkOnlyWhatMustBeRedoneAndIgnoreUnchangedValues) {
  struct Case {
    const char *name;
    std::function<void(GUITextArea &)> set;
    bool font, layout, bars, cursor;
  };
  const Case cases[] = {
      {"font", [](GUITextArea &a) { a.SetFont(7); }, true, true, true, true},
      {"same font", [](GUITextArea &a) { a.SetFont(a.mFontId); }, false, false, false, false},
      {"font size", [](GUITextArea &a) { a.SetFontSize(20); }, true, true, true, true},
      {"line spacing", [](GUITextArea &a) { a.SetLineSpacing(2); }, true, true, true, true},
      {"word wrap", [](GUITextArea &a) { a.SetWordWrap(false); }, false, true, false, false},
      {"same word wrap", [](GUITextArea &a) { a.SetWordWrap(true); }, false, false, false,
       false},
      {"content size", [](GUITextArea &a) { a.SetContentSize({5, 5}); }, false, false, true,
       false},
      {"text rect", [](GUITextArea &a) { a.SetTextRect({1, 2, 3, 4}); }, false, true, true,
       false},
      {"padding", [](GUITextArea &a) { a.SetPadding({1, 1, 1, 1}); }, false, true, true, true},
      {"gutter lays out at once", [](GUITextArea &a) { a.SetShowGutter(true); }, false, true,
       true, false},
      {"same gutter", [](GUITextArea &a) { a.SetShowGutter(false); }, false, false, false,
       false},
  };
  for (const Case &c : cases) {
    std::unique_ptr<GUITextArea, ViewDeleter> a(new GUITextArea);
    a->SetFrame({0, 0, 200, 100});
    // The first layout computes the viewport for the new frame. It has to run before the flags are
    // lowered, or a setter that lays out at once would also be charged with the change of frame.
    a->OnLayout();
    a->mFontDirty = a->mLayoutDirty = a->mScrollbarsDirty = a->mCursorDirty = false;
    c.set(*a);
    EXPECT_EQ(a->mFontDirty, c.font) << c.name;
    EXPECT_EQ(a->mLayoutDirty, c.layout) << c.name;
    EXPECT_EQ(a->mScrollbarsDirty, c.bars) << c.name;
    EXPECT_EQ(a->mCursorDirty, c.cursor) << c.name;
  }
}

TEST_F(TextModel, FontSettersCarryTheCompletionMenuAlongAndHideIt) {
  area->SetScale(2.0f);
  area->mCompletionMenu->SetVisible(true);
  area->SetFontSize(21);
  EXPECT_FALSE(area->mCompletionMenu->GetFlag(Flag::Visible));
  // The menu gets the size as passed in, 21, although the area itself uses 42 at scale 2. The
  // scale enters through the width instead: 21 / 14 x 200 x 2 = 600.
  EXPECT_EQ(area->mCompletionMenu->fontSize, 21);
  EXPECT_FLOAT_EQ(area->mCompletionMenu->frame.z, 21.0f / 14.0f * 200.0f * 2.0f);
  area->SetFont(5);
  EXPECT_EQ(area->mCompletionMenu->font, 5);
  // Clearing the selection or setting the text hides it too.
  area->mCompletionMenu->SetVisible(true);
  area->ClearSelection();
  EXPECT_FALSE(area->mCompletionMenu->GetFlag(Flag::Visible));
  area->mCompletionMenu->SetVisible(true);
  area->SetText("x");
  EXPECT_FALSE(area->mCompletionMenu->GetFlag(Flag::Visible));
}

// The viewport is the frame less 4 of padding on each side. The gutter takes 30 from the left,
// moving x from 14 to 44 and the width from 192 to 162. Each visible bar takes 13 more, leaving
// 149 by 79.
TEST_F(TextModel, ViewportComesFromFramePaddingGutterAndVisibleBars) {
  area->SetFrame({10, 20, 200, 100});
  area->OnLayout();
  EXPECT_EQ(area->mTextRect, glm::vec4(14, 24, 192, 92));
  area->SetShowGutter(true);
  EXPECT_EQ(area->mTextRect, glm::vec4(44, 24, 162, 92));
  area->mScrollbarV->SetVisible(true);
  area->mScrollbarH->SetVisible(true);
  area->mLayoutDirty = false;
  area->OnLayout();
  EXPECT_EQ(area->mTextRect, glm::vec4(44, 24, 149, 79));
  // The smaller viewport means the rows may wrap differently, so OnLayout asks for a new wrap. It
  // does this only when the rectangle really changed, as the second call below shows.
  EXPECT_TRUE(area->mLayoutDirty);
  area->mLayoutDirty = area->mScrollbarsDirty = false;
  area->OnLayout(); // unchanged: only the bars are looked at again
  EXPECT_FALSE(area->mLayoutDirty);
  EXPECT_TRUE(area->mScrollbarsDirty);
}

// SetScale multiplies what is already there by the new scale over the old one, so 2 to 1.5 is a
// factor of 0.75, and the size is cut to a whole number. SetFontSize takes an unscaled size: 13 at
// scale 2 is stored as 26.
TEST_F(TextModel, ScaleScalesFontSizeAndPaddingAndFontSizeSettersTakeTheScale) {
  area->SetFontSize(15);
  area->SetScale(2.0f);
  EXPECT_EQ(area->mFontSize, 30);
  EXPECT_EQ(area->mPadding, (v::GUIInsets{8, 8, 8, 8}));
  EXPECT_EQ(area->frame, glm::vec4(0, 0, 200, 20));
  area->SetFontSize(13);
  EXPECT_EQ(area->mFontSize, 26);
  area->SetScale(1.5f);
  EXPECT_EQ(area->mFontSize, 19); // int(26 x 0.75)
}

// --- layout pass with a font ---------------------------------------------------------

class TextLayout : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    font = v::Graphics2DResources::GetInstance().LoadFontFromFile(kMonoFont);
    ASSERT_GT(font, 0);
    area.reset(new GUITextArea);
    area->SetFont(font);
    // Measured at the area's default size and used as the unit of width in these tests. A test
    // that changes the font or its size can no longer rely on it.
    advance = g->MeasureText(area->mFontSize, "a", font);
    ASSERT_GT(advance, 0.0f);
  }
  void TearDown() override {
    // The area goes first, while the graphics objects of the base fixture still exist.
    area.reset();
    g2dtest::Graphics2DTest::TearDown();
  }
  // A frame whose viewport (4 padding each side) is `columns` advances wide.
  void SetViewport(float columns, float height) {
    // The added 8 is the padding of both sides. Laying out here updates mTextRect at once, so the
    // next pass wraps at the requested width.
    area->SetFrame({0, 0, columns * advance + 8.0f, height + 8.0f});
    area->LayoutIfNeeded();
  }
  // One layout pass as a frame would run it. Showing a bar or scrolling to the cursor raises flags
  // again, so tests of those need a second pass to see the settled state.
  void Pass() { area->UpdateLayout(*g); }

  std::int32_t font = -1;
  float advance = 0.0f;
  std::unique_ptr<GUITextArea, ViewDeleter> area;
};

TEST_F(TextLayout, FontMetricsComeFromTheRendererAtTheAreasSize) {
  area->SetLineSpacing(3.0f);
  Pass();
  EXPECT_FALSE(area->mFontDirty);
  EXPECT_EQ(area->mLineHeight, g->GetFontLineHeight(area->mFontSize, font));
  // The gap, the extra spacing of 3 and the line height are added before rounding up, so rows have
  // a whole-number height and their positions do not drift by fractions.
  EXPECT_EQ(area->mRowHeight,
            std::ceil(g->GetFontLineGap(area->mFontSize, font) + 3.0f + area->mLineHeight));
  EXPECT_EQ(area->mDescent, -g->GetFontDescender(area->mFontSize, font));
  EXPECT_EQ(area->mAscent, g->GetFontAscender(area->mFontSize, font));
  EXPECT_EQ(area->mSpaceWidth, advance);
  EXPECT_TRUE(area->mFontFixedWidth);
}

// Conversions and readers may run between a change and the next pass. They work on the rows as
// they are and must not lower a flag, or the pass would skip work that is still due.
TEST_F(TextLayout, OnlyThePassClearsTheDirtyFlags) {
  SetViewport(40, 200);
  area->SetText("abc\ndef");
  area->GetOffsetFromPos({1, 1});
  area->GetPosFromOffset(3);
  area->GetSelectedText();
  EXPECT_TRUE(area->mFontDirty && area->mLayoutDirty && area->mScrollbarsDirty &&
              area->mCursorDirty);
  Pass();
  EXPECT_FALSE(area->mFontDirty || area->mLayoutDirty || area->mScrollbarsDirty ||
               area->mCursorDirty || area->mScrollToCursor || area->mUpdatePreferredX);
}

TEST_F(TextLayout, AnOverWideWordIsCutByWholeCodePointsAndUnwrappingRestoresIt) {
  // Half an advance more than ten letters makes the limit clear: ten fit and eleven do not,
  // without depending on exact equality.
  SetViewport(10.5f, 200);
  const std::string word = "abcdefghijklmnopqrstuvwxy"; // 25 letters
  area->SetText(word);
  area->SetCursorOffset(23, false);
  area->SetSelectionRange({{2, 0}, {23, 0}, 2});
  Pass();
  EXPECT_EQ(Describe(area->mLines),
            Describe({{"abcdefghij", true, 10}, {"klmnopqrst", true, 10}, {"uvwxy", false, 5}}));
  // Wrapping keeps the offsets and recomputes the places: offset 23 lies behind two rows of ten,
  // so it becomes column 3 of row 2. Unwrapping must lead back to column 23.
  EXPECT_EQ(area->mCursor, (TextPosition{3, 2}));
  EXPECT_EQ(area->mAnchor, (TextPosition{2, 0}));
  EXPECT_EQ(area->GetCursorOffset(), 23u);
  EXPECT_EQ(area->GetText(), word + "\n");
  // With word wrap the content is as wide as the viewport; without it, the measured width of the
  // widest row counts, as the last check shows.
  EXPECT_EQ(area->mContentSize, glm::vec2(area->mTextRect.z, 3 * area->mRowHeight));

  area->SetWordWrap(false);
  Pass();
  EXPECT_EQ(Describe(area->mLines), Describe({{word, false, 25}}));
  EXPECT_EQ(area->mCursor, (TextPosition{23, 0}));
  EXPECT_EQ(area->GetSelectedText(), word.substr(2, 21));
  EXPECT_FLOAT_EQ(area->mContentSize.x, g->MeasureText(area->mFontSize, word, font));
}

// A word that would fit a row of its own moves down whole: "hello " takes 6 columns, and "world"
// would reach 11. A word too wide for any row is cut where it stands: after "ab " seven of the 14
// letters still fit, and the rest follows on the next row. A run of spaces is placed like a word,
// so it can start a row.
TEST_F(TextLayout, WordsMoveToTheNextRowAndSpacesAreTokensOfTheirOwn) {
  SetViewport(10.5f, 200);
  struct Case {
    const char *name;
    std::string text;
    std::vector<Line> rows;
  };
  const Case cases[] = {
      {"a word that does not fit moves down", "hello world",
       {{"hello ", true, 6}, {"world", false, 5}}},
      {"spaces at the wrap point start the next row", "abcdefghij   xy",
       {{"abcdefghij", true, 10}, {"   xy", false, 5}}},
      {"a short word after a long one shares its last row", "abcdefghijklm no",
       {{"abcdefghij", true, 10}, {"klm no", false, 6}}},
      {"a cut word continues right after text in the row", "ab cdefghijklmnop",
       {{"ab cdefghi", true, 10}, {"jklmnop", false, 7}}},
      {"empty logical lines stay one empty row", "\n\nx",
       {{"", false, 0}, {"", false, 0}, {"x", false, 1}}},
      {"multi-byte code points are never split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                                 "\xC3\xA9\xC3\xA9",
       {{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         true, 10},
        {"\xC3\xA9\xC3\xA9", false, 2}}},
  };
  for (const Case &c : cases) {
    area->SetText(c.text);
    Pass();
    EXPECT_EQ(Describe(area->mLines), Describe(c.rows)) << c.name;
    EXPECT_EQ(area->GetText(), (c.text.back() == '\n' ? c.text : c.text + "\n")) << c.name;
  }
}

// Taking at least one code point per row is what lets the wrapping move forward when not even one
// fits. The last cut ends softly too, so an empty hard row follows to carry the end of the line;
// it adds nothing to the text.
TEST_F(TextLayout, ARowHoldsAtLeastOneCodePointWhenNothingFits) {
  SetViewport(0.5f, 200);
  area->SetText("abc");
  Pass();
  EXPECT_EQ(Describe(area->mLines),
            Describe({{"a", true, 1}, {"b", true, 1}, {"c", true, 1}, {"", false, 0}}));
  EXPECT_EQ(area->GetText(), "abc\n");
}

// A width equal to the viewport is treated as too wide. The ten letters are cut as a full row and
// an empty hard row follows, which is why the other tests add half an advance.
TEST_F(TextLayout, AWordExactlyAsWideAsTheViewportCountsAsTooWide) {
  SetViewport(10.0f, 200);
  area->SetText("abcdefghij");
  Pass();
  EXPECT_EQ(Describe(area->mLines), Describe({{"abcdefghij", true, 10}, {"", false, 0}}));
}

// A run without spaces is cut row by row measuring only what a row holds:
// its cost grows with its length, not with its length squared.
TEST_F(TextLayout, ALongRunWithoutSpacesWrapsInLinearTime) {
  SetViewport(80.5f, 200);
  area->mScrollbarModeV = 2; // no bar: 80 columns however many rows
  constexpr int kPieces = 32;
  std::string shortRun;
  for (int i = 0; shortRun.size() < 1024; ++i)
    shortRun += static_cast<char>('a' + i % 26);
  std::string longRun;
  std::string shortRuns;
  for (int i = 0; i < kPieces; ++i) {
    longRun += shortRun;
    shortRuns += shortRun + "\n";
  }
  // Both sides lay out the same 32768 letters, once as a single run and once as 32 lines of 1024,
  // so linear work costs about the same on each.
  const double ratio = qvtest::GrowthRatio(
      [&] {
        area->SetText(longRun);
        Pass();
      },
      [&] {
        area->SetText(shortRuns);
        Pass();
      });
  // Quadratic work would make the long run about 32 times dearer.
  EXPECT_LT(ratio, 4.0);

  area->SetText(longRun);
  Pass();
  // Rounded up this is 410 rows: 409 full ones and a last one with 48 letters. The loop leaves
  // that last row out because it is shorter and has a hard end.
  ASSERT_EQ(area->mLines.size(), (longRun.size() + 79) / 80);
  for (std::size_t r = 0; r + 1 < area->mLines.size(); ++r) {
    ASSERT_EQ(area->mLines[r].text, longRun.substr(r * 80, 80)) << r;
    ASSERT_TRUE(area->mLines[r].soft) << r;
  }
  EXPECT_EQ(area->GetText(), longRun + "\n");
}

TEST_F(TextLayout, ContentOutgrowingTheViewportShowsTheBarAndReWrapsNarrower) {
  // 19 letters fit in 20.5 advances, not in 20.5 advances less the bar.
  SetViewport(20.5f, 100);
  std::string text(19, 'q');
  for (int i = 0; i < 30; ++i)
    text += "\nx";
  area->SetText(text);
  Pass();
  // The rows were wrapped before this pass found that the bar is needed, so the first one is still
  // uncut. Only the next pass wraps it at the width reduced by the bar.
  EXPECT_EQ(area->mLines[0].text, std::string(19, 'q'));
  EXPECT_TRUE(area->mScrollbarV->GetFlag(Flag::Visible));
  EXPECT_EQ(area->FindView("scrollV"), area->mScrollbarV);
  EXPECT_FALSE(area->mScrollbarH->GetFlag(Flag::Visible));
  EXPECT_FLOAT_EQ(area->mTextRect.z, 20.5f * advance - 13.0f);
  EXPECT_TRUE(area->mLayoutDirty); // raised again by the new viewport
  EXPECT_TRUE(area->GetFlag(Flag::AcceptsScroll));
  EXPECT_FLOAT_EQ(area->mScrollbarV->proportion, area->mTextRect.w / area->mContentSize.y);

  Pass();
  EXPECT_FALSE(area->mLayoutDirty);
  EXPECT_EQ(area->mLines[0].text.size() + area->mLines[1].text.size(), 19u);
  EXPECT_TRUE(area->mLines[0].soft);
  EXPECT_EQ(area->mContentSize.x, area->mTextRect.z);

  // Short text again: the bar goes and the viewport widens.
  area->SetText("x");
  // The first pass finds that the short text fits, hides the bar and widens the viewport; the
  // second one wraps at the regained width.
  Pass();
  Pass();
  EXPECT_FALSE(area->mScrollbarV->GetFlag(Flag::Visible));
  EXPECT_FLOAT_EQ(area->mTextRect.z, 20.5f * advance);
  EXPECT_FALSE(area->GetFlag(Flag::AcceptsScroll));
  EXPECT_EQ(area->mScrollOffset, glm::vec2(0, 0));
}

// Mode 1 shows the bar without need. The viewport gives up the 13 units only when the content
// really overflows, and a proportion of 0 marks that there is nothing to scroll.
TEST_F(TextLayout, AnAlwaysShownBarKeepsTheFullWidthWhileNothingOverflows) {
  SetViewport(20, 100);
  area->mScrollbarModeV = 1;
  area->SetText("short");
  Pass();
  Pass();
  EXPECT_TRUE(area->mScrollbarV->GetFlag(Flag::Visible));
  EXPECT_FLOAT_EQ(area->mTextRect.z, 20.0f * advance);
  EXPECT_EQ(area->mScrollbarV->proportion, 0.0f);
}

// A visible bar makes the viewport smaller for the other direction as well, so several passes are
// run until both agree. The margins of 13 keep each bar out of the corner the other one ends in.
TEST_F(TextLayout, BothBarsShowTheCornerAndKeepClearOfEachOther) {
  SetViewport(10, 60);
  area->SetWordWrap(false);
  std::string text(40, 'w');
  for (int i = 0; i < 20; ++i)
    text += "\nx";
  area->SetText(text);
  for (int i = 0; i < 3; ++i)
    Pass();
  EXPECT_TRUE(area->mScrollbarV->GetFlag(Flag::Visible));
  EXPECT_TRUE(area->mScrollbarH->GetFlag(Flag::Visible));
  EXPECT_TRUE(area->mScrollCorner->GetFlag(Flag::Visible));
  EXPECT_EQ(area->mScrollbarV->margins.bottom, 13.0f);
  EXPECT_EQ(area->mScrollbarH->margins.right, 13.0f);
  EXPECT_FLOAT_EQ(area->mTextRect.z, 10.0f * advance - 13.0f);
  EXPECT_FLOAT_EQ(area->mTextRect.w, 60.0f - 13.0f);
  // Scrolled to the far end in both directions.
  area->mScrollbarH->SetValue(1.0f);
  area->mScrollbarV->SetValue(1.0f);
  // Raised by hand so that the next pass turns the bars' values into the scroll offset. The offset
  // is zero or negative: at value 1 it is the viewport size less the content size, rounded.
  area->mScrollbarsDirty = true;
  Pass();
  EXPECT_EQ(area->mScrollOffset.x, std::round(area->mTextRect.z - area->mContentSize.x));
  EXPECT_EQ(area->mScrollOffset.y, std::round(area->mTextRect.w - area->mContentSize.y));
}

TEST_F(TextLayout, ScrollingToTheCursorMakesItsRowTheTopOrTheBottomRow) {
  SetViewport(20, 100);
  std::string text = "0";
  for (int i = 1; i < 40; ++i)
    text += "\n" + std::to_string(i);
  area->SetText(text);
  Pass();
  Pass();
  const float rh = area->mRowHeight;
  const float viewH = area->mTextRect.w;
  ASSERT_GT(area->mContentSize.y, viewH);

  // Below the bottom row: it becomes the bottom row.
  area->SetCursorPosition({0, 30}, true);
  Pass();
  Pass();
  // The bottom edge of row 30 meets the bottom of the viewport. The tolerance is needed because
  // the offset is rounded to whole units while the viewport height need not be whole.
  EXPECT_NEAR(30 * rh + rh + area->mScrollOffset.y, viewH, 0.5f);
  // Above the top row: it becomes the top row.
  area->SetCursorPosition({1, 5}, true);
  Pass();
  Pass();
  EXPECT_EQ(area->mScrollOffset.y, -5 * rh);
  EXPECT_EQ(area->mCursorPixel, glm::vec2(advance, 5 * rh));
  // Already in view: nothing moves.
  area->SetCursorPosition({0, 7}, true);
  Pass();
  // A scroll would have raised this flag again for the following pass, so a cleared flag after a
  // single pass shows that none was requested.
  EXPECT_FALSE(area->mScrollbarsDirty);
  EXPECT_EQ(area->mScrollOffset.y, -5 * rh);
}

// To the right the view moves just far enough to put the caret at the viewport's right edge, the
// width less 25 advances. To the left the caret's column becomes the left edge, so column 2 gives
// an offset of minus 2 advances.
TEST_F(TextLayout, ScrollingToTheCursorFollowsItSidewaysWithoutWrap) {
  SetViewport(10, 100);
  area->SetWordWrap(false);
  area->SetText(std::string(30, 'm'));
  Pass();
  Pass();
  ASSERT_TRUE(area->mScrollbarH->GetFlag(Flag::Visible));
  area->SetCursorPosition({25, 0}, true);
  Pass();
  Pass();
  EXPECT_NEAR(area->mScrollOffset.x, area->mTextRect.z - 25 * advance, 0.5f);
  area->SetCursorPosition({2, 0}, true);
  Pass();
  Pass();
  EXPECT_NEAR(area->mScrollOffset.x, -2 * advance, 0.5f);
}

TEST_F(TextLayout, UpdateCursorRepairsRowsAndStoresThePreferredX) {
  SetViewport(20, 100);
  area->SetText("abc\ndefg");
  Pass();
  DebugLog log;
  area->SetCursorPosition({9, 9}, false);
  area->mUpdatePreferredX = true;
  Pass();
  // Only the row is repaired, from 9 to 1; the stored column stays 9. The pixel position and the
  // preferred x use the column limited to the four letters of "defg".
  EXPECT_EQ(area->mCursor, (TextPosition{9, 1}));
  EXPECT_TRUE(log.Contains("GUITextArea::UpdateCursor: cursor line out of range (y: 9, lines: 2)"));
  EXPECT_FLOAT_EQ(area->mCursorPixel.x, 4 * advance);
  EXPECT_FLOAT_EQ(area->mPreferredX, 4 * advance);
  area->mLines.clear();
  // Emptying mLines by hand raises no flag, so the cursor step is called directly. It must put one
  // empty row back, as the cursor needs a row to stand in.
  area->UpdateCursor(*g);
  EXPECT_TRUE(log.Contains("GUITextArea::UpdateCursor: mLines is empty"));
  EXPECT_EQ(area->mLines.size(), 1u);
  EXPECT_EQ(area->mCursor.line, 0u);
}

TEST_F(TextLayout, PointsMapToRowsAndCaretColumns) {
  SetViewport(20, 100);
  area->SetText("abc\ndefgh\n");
  // Before the first pass rows have no height: everything is row 0.
  EXPECT_EQ(area->GetPosFromPoint({10, 500}, *g).line, 0u);
  Pass();
  const float rh = area->mRowHeight;
  const float x0 = area->mTextRect.x;
  const float y0 = area->mTextRect.y;
  struct Case {
    glm::vec2 point;
    TextPosition position;
  };
  // A point goes to the nearest gap between letters: 2.6 advances give column 3, and 2.4 give 2.
  // Points outside are limited to the first or last row and to the ends of the row; the trailing
  // line feed made no third row, so 40 rows down is still row 1.
  const Case cases[] = {
      {{x0 + 2.6f * advance, y0 + 1.5f * rh}, {3, 1}},
      {{x0 + 2.4f * advance, y0 + 1.5f * rh}, {2, 1}},
      {{x0 + 0.4f * advance, y0 + 0.5f * rh}, {0, 0}},
      {{x0 + 50 * advance, y0 + 0.5f * rh}, {3, 0}},
      {{x0 - 30, y0 - 30}, {0, 0}},
      {{x0 + 1.6f * advance, y0 + 40 * rh}, {2, 1}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(area->GetPosFromPoint(c.point, *g), c.position)
        << c.point.x << ", " << c.point.y;
  // The point is in root coordinates: a parent's position is taken off.
  std::unique_ptr<v::GUIView, ViewDeleter> parent(new v::GUIView({100, 50, 400, 400}, {}));
  // The area is now held by the parent as well as by the fixture. The parent is local and is
  // released before TearDown gives up the area.
  parent->AddView(area.get());
  EXPECT_EQ(area->GetPosFromPoint({100 + x0 + 2.6f * advance, 50 + y0 + 1.5f * rh}, *g),
            (TextPosition{3, 1}));
  // Without a GUI there is nothing to measure with: column 0.
  EXPECT_EQ(area->GetPosFromPoint({100 + x0 + 2.6f * advance, 50 + y0 + 1.5f * rh}),
            (TextPosition{0, 1}));
}

// With a width of zero for any text no row is ever too wide, so the lines stay unwrapped. A row
// height of zero must not be divided by when a point is looked up; the answer is row 0, column 0.
TEST_F(TextLayout, AFontThatDoesNotResolveLeavesEveryMeasureZero) {
  SetViewport(20, 100);
  area->SetFont(999);
  area->SetText("abc\ndef");
  Pass();
  EXPECT_EQ(area->mRowHeight, 0.0f);
  EXPECT_EQ(Describe(area->mLines), Describe({{"abc", false, 3}, {"def", false, 3}}));
  EXPECT_EQ(area->GetPosFromPoint({50, 50}, *g), (TextPosition{0, 0}));
}

} // namespace
