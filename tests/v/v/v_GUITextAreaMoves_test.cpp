// The text area's cursor moves and selection: character, row, word, line,
// page and document moves, their selecting variants, SelectWord and
// SelectAll, over hard and soft (wrapped) rows and multi-byte text. The
// tables set the rows directly (a fixed-width font flag, no renderer); the
// cases that need widths measure with DejaVu on the GUI's renderer over a
// fake device.

#include "v_Graphics2DTestSupport.h"

#include "qvtest_FakeDisplay.h"

#include "v/v_GUI.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2DResources.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace v {
// Failure messages show positions as {column, row}.
std::ostream &operator<<(std::ostream &os, const TextPosition &p) {
  // Column comes first, as in the brace initialisers of the tables, so a printed {2, 1} is column
  // 2 of row 1 and can be held against a table entry as it stands.
  return os << "{" << p.column << ", " << p.line << "}";
}
} // namespace v

namespace {

using v::GUITextArea;
using v::TextPosition;
using v::TextRange;
using Line = GUITextArea::Line;
namespace Flag = v::GUIViewFlag;

const char *const kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char *const kSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// One code point in two UTF-8 bytes. A column or length that counted bytes would be one too large
// after it, which is what the multi-byte cases look for.
const std::string kEAcute = "\xC3\xA9";
const std::string kNoBreakSpace = "\xC2\xA0";

// Lets a unique_ptr hold a view: it gives up the test's reference through Release() instead of
// calling delete on a reference-counted object.
struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// The length is given by hand and counts code points, not bytes: kEAcute + ".x" is four bytes long
// but has length 3. Nothing computes it for rows that are set directly, so it has to agree with
// the text.
Line Hard(const std::string &text, std::uint64_t length) { return {text, false, length}; }
// A soft row runs on into the next one without a line feed. The space at which it was wrapped
// stays in the row and counts in its length, so "foo " has length 4.
Line Soft(const std::string &text, std::uint64_t length) { return {text, true, length}; }

// Runs a space-separated list of operations on the area. Home/End are the
// logical-line moves (the keys), Home0/End0 the row moves; an "S" prefix is
// the selecting variant.
void Apply(GUITextArea &a, const std::string &ops) {
  using Op = std::function<void(GUITextArea &)>;
  // Built once, on the first call. The lambdas capture nothing and get the area as an argument, so
  // the one table serves the areas of both fixtures.
  static const std::map<std::string, Op> table = {
      {"Left", [](GUITextArea &t) { t.MoveLeft(); }},
      {"Right", [](GUITextArea &t) { t.MoveRight(); }},
      {"Up", [](GUITextArea &t) { t.MoveUp(); }},
      {"Down", [](GUITextArea &t) { t.MoveDown(); }},
      {"Home", [](GUITextArea &t) { t.MoveToLineStart(true); }},
      {"Home0", [](GUITextArea &t) { t.MoveToLineStart(false); }},
      {"End", [](GUITextArea &t) { t.MoveToLineEnd(true); }},
      {"End0", [](GUITextArea &t) { t.MoveToLineEnd(false); }},
      {"DocStart", [](GUITextArea &t) { t.MoveToDocumentStart(); }},
      {"DocEnd", [](GUITextArea &t) { t.MoveToDocumentEnd(); }},
      {"WordLeft", [](GUITextArea &t) { t.MoveWordLeft(); }},
      {"WordRight", [](GUITextArea &t) { t.MoveWordRight(); }},
      {"PageUp", [](GUITextArea &t) { t.MovePageUp(); }},
      {"PageDown", [](GUITextArea &t) { t.MovePageDown(); }},
      {"SLeft", [](GUITextArea &t) { t.SelectLeft(); }},
      {"SRight", [](GUITextArea &t) { t.SelectRight(); }},
      {"SUp", [](GUITextArea &t) { t.SelectUp(); }},
      {"SDown", [](GUITextArea &t) { t.SelectDown(); }},
      {"SHome", [](GUITextArea &t) { t.SelectToLineStart(true); }},
      {"SHome0", [](GUITextArea &t) { t.SelectToLineStart(false); }},
      {"SEnd", [](GUITextArea &t) { t.SelectToLineEnd(true); }},
      {"SEnd0", [](GUITextArea &t) { t.SelectToLineEnd(false); }},
      {"SDocStart", [](GUITextArea &t) { t.SelectToDocumentStart(); }},
      {"SDocEnd", [](GUITextArea &t) { t.SelectToDocumentEnd(); }},
      {"SWordLeft", [](GUITextArea &t) { t.SelectWordLeft(); }},
      {"SWordRight", [](GUITextArea &t) { t.SelectWordRight(); }},
      {"SPageUp", [](GUITextArea &t) { t.SelectPageUp(); }},
      {"SPageDown", [](GUITextArea &t) { t.SelectPageDown(); }},
      {"SelectWord", [](GUITextArea &t) { t.SelectWord(); }},
      {"SelectAll", [](GUITextArea &t) { t.SelectAll(); }},
  };
  std::istringstream in(ops);
  std::string op;
  while (in >> op) {
    const auto it = table.find(op);
    // A misspelt name fails the test instead of being skipped silently. Operations before it in
    // the list have already run, and since the failure is not fatal the caller still makes its own
    // checks.
    if (it == table.end()) {
      ADD_FAILURE() << "unknown operation " << op;
      return;
    }
    it->second(a);
  }
}

// --- without a renderer: a fixed-width font, rows set directly ----------------------------

class TextAreaMoves : public ::testing::Test {
protected:
  // With this flag a vertical move goes by the column number, so nothing has to be measured and
  // the tests do without a renderer.
  void SetUp() override { area->mFontFixedWidth = true; }
  // The rows, the cursor and (when `from` differs from it) a selection from
  // `from`, as a user would have left them.
  void Start(const std::vector<Line> &rows, TextPosition cursor) {
    area->mLines = rows;
    area->mCursor = cursor;
    // Anchor and flag are reset along with the cursor, because a table reuses one area and a case
    // must not inherit the selection of the case before. Other state, such as mSmartHome and
    // mVisibleRows, stays as it was; a test that depends on it sets it itself.
    area->mAnchor = cursor;
    area->mSelectionEmpty = true;
  }

  std::unique_ptr<GUITextArea, ViewDeleter> area{new GUITextArea};
};

// One table for the plain moves: where the cursor is stored afterwards (its
// column may lie past a short row's end) and where the readers put it.
TEST_F(TextAreaMoves, PlainMovesPutTheCursorWhereTheKeysPromise) {
  const std::vector<Line> twoRows{Hard("ab", 2), Hard("cd", 2)};
  // The short row in the middle shows whether a column survives a row that is too short for it:
  // from column 8 the cursor is stored as {8, 1}, shown at {2, 1}, and is at column 8 again on the
  // third row.
  const std::vector<Line> tenTwoTen{Hard("0123456789", 10), Hard("ab", 2), Hard("0123456789", 10)};
  // "foo bar" wrapped after the space, then a hard row.
  const std::vector<Line> wrapped{Soft("foo ", 4), Hard("bar", 3), Hard("x", 1)};
  // Four spaces of indentation, so the first stop of a smart Home is column 4.
  const std::vector<Line> indented{Hard("    foo bar", 11)};
  // The word ends at column 3 and the row at column 6; these are the two stops of a smart End.
  const std::vector<Line> trailing{Hard("foo   ", 6)};
  // Three rows but one logical line, since the first two are soft. Smart Home must find the
  // indentation on row 0, at column 4, and smart End the last letter on row 2, at column 2,
  // whichever row the cursor is on.
  const std::vector<Line> wrappedIndented{Soft("    abc ", 8), Soft("defg ", 5), Hard("hi  ", 4)};
  struct Case {
    const char *name;
    std::vector<Line> rows;
    TextPosition start;
    const char *ops;
    bool smartHome;
    // The raw mCursor, compared apart from the position that GetCursorPosition() returns. They
    // differ only where a vertical move has left the column past the row's end.
    TextPosition stored;
    TextPosition reported;
  };
  // Cases with several operations depend on the state left by the one before. "Down Left" from {8,
  // 0} first stores {8, 1}; Left then counts from the row's end at column 2, not from 8, and so
  // arrives at {1, 1}.
  const Case cases[] = {
      {"Left at the start of the text", twoRows, {0, 0}, "Left", false, {0, 0}, {0, 0}},
      {"Right at the end of the text", twoRows, {2, 1}, "Right", false, {2, 1}, {2, 1}},
      {"Left at a row start goes to the previous row's end", twoRows, {0, 1}, "Left", false,
       {2, 0}, {2, 0}},
      {"Right at a row end goes to the next row's start", twoRows, {2, 0}, "Right", false,
       {0, 1}, {0, 1}},
      {"Right counts code points", {Hard(kEAcute + ".x", 3)}, {0, 0}, "Right Right", false,
       {2, 0}, {2, 0}},
      {"Up on the first row goes to the text's start", twoRows, {1, 0}, "Up", false, {0, 0},
       {0, 0}},
      {"Down on the last row goes to its end", twoRows, {0, 1}, "Down", false, {2, 1}, {2, 1}},
      {"Down keeps the column past a short row", tenTwoTen, {8, 0}, "Down", false, {8, 1}, {2, 1}},
      {"Down, Down lands on the first column again", tenTwoTen, {8, 0}, "Down Down", false,
       {8, 2}, {8, 2}},
      {"Up, Up comes back the same way", tenTwoTen, {8, 2}, "Up Up", false, {8, 0}, {8, 0}},
      {"Left from past a short row's end starts at its end", tenTwoTen, {8, 0}, "Down Left",
       false, {1, 1}, {1, 1}},
      {"Right from the end of a soft row goes to the next row", wrapped, {4, 0}, "Right", false,
       {0, 1}, {0, 1}},
      {"Left from a continuation row's start goes to the soft row's end", wrapped, {0, 1}, "Left",
       false, {4, 0}, {4, 0}},
      {"Down from a soft row keeps the column", wrapped, {2, 0}, "Down", false, {2, 1}, {2, 1}},
      {"Home walks up the wrapped rows of the line", wrapped, {2, 1}, "Home", false, {0, 0},
       {0, 0}},
      {"Home0 stays on the row", wrapped, {2, 1}, "Home0", false, {0, 1}, {0, 1}},
      {"End walks down to the line's last row", wrapped, {1, 0}, "End", false, {3, 1}, {3, 1}},
      {"End0 stays on the row", wrapped, {1, 0}, "End0", false, {4, 0}, {4, 0}},
      {"End on the last row", wrapped, {0, 2}, "End", false, {1, 2}, {1, 2}},
      {"Home without smart home goes to column 0", indented, {8, 0}, "Home", false, {0, 0},
       {0, 0}},
      {"smart Home stops at the indentation", indented, {8, 0}, "Home", true, {4, 0}, {4, 0}},
      {"smart Home twice goes to column 0", indented, {8, 0}, "Home Home", true, {0, 0}, {0, 0}},
      {"smart Home thrice stays at column 0", indented, {8, 0}, "Home Home Home", true, {0, 0},
       {0, 0}},
      {"smart Home inside the indentation goes to column 0", indented, {2, 0}, "Home", true,
       {0, 0}, {0, 0}},
      {"smart Home from past an all-space row's end goes to column 0", {Hard("0123456789", 10),
       Hard("    ", 4)}, {8, 0}, "Down Home", true, {0, 1}, {0, 1}},
      {"smart Home on a continuation row uses the line's first row", wrappedIndented, {6, 1},
       "Home", true, {4, 0}, {4, 0}},
      {"End without smart home goes to the very end", trailing, {0, 0}, "End", false, {6, 0},
       {6, 0}},
      {"smart End stops before trailing spaces", trailing, {0, 0}, "End", true, {3, 0}, {3, 0}},
      {"smart End twice goes to the very end", trailing, {0, 0}, "End End", true, {6, 0}, {6, 0}},
      {"smart End on an all-space row goes to its end", {Hard("   ", 3)}, {1, 0}, "End", true,
       {3, 0}, {3, 0}},
      {"smart End walks to the line's last row first", wrappedIndented, {0, 0}, "End", true,
       {2, 2}, {2, 2}},
      {"document start", tenTwoTen, {5, 2}, "DocStart", false, {0, 0}, {0, 0}},
      {"document end", tenTwoTen, {5, 0}, "DocEnd", false, {10, 2}, {10, 2}},
  };
  for (const Case &c : cases) {
    Start(c.rows, c.start);
    // Set for each case, also to false, because Start() does not touch it and the area still has
    // the value of the case before.
    area->mSmartHome = c.smartHome;
    Apply(*area, c.ops);
    EXPECT_EQ(area->mCursor, c.stored) << c.name;
    EXPECT_EQ(area->GetCursorPosition(), c.reported) << c.name;
    EXPECT_FALSE(area->HasSelection()) << c.name;
  }
}

// Going right, a move stops at the end of a word, going left at its start: "foo.bar baz" gives 3,
// 7, 11 one way and 8, 4, 0 the other. The two-byte letter is passed over like a separator, so
// from the start of that row the first stop is after "x", at column 3.
TEST_F(TextAreaMoves, WordMovesStopAtWordEndsAndStartsCountingCodePoints) {
  // Row 0 has only separators after "ab" and row 1 only spaces before "x". With no word left in
  // its direction the cursor crosses to the neighbouring row, from {2, 0} to {0, 1}, without
  // stopping at the row's own end.
  const std::vector<Line> twoRows{Hard("ab ..", 5), Hard("  x", 3)};
  const std::vector<Line> wrapped{Soft("foo ", 4), Hard("bar", 3)};
  struct Case {
    const char *name;
    std::vector<Line> rows;
    TextPosition start;
    const char *op;
    // A stop that is repeated at the end of a list checks that the move stays put at the edge of
    // the text.
    std::vector<TextPosition> stops; // after each repetition of op
  };
  const Case cases[] = {
      {"right over words joined by a dot", {Hard("foo.bar baz", 11)}, {0, 0}, "WordRight",
       {{3, 0}, {7, 0}, {11, 0}, {11, 0}}},
      {"left over words joined by a dot", {Hard("foo.bar baz", 11)}, {11, 0}, "WordLeft",
       {{8, 0}, {4, 0}, {0, 0}, {0, 0}}},
      {"right after a two-byte letter", {Hard(kEAcute + ".x y", 5)}, {0, 0}, "WordRight",
       {{3, 0}, {5, 0}}},
      {"left over a two-byte letter", {Hard(kEAcute + ".x y", 5)}, {5, 0}, "WordLeft",
       {{4, 0}, {2, 0}, {0, 0}}},
      {"right with no word left in the row goes to the next row", twoRows, {2, 0}, "WordRight",
       {{0, 1}, {3, 1}, {3, 1}}},
      {"left with no word before goes to the previous row's end", twoRows, {2, 1}, "WordLeft",
       {{5, 0}, {0, 0}}},
      {"right at a row end goes to the next row", twoRows, {5, 0}, "WordRight", {{0, 1}}},
      {"left at a row start goes to the previous row's end", twoRows, {0, 1}, "WordLeft",
       {{5, 0}}},
      {"right over a soft row end", wrapped, {0, 0}, "WordRight", {{3, 0}, {0, 1}, {3, 1}}},
      {"left over a soft row end", wrapped, {3, 1}, "WordLeft", {{0, 1}, {4, 0}, {0, 0}}},
      {"right with no word on the last row goes to its end", {Hard("a ..", 4)}, {1, 0},
       "WordRight", {{4, 0}}},
  };
  for (const Case &c : cases) {
    Start(c.rows, c.start);
    // Start() is outside this loop, so each repetition goes on from where the previous one left
    // the cursor and the stops form a chain.
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      Apply(*area, c.op);
      EXPECT_EQ(area->mCursor, c.stops[i]) << c.name << ", step " << i + 1;
    }
  }
}

TEST_F(TextAreaMoves, PlainMovesDropOrCollapseTheSelection) {
  struct Case {
    const char *op;
    TextPosition cursor;
  };
  // "foo.bar baz" with "o.ba" selected, the cursor at its end.
  const Case cases[] = {
      {"Left", {2, 0}},       // collapses to the start, no further
      {"Right", {6, 0}},      // collapses to the end, no further
      {"WordLeft", {4, 0}},   // drops it and moves from the cursor
      {"WordRight", {7, 0}},
      {"Home0", {0, 0}},
      {"Down", {11, 0}},
  };
  for (const Case &c : cases) {
    Start({Hard("foo.bar baz", 11)}, {0, 0});
    // The third value is the direction: 2 puts the cursor at the end of the range, 1 at its start,
    // and 0 goes with an empty selection. The two positions are in text order in both cases.
    area->SetSelectionRange({{2, 0}, {6, 0}, 2});
    // Without a selection at this point the checks below would pass for a move that never dropped
    // one.
    ASSERT_TRUE(area->HasSelection());
    Apply(*area, c.op);
    EXPECT_EQ(area->mCursor, c.cursor) << c.op;
    EXPECT_FALSE(area->HasSelection()) << c.op;
  }
  // Collapsing goes by the ordered range, whichever end holds the cursor.
  Start({Hard("foo.bar baz", 11)}, {0, 0});
  // Direction 1 puts the cursor at column 2. A Right that went by the cursor would end at 2 or 3;
  // the expected 6 is the end of the range.
  area->SetSelectionRange({{2, 0}, {6, 0}, 1});
  Apply(*area, "Right");
  EXPECT_EQ(area->mCursor, (TextPosition{6, 0}));
}

TEST_F(TextAreaMoves, SelectingMovesExtendFromTheAnchor) {
  // Row 0 ends hard and row 1 soft, so a selection that crosses the first row end contains a line
  // feed and one that crosses the second does not. The middle row has five code points in six
  // bytes.
  const std::vector<Line> text{Hard("foo.bar baz", 11), Soft(kEAcute + "tat ", 5),
                               Hard("cd", 2)};
  struct Case {
    const char *name;
    TextPosition start;
    const char *ops;
    // The expected range is in text order, and its direction tells on which side of the anchor the
    // cursor is. From column 2, "SRight SLeft SLeft" grows to 2..3, shrinks to nothing and turns
    // into 1..2 with direction 1, because the anchor stays at 2 throughout.
    TextRange selection;
    std::string selected;
  };
  const Case cases[] = {
      {"right then left gives back an empty selection", {3, 0}, "SRight SLeft", {{3, 0}, {3, 0}, 0},
       ""},
      {"right twice over a two-byte letter", {0, 1}, "SRight SRight", {{0, 1}, {2, 1}, 2},
       kEAcute + "t"},
      {"left does not collapse an existing selection", {2, 0}, "SRight SRight SRight SLeft",
       {{2, 0}, {4, 0}, 2}, "o."},
      {"left past the anchor turns the direction", {2, 0}, "SRight SLeft SLeft",
       {{1, 0}, {2, 0}, 1}, "o"},
      {"down selects to the same column", {8, 0}, "SDown", {{8, 0}, {5, 1}, 2},
       "baz\n" + kEAcute + "tat "},
      {"down then up gives back an empty selection", {3, 0}, "SDown SUp", {{3, 0}, {3, 0}, 0}, ""},
      {"down over the soft row joins without a line feed", {2, 1}, "SDown", {{2, 1}, {2, 2}, 2},
       "at cd"},
      {"to the row end and back to its start", {4, 0}, "SEnd0 SHome0", {{0, 0}, {4, 0}, 1},
       "foo."},
      {"end of the logical line over the soft row", {1, 1}, "SEnd", {{1, 1}, {2, 2}, 2},
       "tat cd"},
      {"start of the logical line from its continuation row", {1, 2}, "SHome",
       {{0, 1}, {1, 2}, 1}, kEAcute + "tat c"},
      {"two words right", {0, 0}, "SWordRight SWordRight", {{0, 0}, {7, 0}, 2}, "foo.bar"},
      {"a word left", {11, 0}, "SWordLeft", {{8, 0}, {11, 0}, 1}, "baz"},
      {"document end", {8, 0}, "SDocEnd", {{8, 0}, {2, 2}, 2}, "baz\n" + kEAcute + "tat cd"},
      {"document start", {2, 1}, "SDocStart", {{0, 0}, {2, 1}, 1}, "foo.bar baz\n" + kEAcute + "t"},
      {"a plain move afterwards drops it", {0, 0}, "SWordRight DocEnd", {{2, 2}, {2, 2}, 0}, ""},
  };
  for (const Case &c : cases) {
    Start(text, c.start);
    Apply(*area, c.ops);
    EXPECT_EQ(area->GetSelection(), c.selection) << c.name;
    // Direction 0 and an empty selection have to go together; this ties HasSelection() to the
    // range checked above.
    EXPECT_EQ(area->HasSelection(), c.selection.direction != 0) << c.name;
    EXPECT_EQ(area->GetSelectedText(), c.selected) << c.name;
  }
}

TEST_F(TextAreaMoves, TheAnchorOfAnEmptySelectionIsTheLimitedCursor) {
  // Down left the stored column past the short row's end; the selection
  // starts where the cursor shows, at that row's end.
  Start({Hard("0123456789", 10), Hard("ab", 2), Hard("0123456789", 10)}, {8, 0});
  // Down stores {8, 1}. SDown then fixes the anchor at the shown position but still moves from the
  // stored column, so the selection runs from column 2 of the short row to column 8 of the next.
  Apply(*area, "Down SDown");
  EXPECT_EQ(area->mAnchor, (TextPosition{2, 1}));
  EXPECT_EQ(area->GetSelection(), (TextRange{{2, 1}, {8, 2}, 2}));
  // Back up onto the short row: the cursor shows where the anchor is.
  Apply(*area, "SUp");
  // The stored cursor is {8, 1} again and the anchor {2, 1}. They count as the same place only
  // because the cursor is limited to the row's length before the two are compared.
  EXPECT_FALSE(area->HasSelection());
}

// A page is mVisibleRows rows. Here that field is set by hand to 3, as nothing is drawn in this
// test.
TEST_F(TextAreaMoves, PageMovesStepTheRowsOfTheLastDraw) {
  std::vector<Line> rows;
  for (int i = 0; i < 8; ++i)
    rows.push_back(Hard("row" + std::to_string(i), 4));
  Start(rows, {2, 1});
  Apply(*area, "PageDown");
  EXPECT_EQ(area->mCursor, (TextPosition{2, 1})) << "nothing before the first draw";
  // From row 1 the pages lead to rows 4 and 7. From the last row there is no further page, so the
  // cursor goes to that row's end, column 4, and the page moves up then keep this new column.
  area->mVisibleRows = 3;
  Apply(*area, "PageDown");
  EXPECT_EQ(area->mCursor, (TextPosition{2, 4}));
  Apply(*area, "PageDown");
  EXPECT_EQ(area->mCursor, (TextPosition{2, 7}));
  Apply(*area, "PageDown");
  EXPECT_EQ(area->mCursor, (TextPosition{4, 7})) << "the last row's end";
  Apply(*area, "PageUp PageUp");
  EXPECT_EQ(area->mCursor, (TextPosition{4, 1}));
  Apply(*area, "SPageUp");
  // Three rows up from row 1 would be above the text, so the cursor goes to {0, 0} while the
  // anchor stays at {4, 1}.
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {4, 1}, 1}));
  Apply(*area, "SPageDown");
  // The cursor goes from row 0 to row 3 and passes the anchor on row 1, which swaps the ends of
  // the range and turns the direction from 1 to 2.
  EXPECT_EQ(area->GetSelection(), (TextRange{{4, 1}, {0, 3}, 2}));
}

TEST_F(TextAreaMoves, SelectWordTakesTheWordOrTheSeparatorsAroundTheCursor) {
  struct Case {
    const char *name;
    std::string text;
    std::uint64_t column;
    TextRange selection;
  };
  // The two-byte letter is taken together with the spaces, so from column 2 the selection covers
  // 0..3 and stops where "ab" starts. Counted in bytes that end would be 4.
  const std::string row2 = kEAcute + "  ab";
  // In these rows a separator next to the cursor wins over a word on its other side: column 5 of
  // "vec3 color;" lies between the space and "c", and the space 4..5 is taken. A word is taken
  // when the cursor is inside it or, at the row's end, right behind it.
  const Case cases[] = {
      {"inside a word", "vec3 color;", 2, {{0, 0}, {4, 0}, 2}},
      {"after a space the space is taken, not the word", "vec3 color;", 5, {{4, 0}, {5, 0}, 2}},
      {"at the row's end", "vec3 color", 10, {{5, 0}, {10, 0}, 2}},
      {"between two spaces up to the neighbouring words", "foo   bar", 4, {{3, 0}, {6, 0}, 2}},
      {"next to a space the punctuation goes with it", "a = b", 2, {{1, 0}, {4, 0}, 2}},
      {"separators before a two-byte letter count code points", row2, 2, {{0, 0}, {3, 0}, 2}},
      {"a no-break space is a separator", "a" + kNoBreakSpace + "b", 1, {{1, 0}, {2, 0}, 2}},
      {"on an empty row nothing", "", 0, {{0, 0}, {0, 0}, 0}},
  };
  for (const Case &c : cases) {
    area->SetText(c.text);
    area->SetCursorPosition({c.column, 0}, false);
    Apply(*area, "SelectWord");
    EXPECT_EQ(area->GetSelection(), c.selection) << c.name;
    EXPECT_EQ(area->HasSelection(), c.selection.direction != 0) << c.name;
  }
  // A pending composition blocks it.
  area->SetText("vec3 color");
  // Set directly, as text that is still being composed would be. The last case of the table left
  // nothing selected, so a selection found below would have to come from this SelectWord.
  area->mComposition = "x";
  Apply(*area, "SelectWord");
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaMoves, SelectAllSelectsEverythingButNothingInAnEmptyText) {
  area->SetText("ab\ncd\n");
  Apply(*area, "SelectAll");
  // The end is {2, 1}, after "cd"; the final line feed is not part of the selected text.
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {2, 1}, 2}));
  EXPECT_EQ(area->GetSelectedText(), "ab\ncd");
  area->SetText("");
  Apply(*area, "SelectAll");
  // In an empty text the start and the end are the same position, so there is nothing to select.
  EXPECT_FALSE(area->HasSelection());
  area->SetText("ab");
  area->mComposition = "x";
  Apply(*area, "SelectAll");
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaMoves, MovesKeepTheCursorsXAndScrollItIntoView) {
  struct Case {
    const char *ops;
    bool keepX; // vertical moves leave the preferred x alone
  };
  const Case cases[] = {
      {"Left", false}, {"Right", false},    {"WordLeft", false}, {"WordRight", false},
      {"Home", false}, {"End", false},      {"DocStart", false}, {"DocEnd", false},
      {"Up", true},    {"Down", true},      {"SUp", true},       {"SDown", true},
  };
  for (const Case &c : cases) {
    Start({Hard("abc def", 7), Hard("ghi jkl", 7), Hard("mno", 3)}, {3, 1});
    // Both flags are cleared first, so that finding one set afterwards shows that the move itself
    // set it.
    area->mUpdatePreferredX = false;
    area->mScrollToCursor = false;
    Apply(*area, c.ops);
    // A horizontal move asks for the preferred x to be taken anew from the cursor. A vertical one
    // must not, or a run of Down over short rows would drift towards their ends.
    EXPECT_EQ(area->mUpdatePreferredX, !c.keepX) << c.ops;
    EXPECT_TRUE(area->mScrollToCursor) << c.ops;
    EXPECT_TRUE(area->mCursorDirty) << c.ops;
  }
}

TEST_F(TextAreaMoves, MovesFromARowThatAnEditRemovedStartOnTheLastRow) {
  // Between an edit and the next layout pass the cursor may name a row that
  // is gone; no row at all is repaired only by the pass.
  Start({Hard("ab", 2), Hard("cd", 2)}, {1, 5});
  Apply(*area, "Left");
  EXPECT_EQ(area->mCursor, (TextPosition{0, 1}));
  Start({Hard("ab", 2), Hard("cd", 2)}, {1, 5});
  Apply(*area, "WordLeft");
  EXPECT_EQ(area->mCursor, (TextPosition{0, 1}));
  Start({Hard("ab", 2), Hard("cd", 2)}, {1, 5});
  Apply(*area, "Up");
  EXPECT_EQ(area->mCursor, (TextPosition{1, 0}));
  // With no rows there is no last row to fall back on either. The operations must leave the area
  // alone, neither reading a row nor adding one.
  area->mLines.clear();
  area->mCursor = {0, 0};
  Apply(*area, "Left Right Up Down Home End DocStart DocEnd WordLeft WordRight SLeft SRight SUp "
               "SDown SHome SEnd SWordLeft SWordRight SelectWord SelectAll");
  EXPECT_TRUE(area->mLines.empty());
}

// --- the completion menu -----------------------------------------------------------------

TEST_F(TextAreaMoves, UpAndDownMoveTheVisibleMenusHighlightInstead) {
  // The cursor is on the middle row, so an Up or Down that reached the text as well as the menu
  // would show as a changed row.
  Start({Hard("ab", 2), Hard("cd", 2), Hard("ef", 2)}, {1, 1});
  v::GUIMenu *menu = area->mCompletionMenu;
  for (const char *word : {"texture", "textureSize", "textureLod"})
    menu->AddItem(word, "", "");
  menu->SetFlag(Flag::Visible, true);
  menu->SetHighlightedItem(0);
  struct Step {
    const char *op;
    std::int32_t highlighted;
  };
  // The highlight stops at both ends and does not wrap around: a third Down stays on item 2, a
  // third Up on item 0.
  const Step steps[] = {{"Down", 1}, {"Down", 2}, {"Down", 2}, {"Up", 1}, {"Up", 0}, {"Up", 0}};
  for (const Step &s : steps) {
    Apply(*area, s.op);
    EXPECT_EQ(menu->highlightedIndex, s.highlighted) << s.op;
    EXPECT_TRUE(menu->GetFlag(Flag::Visible)) << s.op;
    EXPECT_EQ(area->mCursor, (TextPosition{1, 1})) << s.op;
  }
  // Selecting and other moves hide it and move the cursor.
  Apply(*area, "SDown");
  EXPECT_FALSE(menu->GetFlag(Flag::Visible));
  EXPECT_EQ(area->mCursor, (TextPosition{1, 2}));
  for (const char *op : {"Left", "Right", "WordLeft", "Home", "End", "DocEnd", "PageUp",
                         "SLeft", "SRight", "SHome", "SelectWord", "SelectAll"}) {
    // Shown again for each operation, since the one before has just hidden it.
    menu->SetFlag(Flag::Visible, true);
    Apply(*area, op);
    EXPECT_FALSE(menu->GetFlag(Flag::Visible)) << op;
  }
}

// --- with a renderer: real word wrap and proportional widths ----------------------------------

// The area in a GUI root over a fake display; the GUI's renderer measures
// (on a fake device) and runs the layout passes.
class TextAreaMovesMeasured : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    mono = v::Graphics2DResources::GetInstance().LoadFontFromFile(kMonoFont);
    sans = v::Graphics2DResources::GetInstance().LoadFontFromFile(kSansFont);
    // Fatal checks here keep the test body from running without its fonts, as when the DejaVu
    // files are not installed. TearDown still runs and copes with a display that was never made.
    ASSERT_GT(mono, 0);
    ASSERT_GT(sans, 0);
    display = std::make_unique<qvtest::FakeDisplay>(800, 600);
    gui = display->GetGUI();
    ASSERT_NE(gui->GetGraphics(), nullptr);
    area = new GUITextArea;
    gui->AddView(area);
    // The test drops its own reference once the area is in the view tree. From here the raw
    // pointer is borrowed and may be used only while the display, and with it the GUI, exists.
    area->Release();
  }
  void TearDown() override {
    // The display goes first, in reverse order of SetUp, while what the base fixture provides is
    // still there. The gui and area pointers must not be used after this.
    display.reset();
    g2dtest::Graphics2DTest::TearDown();
  }
  v::Graphics2D &G() { return *gui->GetGraphics(); }
  // Measures with the same renderer and font size as the area, so the expected x values can be
  // compared with the area's own. The font passed has to be the one given to UseFont().
  float Width(const std::string &text, std::int32_t font) {
    return G().MeasureText(area->mFontSize, text, font);
  }
  // A viewport `width` wide (padding 4 each side).
  void UseFont(std::int32_t font, float width) {
    area->SetFont(font);
    // The frame is 8 wider than the text needs, for the padding of 4 on either side, so a width
    // given in characters is the width at which rows wrap.
    area->SetFrame({0, 0, width + 8.0f, 400.0f});
    area->LayoutIfNeeded();
  }
  // Runs a layout pass at once. Tests call it after changing the text, the cursor or the wrapping,
  // before they read what the pass works out, such as the rows and the cursor's pixel position.
  void Pass() { area->UpdateLayout(G()); }

  std::int32_t mono = -1;
  std::int32_t sans = -1;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  GUITextArea *area = nullptr;
};

TEST_F(TextAreaMovesMeasured, DownDownOverAShortRowKeepsTheColumnWithAFixedWidthFont) {
  UseFont(mono, 300.0f);
  area->SetText("0123456789\nab\n0123456789");
  area->SetCursorPosition({8, 0}, false);
  Pass();
  // Here the flag comes from the loaded font and the pass; the other fixture sets it by hand.
  ASSERT_TRUE(area->mFontFixedWidth);
  Apply(*area, "Down");
  Pass();
  // The column past the row's end has to survive a layout pass too, or the next Down would start
  // from column 2.
  EXPECT_EQ(area->mCursor, (TextPosition{8, 1}));
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{2, 1}));
  EXPECT_FLOAT_EQ(area->mCursorPixel.x, Width("ab", mono)) << "drawn at the row's end";
  Apply(*area, "Down");
  Pass();
  EXPECT_EQ(area->mCursor, (TextPosition{8, 2}));
  EXPECT_FLOAT_EQ(area->mCursorPixel.x, Width("01234567", mono));
}

TEST_F(TextAreaMovesMeasured, AProportionalFontAimsAtTheNearestBoundaryToThePreferredX) {
  UseFont(sans, 400.0f);
  const std::string narrow = "iiiiiiiiiiii";
  const std::string wide = "WWWWWW";
  area->SetText(narrow + "\n" + wide + "\ni");
  area->SetCursorPosition({7, 0}, false);
  // Makes the next pass store the x of column 7 as the preferred one, which the first Down then
  // aims at.
  area->mUpdatePreferredX = true;
  Pass();
  ASSERT_FALSE(area->mFontFixedWidth);
  const float x = Width(narrow.substr(0, 7), sans);
  ASSERT_FLOAT_EQ(area->mPreferredX, x);
  // The boundary of the wide row nearest to an x; between two equally near
  // ones the left one.
  const auto nearestTo = [&](float aim) {
    std::uint64_t best = 0;
    // Runs up to the row's size because the position after the last letter is a boundary too. The
    // strict comparison keeps the left one of two equally near boundaries.
    for (std::uint64_t k = 1; k <= wide.size(); ++k)
      if (std::abs(Width(wide.substr(0, k), sans) - aim) <
          std::abs(Width(wide.substr(0, best), sans) - aim))
        best = k;
    return best;
  };
  const std::uint64_t nearest = nearestTo(x);
  Apply(*area, "Down");
  Pass();
  EXPECT_EQ(area->mCursor, (TextPosition{nearest, 1}));
  EXPECT_FLOAT_EQ(area->mPreferredX, x) << "a vertical move keeps the x";
  // Past the short row's text width the column does not change.
  Apply(*area, "Down");
  Pass();
  // The last row is a single "i", so the column is stored unchanged and only the reported position
  // is limited to 1.
  EXPECT_EQ(area->mCursor, (TextPosition{nearest, 2}));
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{1, 2}));
  Apply(*area, "Up Up");
  Pass();
  // Works only because the moves aim at the stored x. Going by the x of the boundary reached on
  // the wide row could end beside column 7.
  EXPECT_EQ(area->mCursor, (TextPosition{7, 0})) << "back to the same boundary";
  // After Right the aim is the new x, also before a pass has stored it.
  Apply(*area, "Right Right Right Down");
  const float x2 = Width(narrow.substr(0, 10), sans);
  // No pass has run since the three Rights, so Down itself had to measure the x of column 10
  // before moving.
  EXPECT_FLOAT_EQ(area->mPreferredX, x2);
  EXPECT_EQ(area->mCursor, (TextPosition{nearestTo(x2), 1}));
  // Up returns to column 10, and two Rights reach column 12, the end of the narrow row. The last
  // Down therefore aims at that row's full width.
  Apply(*area, "Up Right Right Down");
  const float x3 = Width(narrow, sans);
  EXPECT_EQ(area->mCursor, (TextPosition{nearestTo(x3), 1}));
  // Guards the check above: if both aims led to the same boundary, it would also pass with an x
  // that had never been renewed.
  EXPECT_NE(nearestTo(x3), nearest) << "the aim moved with the cursor";
}

TEST_F(TextAreaMovesMeasured, MovesFollowTheRowsThatWordWrapMade) {
  // Ten and a half columns: "aaaa bbbb " fits, "cccc" goes to the next row.
  UseFont(mono, 10.5f * Width("a", mono));
  // The first line wraps into rows of 10 and 4 characters, so the second line is row 2. The
  // offsets used below are 0 to 14 for the first line and, after the line feed, 15 to 19 for the
  // second.
  area->SetText("aaaa bbbb cccc\n" + kEAcute + kEAcute + " x");
  Pass();
  // Fatal, because the next checks index the rows and the table is meaningless with other breaks.
  ASSERT_EQ(area->mLines.size(), 3u);
  ASSERT_TRUE(area->mLines[0].soft);
  ASSERT_EQ(area->mLines[0].text, "aaaa bbbb ");
  struct Case {
    const char *name;
    TextPosition start;
    const char *ops;
    TextPosition cursor;
    // Counts code points from the start of the text, with the line feed as one. {10, 0} and {0, 1}
    // are both offset 10, as the soft break has no character of its own; {4, 2} is 15 + 4 = 19,
    // though 21 bytes come before it.
    std::uint64_t offset;
  };
  const Case cases[] = {
      {"Right from the soft row end passes no character", {10, 0}, "Right", {0, 1}, 10},
      {"Right then steps into the next row", {10, 0}, "Right Right", {1, 1}, 11},
      {"Left at the continuation row's start", {0, 1}, "Left", {10, 0}, 10},
      {"End goes to the logical line's end", {2, 0}, "End", {4, 1}, 14},
      {"End0 goes to the row's end", {2, 0}, "End0", {10, 0}, 10},
      {"Home from the continuation row", {3, 1}, "Home", {0, 0}, 0},
      {"Right from the line's end onto the next line", {4, 1}, "Right", {0, 2}, 15},
      {"word right into the two-byte row", {4, 1}, "WordRight WordRight", {4, 2}, 19},
      {"word left over the two-byte letters", {4, 2}, "WordLeft WordLeft", {4, 1}, 14},
      {"down into the wrapped row", {3, 0}, "Down Down", {3, 2}, 18},
  };
  for (const Case &c : cases) {
    area->SetCursorPosition(c.start, false);
    area->ClearSelection();
    Apply(*area, c.ops);
    EXPECT_EQ(area->mCursor, c.cursor) << c.name;
    EXPECT_EQ(area->GetCursorOffset(), c.offset) << c.name;
  }
  // A selection over the soft break reads without a line feed and survives
  // unwrapping by its offsets.
  area->SetCursorPosition({7, 0}, false);
  area->ClearSelection();
  // From column 7 the cursor passes the four letters of row 1 and shows at the end of row 2, {4,
  // 2}. The selected text joins "bb " and "cccc" directly and has a line feed only at the hard row
  // end.
  Apply(*area, "SDown SDown");
  EXPECT_EQ(area->GetSelectedText(), "bb cccc\n" + kEAcute + kEAcute + " x");
  area->SetWordWrap(false);
  Pass();
  // The pass without wrapping leaves two rows. The start at offset 7 is still {7, 0}, while the
  // end at offset 19 moves from {4, 2} to {4, 1}.
  EXPECT_EQ(area->GetSelection(), (TextRange{{7, 0}, {4, 1}, 2}));
}

} // namespace
