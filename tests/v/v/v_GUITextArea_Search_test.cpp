// The text area's search: what a new search finds (case rule, overlapping
// matches, rows, code-point offsets), which result is current, stepping with
// wrap-around, and what is selected.

#include "qvtest_Growth.h"
#include "qvtest_LogCapture.h"

#include "v/v_GUITextArea.h"
#include "v/v_Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::TextPosition;
using v::TextRange;
using Line = GUITextArea::Line;
using Offsets = std::vector<std::uint64_t>;

// A view is given up through Release rather than delete, so the unique_ptr needs this deleter; the
// default one would destroy the object behind its own release mechanism.
struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// The tests run on the area alone, with no GUI, renderer or layout pass. Rows therefore stay
// exactly as SetText splits them or as a test writes them into mLines, and offsets can be worked
// out by hand.
class TextAreaSearch : public ::testing::Test {
protected:
  std::unique_ptr<GUITextArea, ViewDeleter> area{new GUITextArea};
};

// --- what a new search finds ------------------------------------------------------------

TEST_F(TextAreaSearch, FindsEveryMatchInsideOneRowUnderTheCaseRule) {
  const std::string e = "\xC3\xA9";   // e acute
  const std::string ae = "\xC3\x84";  // A umlaut
  const std::string aes = "\xC3\xA4"; // a umlaut
  struct Case {
    const char *name;
    std::vector<Line> rows;
    std::string find;
    bool matchCase;
    Offsets results;
  };
  const std::vector<Line> twoRows{{"xab", false, 3}, {"cx", false, 2}};
  // Same two rows as above, but the first ends softly, so the logical text is "xabcx". "abc" is
  // still not found, because a match must lie inside one row. The end also moves "cx": 3 letters
  // plus a line break give offset 4 above, 3 letters alone give 3 here.
  const std::vector<Line> wrapped{{"xab", true, 3}, {"cx", false, 2}};
  // Results are code-point offsets into the whole text. In the last case "ab" and its break take 0
  // to 2 and the empty row's break takes 3, so "abab" starts at 4 and matches at 4 and 6.
  const Case cases[] = {
      {"letter case ignored", {{"xABCx ABC", false, 9}}, "abc", false, {1, 6}},
      {"a capital search text is lower-cased", {{"xABCx abc", false, 9}}, "ABC", false, {1, 6}},
      {"match case: no lower-case match", {{"xABCx ABC", false, 9}}, "abc", true, {}},
      {"match case: exact bytes", {{"xABCx abc", false, 9}}, "ABC", true, {1}},
      {"overlapping matches", {{"aaa", false, 3}}, "aa", false, {0, 1}},
      {"not across a line break", twoRows, "abc", false, {}},
      {"not across a soft wrap", wrapped, "abc", false, {}},
      {"a line break counts one", twoRows, "cx", false, {4}},
      {"a soft wrap counts nothing", wrapped, "cx", false, {3}},
      {"code points, not bytes", {{e + " = x", false, 5}}, "x", false, {4}},
      {"matches after several code points of several bytes",
       {{e + "x" + e + "x", false, 4}}, "x", false, {1, 3}},
      {"only ASCII letters fold", {{ae + "B", false, 2}}, aes + "b", false, {}},
      {"a non-ASCII letter matches itself", {{ae + "B", false, 2}}, ae + "b", false, {0}},
      {"rows after the first", {{"ab", false, 2}, {"", false, 0}, {"abab", false, 4}}, "ab",
       false, {0, 4, 6}},
  };
  for (const Case &c : cases) {
    area->mLines = c.rows;
    // Search with the text already stored only steps through its results. Several cases in a row
    // look for "abc", "x" or "cx", so the stored text must be emptied for each case to get a
    // search of its own.
    area->mSearchText.clear();
    area->mSearchResults.clear();
    area->mSearchMatchCase = c.matchCase;
    area->mSearchAnchor = 0;
    area->Search(c.find);
    EXPECT_EQ(area->mSearchResults, c.results) << c.name;
  }
}

TEST_F(TextAreaSearch, SelectsExactlyTheMatchWithTheCursorAfterIt) {
  area->SetText("\xC3\xA9 = x;\n");
  // Lowered first, so that the true value checked at the end can only come from Search.
  area->mScrollToCursor = false;
  area->Search("x");
  EXPECT_EQ(area->GetSelectedText(), "x");
  // The e acute is two bytes but one column, which puts "x" at column 4 instead of 5. The final 2
  // is the direction: the cursor sits at the end of the range.
  EXPECT_EQ(area->GetSelection(), (TextRange{{4, 0}, {5, 0}, 2}));
  EXPECT_TRUE(area->mScrollToCursor);
}

TEST_F(TextAreaSearch, WithoutResultsClearsTheSelectionAndReturnsTheCursorToTheAnchor) {
  area->SetText("xABCx ABC");
  area->mSearchMatchCase = true;
  // This leaves the cursor at 3 while the search anchor is 2, so the offset 2 read afterwards
  // shows that the failed search moved the cursor back to the anchor and did not just leave it
  // where it was.
  area->SetSelection(0, 3);
  area->mSearchAnchor = 2;
  area->Search("abc");
  EXPECT_TRUE(area->mSearchResults.empty());
  EXPECT_FALSE(area->HasSelection());
  EXPECT_EQ(area->GetCursorOffset(), 2u);
}

TEST_F(TextAreaSearch, LogsTheStartAndTheNumberOfResults) {
  auto &logger = v::GetFrameworkLogger();
  const int level = logger.getLevel();
  logger.setLevel(Poco::Message::PRIO_DEBUG);
  qvtest::LogCapture::Get().Clear();
  area->SetText("Abc abc");
  area->Search("ABC");
  // The logger is shared by the whole process, so its level goes back before the checks. The log
  // shows 'abc' for "ABC" because the text is lower-cased before it is stored and logged.
  logger.setLevel(level);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Starting search for 'abc'"));
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Found 2 results"));
}

TEST_F(TextAreaSearch, ClampsTheCursorColumnBeforeSearching) {
  area->SetText("abc\nab");
  // Column 9 lies past the two letters of row 1. The search has to bring it back into the row and
  // ask for a new preferred x, which is why that flag is lowered on the next line.
  area->mCursor = {9, 1};
  area->mUpdatePreferredX = false;
  area->mSearchMatchCase = false;
  area->mSearchAnchor = 100; // after every result: the first is current
  area->Search("b");
  EXPECT_TRUE(area->mUpdatePreferredX);
  EXPECT_EQ(area->mSearchIndex, 0u);
  EXPECT_EQ(area->GetSelection(), (TextRange{{1, 0}, {2, 0}, 2}));
}

TEST_F(TextAreaSearch, DoesNothingForAnEmptyTextOrDuringAComposition) {
  area->SetText("abc abc");
  area->Search("");
  EXPECT_TRUE(area->mSearchText.empty());
  // A non-empty mComposition stands for input that is still being composed. Search then returns
  // before it stores the text, so the request leaves no half-adopted state behind.
  area->mComposition = "k";
  area->Search("abc");
  EXPECT_TRUE(area->mSearchText.empty());
  EXPECT_TRUE(area->mSearchResults.empty());
}

// --- the search text ------------------------------------------------------------------------

TEST_F(TextAreaSearch, SetSearchTextComparesUnderTheCaseRuleAndDropsResultsOnChange) {
  struct Case {
    bool matchCase;
    std::string current;
    std::string text;
    bool adopted;
    std::string stored;
  };
  const Case cases[] = {
      {false, "abc", "ABC", false, "abc"}, {false, "abc", "abd", true, "abd"},
      {false, "", "Foo", true, "foo"},     {true, "abc", "ABC", true, "ABC"},
      {true, "ABC", "ABC", false, "ABC"},  {false, "abc", "", true, ""},
  };
  for (const Case &c : cases) {
    area->mSearchMatchCase = c.matchCase;
    area->mSearchText = c.current;
    // A planted result: it must survive when the text is unchanged and vanish when a new text is
    // adopted, since offsets found for another text mean nothing.
    area->mSearchResults = {3};
    EXPECT_EQ(area->SetSearchText(c.text), c.adopted) << c.current << " / " << c.text;
    EXPECT_EQ(area->mSearchText, c.stored) << c.current << " / " << c.text;
    EXPECT_EQ(area->mSearchResults.empty(), c.adopted) << c.current << " / " << c.text;
  }
}

// --- the current result and stepping ---------------------------------------------------------

// One row with an "x" at 5, 20 and 40 among dots.
std::string ThreeMatches() {
  std::string row(50, '.');
  row[5] = row[20] = row[40] = 'x';
  return row;
}

TEST_F(TextAreaSearch, TheCurrentResultIsTheFirstAtOrAfterTheAnchor) {
  struct Case {
    std::uint64_t anchor;
    std::uint64_t current;
  };
  // The anchor itself counts: 5 gives the match at 5, while 6 moves on to 20. Past the last match,
  // at 41 or 200, the choice wraps to the first one at 5.
  const Case cases[] = {{0, 5}, {5, 5}, {6, 20}, {21, 40}, {40, 40}, {41, 5}, {200, 5}};
  area->SetText(ThreeMatches());
  for (const Case &c : cases) {
    area->mSearchText.clear();
    area->mSearchAnchor = c.anchor;
    area->Search("x");
    ASSERT_EQ(area->mSearchResults, (Offsets{5, 20, 40}));
    EXPECT_EQ(area->mSearchResults[area->mSearchIndex], c.current) << "anchor " << c.anchor;
    EXPECT_EQ(area->GetCursorOffset(), c.current + 1) << "anchor " << c.anchor;
  }
}

TEST_F(TextAreaSearch, SteppingWrapsBothWays) {
  area->SetText(ThreeMatches());
  area->mSearchAnchor = 21;
  area->Search("x");
  const std::uint64_t expected[] = {40, 5, 20, 40};
  // FindNext from 40 wraps to 5, then on; FindPrevious walks back.
  area->FindNext();
  EXPECT_EQ(area->GetSelection().start.column, 5u);
  area->FindPrevious();
  EXPECT_EQ(area->GetSelection().start.column, 40u);
  // The position is checked before each step: 40, 5, 20, 40. The fourth FindNext then wraps once
  // more, so the loop leaves the selection on 5.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(area->GetSelection().start.column, expected[i]) << "step " << i;
    area->FindNext();
  }
  // Now at 5 again: back past the first to the last, then on backwards.
  area->FindPrevious();
  EXPECT_EQ(area->GetSelection().start.column, 40u);
  area->FindPrevious();
  EXPECT_EQ(area->GetSelection().start.column, 20u);
}

TEST_F(TextAreaSearch, SearchingTheSameTextAgainStepsInsteadOfSearching) {
  area->SetText(ThreeMatches());
  area->mSearchAnchor = 0;
  area->Search("x");
  area->mSearchAnchor = 30; // a new search would start at 40
  area->Search("X");        // the same text under the case rule
  EXPECT_EQ(area->GetSelection().start.column, 20u);
}

TEST_F(TextAreaSearch, StepsWithoutResultsSearchFromTheCursor) {
  area->SetText(ThreeMatches());
  for (const bool forward : {true, false}) {
    // The text is planted without any results, the state an edit leaves behind. Either step then
    // has to search, with the cursor at 12 as the new anchor, and takes the first match from
    // there, 20. A backward step that had to search does not move on to 5.
    area->mSearchText = "x";
    area->mSearchResults.clear();
    area->ClearSelection();
    area->SetCursorOffset(12, false);
    if (forward)
      area->FindNext();
    else
      area->FindPrevious();
    EXPECT_EQ(area->mSearchAnchor, 12u);
    EXPECT_EQ(area->mSearchResults, (Offsets{5, 20, 40}));
    EXPECT_EQ(area->GetSelection().start.column, 20u) << (forward ? "next" : "previous");
  }
}

TEST_F(TextAreaSearch, StepsDoNothingWithoutASearchText) {
  area->SetText("abc");
  area->SetCursorOffset(2, false);
  area->FindNext();
  area->FindPrevious();
  EXPECT_TRUE(area->mSearchResults.empty());
  EXPECT_EQ(area->GetCursorOffset(), 2u);
  // The anchor is still 0 although the cursor is at 2, so a step without a search text ends before
  // it takes the cursor as its anchor.
  EXPECT_EQ(area->mSearchAnchor, 0u);
}

TEST_F(TextAreaSearch, SetTextDropsTheResults) {
  area->SetText("abc abc");
  area->Search("abc");
  ASSERT_EQ(area->mSearchResults.size(), 2u);
  // Setting an equal text still drops the results, but the search text stays. That is why the
  // FindNext below can search again; it selects the match at 0 instead of stepping on to 4.
  area->SetText("abc abc");
  EXPECT_TRUE(area->mSearchResults.empty());
  area->FindNext(); // searches again from the cursor at 0
  EXPECT_EQ(area->mSearchResults, (Offsets{0, 4}));
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {3, 0}, 2}));
}

// --- replace ------------------------------------------------------------------------------------

class TextAreaReplace : public TextAreaSearch {
protected:
  // Removing the last character needs no check for an empty string, because GetText gives at least
  // "\n" even for an empty area.
  std::string Text() const {
    std::string text = area->GetText();
    text.pop_back(); // the final line feed every text ends with
    return text;
  }
};

// ReplaceAll works from the stored results and ignores its first argument. Overlapping results are
// taken from the left: "aaaa" has "aa" at 0, 1 and 2; 0 is replaced, 1 overlaps it and is passed
// over, 2 is replaced, giving "bb". Afterwards the results are gone and the cursor stands behind
// the leftmost replacement.
TEST_F(TextAreaReplace, ReplaceAllReplacesEachResultOfTheLastSearchOnce) {
  struct Case {
    const char *name;
    std::string text;
    std::string find;
    std::string replacement;
    std::string result;
    std::uint64_t cursor; // after the leftmost replacement
  };
  const Case cases[] = {
      {"growing replacement", "a a a", "a", "aa", "aa aa aa", 2},
      {"overlapping results: the leftmost of each run", "aaa", "aa", "b", "ba", 1},
      {"four in a row", "aaaa", "aa", "b", "bb", 1},
      {"empty replacement deletes", "xaxbx", "x", "", "ab", 0},
      {"over rows", "ab\nxab\n\xC3\xA9 ab", "ab", "[ab]", "[ab]\nx[ab]\n\xC3\xA9 [ab]", 4},
      {"the case rule of the search", "Ab ab", "AB", "c", "c c", 1},
  };
  for (const Case &c : cases) {
    area->SetText(c.text);
    // Two cases in a row look for "aa"; with the text still stored, the second would be a step and
    // not a new search.
    area->mSearchText.clear();
    area->Search(c.find);
    area->ReplaceAll("not looked at", c.replacement);
    EXPECT_EQ(Text(), c.result) << c.name;
    EXPECT_TRUE(area->mSearchResults.empty()) << c.name;
    EXPECT_EQ(area->GetCursorOffset(), c.cursor) << c.name;
  }
}

TEST_F(TextAreaReplace, ReplaceAllNeedsResultsAndIsOneEditPerReplacement) {
  area->SetText("a a a");
  area->Search("a");
  // The search left the first "a" selected, so this types over it. The results now describe a text
  // that no longer exists, and ReplaceAll without results must leave everything alone.
  area->InsertText("b"); // an edit drops the results
  const std::string edited = Text();
  area->ReplaceAll("a", "x");
  EXPECT_EQ(Text(), edited);

  area->SetText("a a a");
  area->Search("a");
  area->ReplaceAll("a", "xy");
  ASSERT_EQ(Text(), "xy xy xy");
  // Typing over a selection is two undo steps: each replacement is undone
  // by two, the leftmost first.
  area->Undo();
  // The leftmost replacement is the last one on the undo stack, so two undos restore just that
  // one: "a xy xy". The four undos below take back the other two.
  area->Undo();
  EXPECT_EQ(Text(), "a xy xy");
  for (int i = 0; i < 4; ++i)
    area->Undo();
  EXPECT_EQ(Text(), "a a a");
}

// Replace acts on the current result, then searches again from the end of the inserted text. The
// "one" at 8 becomes "1", so the anchor is 9 and the next match is at 14. After that one is
// replaced nothing follows, and the search wraps to the match at 0.
TEST_F(TextAreaReplace, ReplaceReplacesTheCurrentResultAndSelectsTheNextMatch) {
  area->SetText("one two one two one");
  area->mSearchAnchor = 5;
  area->Search("one"); // current: 8
  area->Replace("one", "1");
  EXPECT_EQ(Text(), "one two 1 two one");
  EXPECT_EQ(area->mSearchAnchor, 9u);
  EXPECT_EQ(area->GetSelection(), (TextRange{{14, 0}, {17, 0}, 2}));
  // No match after the replacement: the first one of the text.
  area->Replace("one", "1");
  EXPECT_EQ(Text(), "one two 1 two 1");
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {3, 0}, 2}));
  // An empty replacement deletes the match and selects the next.
  area->Replace("one", "");
  EXPECT_EQ(Text(), " two 1 two 1");
  // That was the last "one" in the text, so the search after the replacement finds nothing and
  // leaves neither results nor a selection.
  EXPECT_TRUE(area->mSearchResults.empty());
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaReplace, ReplaceWithANewFindTextSearchesFromTheCursorFirst) {
  area->SetText("ab cd ab cd");
  area->Search("ab");
  area->ClearSelection();
  // The matches of "cd" are at 3 and 9. From cursor 4 the one at 9 is replaced; a search from the
  // start would have taken 3.
  area->SetCursorOffset(4, false);
  area->Replace("CD", "x"); // adopted, searched from the cursor at 4: the match at 9
  EXPECT_EQ(area->mSearchText, "cd");
  EXPECT_EQ(Text(), "ab cd ab x");
  // After an edit (no results) Replace searches first, from the cursor.
  area->ClearSelection();
  area->SetCursorOffset(0, false);
  area->InsertText("-");
  area->Replace("cd", "y");
  EXPECT_EQ(Text(), "-ab y ab x");
}

TEST_F(TextAreaReplace, NothingIsReplacedDuringACompositionOrWithoutAMatch) {
  area->SetText("abc abc");
  area->Search("abc");
  area->mComposition = "k";
  area->Replace("abc", "x");
  area->ReplaceAll("abc", "x");
  area->mComposition.clear();
  EXPECT_EQ(Text(), "abc abc");
  // "zzz" is adopted but matches nothing, so there is no current result to replace. The empty text
  // after it is adopted as well, which is why the stored search text ends up empty.
  area->Replace("zzz", "x");
  area->Replace("", "x");
  EXPECT_EQ(Text(), "abc abc");
  EXPECT_TRUE(area->mSearchText.empty());
}

// Replace All builds the new rows in one pass; undoing its steps gives the
// text back exactly and redoing them gives the replaced text again.
TEST_F(TextAreaReplace, ReplaceAllUndoesAndRedoesExactly) {
  struct Case {
    const char *name;
    std::vector<Line> rows;
    std::string find;
    std::string replacement;
    std::string result;
    std::uint64_t cursor;
  };
  const Case cases[] = {
      {"tabs expand from each match's column", {{"a", false, 1}, {"xa", false, 2}}, "a", "\tb",
       "    b\nx   b", 5},
      {"line breaks split rows, the last piece keeps the soft end",
       {{"ab", true, 2}, {"ca", false, 2}}, "a", "Z\nZ", "Z\nZbcZ\nZ", 3},
      {"a match at the start of a continuation row", {{"xx", true, 2}, {"ab", false, 2}}, "a",
       "Q", "xxQb", 3},
      {"multi-byte text before and in the match", {{"\xC3\xA9\xC3\xA9x\xC3\xA9", false, 4}},
       "x\xC3\xA9", "-", "\xC3\xA9\xC3\xA9-", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    area->mLines = c.rows;
    // Assigning mLines bypasses the undo stack. Steps of the previous case would refer to rows
    // that are gone, and they would also be counted in the number of steps below.
    area->mUndoStack.Clear();
    area->mSearchText.clear();
    const std::string before = area->GetText();
    area->Search(c.find);
    area->ReplaceAll(c.find, c.replacement);
    EXPECT_EQ(Text(), c.result);
    EXPECT_EQ(area->GetCursorOffset(), c.cursor);
    EXPECT_FALSE(area->HasSelection());
    const std::string after = area->GetText();
    // The stack's index points at the last applied step, so index + 1 is how many can be undone.
    // The same number of redos must lead back to the replaced text.
    const std::int64_t steps = area->mUndoStack.index + 1;
    for (std::int64_t k = 0; k < steps; ++k)
      area->Undo();
    EXPECT_EQ(area->GetText(), before);
    for (std::int64_t k = 0; k < steps; ++k)
      area->Redo();
    EXPECT_EQ(area->GetText(), after);
  }
}

TEST_F(TextAreaReplace, ReplaceAllLeavesResultsThatDoNotLieInTheTextWithADebugLine) {
  v::Log::SetDebugLogging(true);
  qvtest::LogCapture::Get().Clear();
  area->SetText("abc\nb");
  area->Search("b");
  // In "abc\nb" the letter b is at 1 and 4, and those two are replaced. A one-letter match at 3
  // would have to cover the line break and 100 is outside the text, which makes the two results
  // reported in the log.
  area->mSearchResults = {1, 3, 4, 100}; // 3 is the line break, 100 past the end
  area->ReplaceAll("b", "X");
  EXPECT_EQ(Text(), "aXc\nX");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "ReplaceAll: 2 results do not lie within the text and stay"));
  v::Log::SetDebugLogging(false);
}

// Each replacement costs the length of what it changes, not a walk over the
// rows: Replace All over many rows grows linearly with them.
TEST_F(TextAreaReplace, ReplaceAllGrowsLinearlyWithTheMatchesAndRows) {
  // The whole text has 4000 lines, and each of the eight pieces has 500, so both sides hold the
  // same number of matches. Linear work gives a ratio near 1.
  constexpr int kLines = 4000;
  constexpr int kPieces = 8;
  std::string text;
  for (int i = 0; i < kLines / kPieces; ++i)
    text += "float a = b + 1.0;\n";
  std::string whole;
  for (int i = 0; i < kPieces; ++i)
    whole += text;
  std::vector<std::unique_ptr<GUITextArea, ViewDeleter>> pieces;
  for (int i = 0; i < kPieces; ++i)
    pieces.emplace_back(new GUITextArea);
  const double ratio = qvtest::GrowthRatio(
      [&] {
        area->SetText(whole);
        // Searching belongs to the preparation, as ReplaceAll uses up the results and needs fresh
        // ones for another run.
        area->Search("a");
      },
      [&] { area->ReplaceAll("a", "bb"); },
      [&] {
        for (auto &piece : pieces) {
          piece->SetText(text);
          piece->Search("a");
        }
      },
      [&] {
        for (auto &piece : pieces)
          piece->ReplaceAll("a", "bb");
      });
  // Work in matches times rows would make the whole text about 8 times
  // dearer than its eight pieces.
  EXPECT_LT(ratio, 3.0);
  EXPECT_EQ(area->GetText().find('a'), std::string::npos);
  // Each line has two matches, the "a" in "float" and the name "a", so 4000 lines make 8000
  // replacements and 16000 undo steps.
  EXPECT_EQ(area->mUndoStack.actions.size(), 4u * kLines); // two steps a replacement
}

} // namespace
