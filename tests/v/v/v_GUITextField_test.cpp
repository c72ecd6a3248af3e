// The single-line text field: focus and commits, the silent SetText, the
// responder operations over one line (edits, moves, selections, undo), the
// key table, composition, and the drawing steps that place the text and the
// cursor (measured with DejaVu Sans Mono on the 2D renderer over a fake
// device). The factory kinds of both text views close the file.

#include "v_Graphics2DTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::GUITextField;
using v::TextPosition;
using v::TextRange;
namespace Flag = v::GUIViewFlag;

// Modifier bits, joined with | where a row of the key table holds several: kShift | kCtrl is 3,
// kShift | kSuper is 9.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kSuper = 8;

// The default action 2 makes the field act on the key. The release row below passes action 0, on
// which the field does nothing.
v::Display::KeyEventData Key(int key, int modifiers = 0, int action = 2) {
  v::Display::KeyEventData k;
  k.key = key;
  k.action = action;
  k.modifiers = modifiers;
  return k;
}

// Lets unique_ptr own a view: the pointer gives up its reference through Release instead of
// deleting the object.
struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// Counts the field's three events and remembers their order.
struct EventLog {
  // Each handler appends one letter, so the string records the order as well as the number of
  // events: "GEL" is focus gained, one commit, focus lost.
  bool OnEnded(void *, v::VoidEventArg &) {
    order += "E";
    return false;
  }
  bool OnGained(void *, v::VoidEventArg &) {
    order += "G";
    return false;
  }
  bool OnLost(void *, v::VoidEventArg &) {
    order += "L";
    return false;
  }
  std::string order;
};

class TextField : public ::testing::Test {
protected:
  void SetUp() override {
    using Handler = v::EventHandler<EventLog, v::VoidEventArg>;
    // The handlers are bound to this fixture's log, so events fired by the calls of a test end up
    // in events.order.
    field->mEditEndedEvent.AddHandler(Handler(&events, &EventLog::OnEnded));
    field->mFocusGainedEvent.AddHandler(Handler(&events, &EventLog::OnGained));
    field->mFocusLostEvent.AddHandler(Handler(&events, &EventLog::OnLost));
  }
  // The text with the cursor as "|" and a selection in brackets; columns
  // count code points.
  std::string Shown() const {
    // Direction 0 means no selection, 1 a selection with the cursor at its start and 2 one with
    // the cursor at its end. Columns 1 to 3 of "abcd" with direction 2 are shown as "a[bc|]d".
    const TextRange r = field->GetSelection();
    const std::uint64_t length = v::Utf8Length(field->mText);
    std::string out;
    // Runs one step past the last character, because a cursor or closing bracket at the end of the
    // text has column i == length and no character after it.
    for (std::uint64_t i = 0; i <= length; ++i) {
      if (r.direction != 0 && i == r.start.column)
        out += r.direction == 1 ? "[|" : "[";
      if (r.direction == 0 && i == r.start.column)
        out += "|";
      if (r.direction != 0 && i == r.end.column)
        out += r.direction == 2 ? "|]" : "]";
      if (i < length)
        out += v::Utf8Substring(field->mText, i, 1);
    }
    return out;
  }
  // The cursor at a column without a selection (SetText of the same text
  // keeps both as they were).
  void Place(std::uint64_t column) {
    // The selection is dropped before the cursor moves, so a selection left by an earlier step
    // cannot show up in the result of the next one.
    field->ClearSelection();
    field->SetCursorOffset(column, false);
  }
  std::unique_ptr<GUITextField, ViewDeleter> field{new GUITextField};
  EventLog events;
};

// --- construction, SetText, focus and commits ------------------------------------------------

TEST_F(TextField, IsBuiltAsASunkenFocusableEntryWithThemeColours) {
  v::GUITheme &theme = v::GUITheme::Instance();
  EXPECT_TRUE(field->mEditable);
  EXPECT_FALSE(field->AcceptsTab());
  EXPECT_EQ(field->backgroundColor, theme.GetColor("textField.background"));
  EXPECT_EQ(field->mOutlineColor, theme.GetColor("textField.outline"));
  EXPECT_EQ(field->mTextColor, theme.GetColor("textField.text"));
  EXPECT_EQ(field->mCursorColor, theme.GetColor("textField.cursor"));
  EXPECT_EQ(field->mSelectionColor, theme.GetColor("textField.selection"));
  for (int flag : {Flag::DrawShade, Flag::ShadeInverted, Flag::AcceptsPointer, Flag::TracksHover,
                   Flag::Focusable, Flag::AcceptsKeys})
    EXPECT_TRUE(field->GetFlag(flag)) << flag;
  // The box inside the padding 2, 2, 4, 4 of the 100 x 20 frame.
  EXPECT_EQ(field->mTextRect, glm::vec4(4, 2, 92, 16));
  // A frame away from the origin shows that the text box carries the frame's position: x 10 + 4, y
  // 5 + 2, width 60 - 8, height 30 - 4. The box is read only after the layout has run.
  field->SetFrame({10, 5, 60, 30});
  field->LayoutIfNeeded();
  EXPECT_EQ(field->mTextRect, glm::vec4(14, 7, 52, 26));
}

TEST_F(TextField, SetTextIsSilentResetsCursorAndHistoryAndBecomesTheCommittedValue) {
  field->OnTextInput("typed");
  // Typing has set the flag; it is cleared here so that a true value further down could only come
  // from SetText.
  field->mModified = false;
  field->SetText("set");
  EXPECT_EQ(field->GetText(), "set");
  EXPECT_EQ(field->mCommittedText, "set");
  EXPECT_EQ(Shown(), "|set");
  EXPECT_FALSE(field->mModified);
  field->Undo(); // the history went with the old text
  EXPECT_EQ(field->GetText(), "set");
  // Had SetText left the committed value at its old state, the blur would see a difference from
  // "set" and add an "E" between the two letters.
  field->OnFocusGained();
  field->OnFocusLost();
  EXPECT_EQ(events.order, "GL"); // nothing committed
}

TEST_F(TextField, FocusSelectsAllAndTypingReplacesIt) {
  field->SetText("old value");
  field->OnFocusGained();
  EXPECT_EQ(Shown(), "[old value|]");
  field->OnTextInput("x");
  EXPECT_EQ(Shown(), "x|");
  // With the switch off, gaining focus again must leave the text unselected, so the next typed
  // character would be inserted and not replace the value.
  field->mSelectAllOnFocus = false;
  field->OnFocusLost();
  field->OnFocusGained();
  EXPECT_FALSE(field->HasSelection());
}

TEST_F(TextField, EnterTwiceCommitsOnceAndALaterBlurCommitsNothing) {
  for (const int enter : {GUITextField::kKeyEnter, GUITextField::kKeyKeypadEnter}) {
    // The log outlives a pass of the loop, so it is emptied before the second Enter key is tried.
    events.order.clear();
    // Resets the committed value to "1". Focus then selects that "1", so the typed number replaces
    // it and differs from the committed value.
    field->SetText("1");
    field->OnFocusGained();
    field->OnTextInput(enter == GUITextField::kKeyEnter ? "42" : "43");
    // The first Enter commits and makes the typed text the committed value. The second Enter and
    // the blur compare against that value, find no change and stay silent, yet OnKey still returns
    // true both times.
    EXPECT_TRUE(field->OnKey(Key(enter)));
    EXPECT_TRUE(field->OnKey(Key(enter)));
    field->OnFocusLost();
    EXPECT_EQ(events.order, "GEL") << enter;
  }
}

TEST_F(TextField, BlurCommitsAChangeBeforeFocusLostAndReturnsTheCursorToTheStart) {
  field->SetText("abc");
  field->OnFocusGained();
  field->MoveToLineEnd(false);
  field->OnTextInput("d");
  // Leaves "abc[|d]" behind, so the blur has both a selection to drop and a cursor to bring back
  // to column 0.
  field->SelectLeft();
  field->OnFocusLost();
  EXPECT_EQ(events.order, "GEL");
  EXPECT_EQ(field->mCommittedText, "abcd");
  EXPECT_EQ(Shown(), "|abcd");
  // The cursor has jumped to the start, so the horizontal offset is marked for recomputing by the
  // next draw.
  EXPECT_TRUE(field->mOffsetDirty);
  // Typing back to the committed value commits nothing.
  field->OnFocusGained();
  // Focus has selected "abcd", so "x" replaces it, the backspace empties the field and the last
  // input restores the value. A commit depends on comparing the text at the blur, not on whether
  // edits took place, so only "GL" is added.
  field->OnTextInput("x");
  field->DeleteBackward();
  field->OnTextInput("abcd");
  field->OnFocusLost();
  EXPECT_EQ(events.order, "GELGL");
}

// --- edits -----------------------------------------------------------------------------------------

TEST_F(TextField, EditsWorkOnCodePointsAtTheCursor) {
  // Two bytes but one code point, which makes a column counted in bytes differ from one counted in
  // code points.
  const std::string e = "\xC3\xA9"; // e acute
  // The cursor is a code point column, and shown is the expected text in the notation of Shown().
  struct Case {
    const char *name;
    std::string text;
    std::uint64_t cursor;
    std::function<void(GUITextField &)> edit;
    std::string shown;
  };
  // Most rows come in pairs, one that edits and one at the border where nothing is left to delete.
  // In the row with "a" and the accented letter, the backspace at column 2 must take both bytes,
  // since taking one would leave broken UTF-8. Deleting a word forward from column 3 of "foo bar"
  // takes the space together with "bar".
  const Case cases[] = {
      {"insert in the middle", "ac", 1, [](GUITextField &f) { f.InsertText("b"); }, "ab|c"},
      {"insert after a two-byte character", e + "x", 1,
       [](GUITextField &f) { f.InsertText("y"); }, e + "y|x"},
      {"pasted line feeds stay", "ab", 1, [](GUITextField &f) { f.InsertText("1\n2"); },
       "a1\n2|b"},
      {"backspace takes a whole code point", "a" + e, 2,
       [](GUITextField &f) { f.DeleteBackward(); }, "a|"},
      {"backspace at 0 does nothing", "ab", 0, [](GUITextField &f) { f.DeleteBackward(); },
       "|ab"},
      {"delete forward", "abc", 1, [](GUITextField &f) { f.DeleteForward(); }, "a|c"},
      {"delete forward at the end does nothing", "ab", 2,
       [](GUITextField &f) { f.DeleteForward(); }, "ab|"},
      {"delete to line start", "abcd", 3, [](GUITextField &f) { f.DeleteToLineStart(false); },
       "|d"},
      {"delete to line start at 0 keeps the text", "ab", 0,
       [](GUITextField &f) { f.DeleteToLineStart(false); }, "|ab"},
      {"delete to line end", "abcd", 1, [](GUITextField &f) { f.DeleteToLineEnd(false); }, "a|"},
      {"delete to line end at the end keeps the text", "ab", 2,
       [](GUITextField &f) { f.DeleteToLineEnd(false); }, "ab|"},
      {"delete word backward", "foo bar", 7, [](GUITextField &f) { f.DeleteWordBackward(); },
       "foo |"},
      {"delete word backward at 0 keeps the text", "ab", 0,
       [](GUITextField &f) { f.DeleteWordBackward(); }, "|ab"},
      {"delete word forward", "foo bar", 3, [](GUITextField &f) { f.DeleteWordForward(); },
       "foo|"},
      {"delete word forward at the end keeps the text", "ab", 2,
       [](GUITextField &f) { f.DeleteWordForward(); }, "ab|"},
      {"newline, tab and indents do nothing", "ab", 1,
       [](GUITextField &f) {
         // These operations exist for views with several lines or indents; on this field they must
         // leave text and cursor alone. Line feeds can still come in through InsertText, as the
         // pasted row shows.
         f.InsertNewline();
         f.InsertTab();
         f.IncreaseIndent();
         f.DecreaseIndent();
       },
       "a|b"},
  };
  for (const Case &c : cases) {
    // SetText also resets cursor and history, so it has to come before Place; the other way round
    // each row would start at column 0.
    field->SetText(c.text);
    Place(c.cursor);
    c.edit(*field);
    EXPECT_EQ(Shown(), c.shown) << c.name;
  }
}

TEST_F(TextField, TypingOverASelectionReplacesItAsTwoUndoSteps) {
  field->SetText("hello world");
  // The arguments are offset and length: columns 6 to 11, the word "world".
  field->SetSelection(6, 5);
  field->OnTextInput("there");
  EXPECT_EQ(Shown(), "hello there|");
  EXPECT_TRUE(field->mModified);
  // Takes back only the insertion of "there". The deletion of "world" is an entry of its own, and
  // the second Undo brings the word back selected.
  field->Undo();
  EXPECT_EQ(Shown(), "hello |");
  field->Undo();
  EXPECT_EQ(field->GetText(), "hello world");
  EXPECT_EQ(field->GetSelectedText(), "world");
  // Two calls again, in the order of the edits: first the deletion of "world", then the insertion
  // of "there".
  field->Redo();
  field->Redo();
  EXPECT_EQ(field->GetText(), "hello there");
}

TEST_F(TextField, EveryKeyIsOneUndoStepAndUndoDoesNotMarkModified) {
  field->OnTextInput("a");
  field->OnTextInput("b");
  field->OnKey(Key(GUITextField::kKeyBackspace));
  EXPECT_EQ(field->GetText(), "a");
  // Two typed letters and one backspace; neighbouring inputs are not merged into one entry.
  EXPECT_EQ(field->mUndoStack.actions.size(), 3u);
  field->mModified = false;
  // The first Undo brings back the deleted "b", and the next two take away "b" and "a". The flag
  // was cleared just before, so it would show if Undo or the edits it replays set it.
  field->Undo();
  EXPECT_EQ(field->GetText(), "ab");
  field->Undo();
  field->Undo();
  EXPECT_EQ(field->GetText(), "");
  EXPECT_FALSE(field->mModified);
  field->Redo();
  EXPECT_EQ(field->GetText(), "a");
}

TEST_F(TextField, InvalidUtf8BecomesReplacementCharacters) {
  // The byte E9 opens a three-byte UTF-8 sequence that never continues here, so it is replaced by
  // U+FFFD, the bytes EF BF BD.
  field->SetText("caf\xE9");
  EXPECT_EQ(field->GetText(), "caf\xEF\xBF\xBD");
  field->MoveToLineEnd(false);
  // FF cannot occur in UTF-8 at all. This goes through the insert path, which has to repair its
  // input just as SetText does.
  field->InsertText("\xFF");
  EXPECT_EQ(field->GetText(), "caf\xEF\xBF\xBD\xEF\xBF\xBD");
  // Five code points, although the text is nine bytes long: three letters and two replacement
  // characters of three bytes each.
  EXPECT_EQ(field->GetCursorOffset(), 5u);
}

// --- moves and selections ----------------------------------------------------------------------

TEST_F(TextField, MovesAndSelectionsOverOneLine) {
  const std::string e = "\xC3\xA9";
  struct Case {
    const char *name;
    std::string text;
    std::uint64_t cursor;
    std::function<void(GUITextField &)> op;
    std::string shown;
  };
  // A word move skips characters that belong to no word and then runs over the next word. The code
  // point row has 7 columns in 10 bytes: from column 7 the move passes the last accented letter
  // and the space without stopping and lands on 3, before "ab". Accented letters thus do not count
  // as word characters here.
  const Case cases[] = {
      {"right", "ab", 0, [](GUITextField &f) { f.MoveRight(); }, "a|b"},
      {"right stops at the end", "ab", 2, [](GUITextField &f) { f.MoveRight(); }, "ab|"},
      {"left stops at 0", "ab", 0, [](GUITextField &f) { f.MoveLeft(); }, "|ab"},
      {"right collapses a selection to its end",
       "abcd", 1,
       [](GUITextField &f) {
         // The selection is "a[bc|]d" before the move. MoveRight only drops it and stays at its
         // end, column 3, instead of stepping on to 4.
         f.SelectRight();
         f.SelectRight();
         f.MoveRight();
       },
       "abc|d"},
      {"left collapses a selection to its start", "abcd", 3,
       [](GUITextField &f) {
         // The selection is "ab[|c]d". MoveLeft stops at its start, column 2, and does not go on
         // to column 1.
         f.SelectLeft();
         f.MoveLeft();
       },
       "ab|cd"},
      {"up goes to the start", "abc", 2, [](GUITextField &f) { f.MoveUp(); }, "|abc"},
      {"down goes to the end", "abc", 1, [](GUITextField &f) { f.MoveDown(); }, "abc|"},
      {"document start", "abc", 2, [](GUITextField &f) { f.MoveToDocumentStart(); }, "|abc"},
      {"document end", "abc", 0, [](GUITextField &f) { f.MoveToDocumentEnd(); }, "abc|"},
      {"word right stops after the word", "foo.bar baz", 0,
       [](GUITextField &f) { f.MoveWordRight(); }, "foo|.bar baz"},
      {"word right twice", "foo.bar baz", 0,
       [](GUITextField &f) {
         // The first move ends at column 3 because the dot ends the word; the second skips the dot
         // and ends after "bar" at column 7.
         f.MoveWordRight();
         f.MoveWordRight();
       },
       "foo.bar| baz"},
      {"word right without a word goes to the end", "ab ..", 2,
       [](GUITextField &f) { f.MoveWordRight(); }, "ab ..|"},
      {"word left stops before the word", "foo.bar baz", 11,
       [](GUITextField &f) { f.MoveWordLeft(); }, "foo.bar |baz"},
      {"word left without a word goes to 0", ".. ab", 2, [](GUITextField &f) { f.MoveWordLeft(); },
       "|.. ab"},
      {"word moves count code points", e + e + " ab " + e, 7,
       [](GUITextField &f) { f.MoveWordLeft(); }, e + e + " |ab " + e},
      {"select right then left is empty again", "ab", 1,
       [](GUITextField &f) {
         // The second step brings the cursor back onto the anchor. An empty span must count as no
         // selection, or Shown() would print brackets.
         f.SelectRight();
         f.SelectLeft();
       },
       "a|b"},
      {"select to line end", "abc", 1, [](GUITextField &f) { f.SelectToLineEnd(false); },
       "a[bc|]"},
      {"select up selects to the start", "abc", 2, [](GUITextField &f) { f.SelectUp(); },
       "[|ab]c"},
      {"select down selects to the end", "abc", 1, [](GUITextField &f) { f.SelectDown(); },
       "a[bc|]"},
      {"select to document start selects to 0", "abc", 2,
       [](GUITextField &f) { f.SelectToDocumentStart(); }, "[|ab]c"},
      {"select to document end", "abc", 1, [](GUITextField &f) { f.SelectToDocumentEnd(); },
       "a[bc|]"},
      {"select word right", "foo bar", 3, [](GUITextField &f) { f.SelectWordRight(); },
       "foo[ bar|]"},
      {"select word left", "foo bar", 7, [](GUITextField &f) { f.SelectWordLeft(); },
       "foo [|bar]"},
      {"select word in a word", "foo.bar baz", 5, [](GUITextField &f) { f.SelectWord(); },
       "foo.[bar|] baz"},
      {"select word between spaces takes the gap", "ab   cd", 3,
       [](GUITextField &f) { f.SelectWord(); }, "ab[   |]cd"},
      {"select all", "abc", 1, [](GUITextField &f) { f.SelectAll(); }, "[abc|]"},
      {"select all on an empty text selects nothing", "", 0,
       [](GUITextField &f) { f.SelectAll(); }, "|"},
  };
  for (const Case &c : cases) {
    // Each row starts from fresh text, so neither the selection nor the history of the row before
    // can reach it.
    field->SetText(c.text);
    Place(c.cursor);
    c.op(*field);
    EXPECT_EQ(Shown(), c.shown) << c.name;
  }
}

TEST_F(TextField, SetSelectionLeavesTheCursorAtTheStart) {
  struct Case {
    std::uint64_t offset;
    std::uint64_t length;
    std::string shown;
  };
  // Offset and length are cut to the text: 3 + 100 ends at column 5, and offset 9 leaves the
  // cursor at 5 with nothing selected. In the last row a plain 1 + length would wrap round to 0,
  // so the length has to be limited without that sum overflowing.
  const Case cases[] = {
      {1, 2, "a[|bc]de"},
      {3, 100, "abc[|de]"},
      {9, 2, "abcde|"},
      {2, 0, "ab|cde"},
      {1, std::numeric_limits<std::uint64_t>::max(), "a[|bcde]"},
  };
  field->SetText("abcde");
  for (const Case &c : cases) {
    field->SetSelection(c.offset, c.length);
    EXPECT_EQ(Shown(), c.shown) << c.offset << "+" << c.length;
  }
}

TEST_F(TextField, SetSelectionRangeByDirection) {
  struct Case {
    TextRange range;
    std::string shown;
  };
  // Direction 2 puts the cursor at the end of the range; 1 and 0 both put it at the start and
  // still select. In the last row column 9 is cut to 5, and the 7 has no effect because the field
  // has a single line.
  const Case cases[] = {
      {{{1, 0}, {3, 0}, 2}, "a[bc|]de"},
      {{{1, 0}, {3, 0}, 1}, "a[|bc]de"},
      {{{1, 0}, {3, 0}, 0}, "a[|bc]de"},
      {{{4, 0}, {9, 7}, 2}, "abcd[e|]"},
  };
  field->SetText("abcde");
  for (const Case &c : cases) {
    field->SetSelectionRange(c.range);
    EXPECT_EQ(Shown(), c.shown);
  }
  // Any other direction leaves cursor and anchor as they were.
  field->SetSelectionRange({{0, 0}, {5, 0}, 7});
  // The selection of the last row is still there, although the range asked for would have covered
  // the whole text.
  EXPECT_EQ(Shown(), "abcd[e|]");
}

// --- keys ------------------------------------------------------------------------------------------

TEST_F(TextField, KeyTable) {
  // Super wins over Ctrl: Right with both goes to the end of the line, not of the word. Shift
  // extends the selection for the moving keys but changes nothing for Backspace. Column 5 lies one
  // past the start of "bar", so Left and Ctrl+Left both land on 4.
  struct Case {
    int key;
    int modifiers;
    std::uint64_t cursor;
    std::string shown;
  };
  using F = GUITextField;
  // "foo bar baz" with the cursor at 5 (inside "bar").
  const Case cases[] = {
      {F::kKeyRight, 0, 5, "foo ba|r baz"},
      {F::kKeyRight, kCtrl, 5, "foo bar| baz"},
      {F::kKeyRight, kSuper, 5, "foo bar baz|"},
      {F::kKeyRight, kSuper | kCtrl, 5, "foo bar baz|"},
      {F::kKeyRight, kShift, 5, "foo b[a|]r baz"},
      {F::kKeyRight, kShift | kCtrl, 5, "foo b[ar|] baz"},
      {F::kKeyRight, kShift | kSuper, 5, "foo b[ar baz|]"},
      {F::kKeyLeft, 0, 5, "foo |bar baz"},
      {F::kKeyLeft, kCtrl, 5, "foo |bar baz"},
      {F::kKeyLeft, kSuper, 5, "|foo bar baz"},
      {F::kKeyLeft, kShift, 5, "foo [|b]ar baz"},
      {F::kKeyLeft, kShift | kCtrl, 5, "foo [|b]ar baz"},
      {F::kKeyLeft, kShift | kSuper, 5, "[|foo b]ar baz"},
      {F::kKeyDown, 0, 5, "foo bar baz|"},
      {F::kKeyDown, kSuper, 5, "foo bar baz|"},
      {F::kKeyDown, kShift, 5, "foo b[ar baz|]"},
      {F::kKeyDown, kShift | kSuper, 5, "foo b[ar baz|]"},
      {F::kKeyUp, 0, 5, "|foo bar baz"},
      {F::kKeyUp, kSuper, 5, "|foo bar baz"},
      {F::kKeyUp, kShift, 5, "[|foo b]ar baz"},
      {F::kKeyUp, kShift | kSuper, 5, "[|foo b]ar baz"},
      {F::kKeyHome, 0, 5, "|foo bar baz"},
      {F::kKeyHome, kShift, 5, "[|foo b]ar baz"},
      {F::kKeyEnd, 0, 5, "foo bar baz|"},
      {F::kKeyEnd, kShift, 5, "foo b[ar baz|]"},
      {F::kKeyBackspace, 0, 5, "foo |ar baz"},
      {F::kKeyBackspace, kCtrl, 5, "foo |ar baz"},
      {F::kKeyBackspace, kShift, 5, "foo |ar baz"},
      {F::kKeyDelete, 0, 5, "foo b|r baz"},
      {F::kKeyDelete, kCtrl, 5, "foo b| baz"},
      {F::kKeyTab, 0, 5, "foo b|ar baz"},
      {F::kKeyEnter, 0, 5, "foo b|ar baz"},
      {65, kCtrl, 5, "foo b|ar baz"},
  };
  for (const Case &c : cases) {
    field->SetText("foo bar baz");
    Place(c.cursor);
    // OnKey returns true for each row, also for Tab, Enter and Ctrl with key 65, which leave text
    // and cursor as they are. The caller thus sees these keys as handled.
    EXPECT_TRUE(field->OnKey(Key(c.key, c.modifiers))) << c.key << "/" << c.modifiers;
    EXPECT_EQ(Shown(), c.shown) << c.key << "/" << c.modifiers;
  }
}

TEST_F(TextField, KeysAreSwallowedButIgnoredWhenReadOnlyComposingOrReleased) {
  struct Case {
    const char *name;
    bool editable;
    std::string composition;
    int action;
  };
  const Case cases[] = {
      {"read-only", false, "", 2}, {"composing", true, "k", 2}, {"release", true, "", 0}};
  for (const Case &c : cases) {
    field->SetText("ab");
    field->SetCursorOffset(1, false);
    // The state is set only after text and cursor are in place. If the keys acted, Backspace would
    // give "|b" and Right would move the cursor, so an unchanged "a|b" proves that both were
    // ignored.
    field->mEditable = c.editable;
    field->mComposition = c.composition;
    EXPECT_TRUE(field->OnKey(Key(GUITextField::kKeyBackspace, 0, c.action))) << c.name;
    EXPECT_TRUE(field->OnKey(Key(GUITextField::kKeyRight, 0, c.action))) << c.name;
    EXPECT_EQ(Shown(), "a|b") << c.name;
  }
}

TEST_F(TextField, ReadOnlyTakesNoTextNorUndoButStillSelects) {
  // Typed while the field is still editable, so there is an entry that the Undo below could take
  // back; the text staying "ab" shows that the read-only field refuses it.
  field->OnTextInput("ab");
  field->mEditable = false;
  field->OnTextInput("c");
  field->OnTextEdit("d", 0, 1);
  field->Undo();
  EXPECT_EQ(field->GetText(), "ab");
  field->SelectAll();
  EXPECT_EQ(field->GetSelectedText(), "ab");
}

// --- composition -------------------------------------------------------------------------------------

TEST_F(TextField, CompositionIsInsertedWithoutHistoryAndKeptSelectedUntilCommitted) {
  field->SetText("abc");
  field->SetSelection(1, 1); // "b" selected: the composition replaces it
  // The first composition text deletes the selected "b" and takes its place, selected with the
  // cursor at its end.
  field->OnTextEdit("k", 0, 1);
  EXPECT_EQ(Shown(), "a[k|]c");
  // Each call brings the whole composition, so "ka" replaces the "k" in the text and is not added
  // after it.
  field->OnTextEdit("ka", 0, 2);
  EXPECT_EQ(Shown(), "a[ka|]c");
  EXPECT_EQ(field->GetCompositionText(), "ka");
  // The selection operations wait for the composition.
  field->SelectAll();
  field->ClearSelection();
  EXPECT_EQ(Shown(), "a[ka|]c");
  // Committed as the GUI root does it: the text, then an empty composition.
  field->OnTextInput("KA");
  // Ends the composition. "KA" has already replaced the selected "ka", so the empty text must not
  // remove anything more.
  field->OnTextEdit("", 0, 0);
  EXPECT_EQ(Shown(), "aKA|c");
  EXPECT_EQ(field->GetCompositionText(), "");
  // The deletion of "b" and the committed text are the history.
  field->Undo();
  EXPECT_EQ(field->GetText(), "ac");
  field->Undo();
  EXPECT_EQ(field->GetText(), "abc");
}

// --- drawing steps -----------------------------------------------------------------------------------

const char *const kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A fixture of its own, because drawing needs the renderer g that comes with the base class.
class TextFieldDrawing : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    // The base has to be set up first: the measuring below already uses its renderer.
    g2dtest::Graphics2DTest::SetUp();
    font = v::Graphics2DResources::GetInstance().LoadFontFromFile(kMonoFont);
    ASSERT_GT(font, 0);
    field.reset(new GUITextField);
    field->SetFont(font);
    // The font is monospaced, so this one width holds for each character and the tests can state
    // positions as multiples of it.
    advance = g->MeasureText(field->mFontSize, "a", font);
    ASSERT_GT(advance, 0.0f);
    // A box of 10 advances (padding 4 each side).
    field->SetFrame({0, 0, 10 * advance + 8, 20});
    field->LayoutIfNeeded();
  }
  void TearDown() override {
    // The field is released while the renderer is still up. Left to the destructor of the fixture,
    // it would go only after the base had been torn down.
    field.reset();
    g2dtest::Graphics2DTest::TearDown();
  }
  void Draw() { field->Draw(*g); }

  std::int32_t font = -1;
  float advance = 0.0f;
  std::unique_ptr<GUITextField, ViewDeleter> field;
};

TEST_F(TextFieldDrawing, UnfocusedTextSitsByItsAlignment) {
  struct Case {
    const char *name;
    std::int32_t align;
    const char *text;
    float x; // in advances
  };
  // The x offset comes from the free space in a box of 10 advances: centred "abcd" gets (10 - 4) /
  // 2 = 3, and right-aligned "abc" gets 10 - 3 = 7. Fourteen characters aligned right give 10 - 14
  // = -4, which pushes the start out on the left.
  const Case cases[] = {
      {"left", v::GUIAlignment::LEFT, "abc", 0},
      {"centre", v::GUIAlignment::CENTER, "abcd", 3},
      {"right, narrower", v::GUIAlignment::RIGHT, "abc", 7},
      {"right, wider: its end shows", v::GUIAlignment::RIGHT, "abcdefghijklmn", -4},
      {"left, wider: its start shows", v::GUIAlignment::LEFT, "abcdefghijklmn", 0},
  };
  for (const Case &c : cases) {
    field->SetTextAlignment({c.align, v::GUIAlignment::MIDDLE});
    field->SetText(c.text);
    Draw();
    EXPECT_NEAR(field->mTextOffset.x, c.x * advance, 0.01f) << c.name;
    // The w component of the rectangle is its height, so the line is centred vertically. The
    // offset counts from the text box and does not include its position.
    EXPECT_NEAR(field->mTextOffset.y, (field->mTextRect.w - field->mLineHeight) * 0.5f, 0.01f)
        << c.name;
  }
}

TEST_F(TextFieldDrawing, FocusedWideTextFollowsTheCursorAndReturnsOnBlur) {
  field->SetText("abcdefghijklmnopqrst"); // 20 advances in a box of 10
  // Selecting all puts the cursor at the end, at 20 advances, yet this must not scroll the text.
  field->OnFocusGained(); // all selected: the text still shows its start
  Draw();
  EXPECT_FLOAT_EQ(field->mTextOffset.x, 0.0f);
  field->MoveToLineEnd(false);
  Draw(); // the cursor lies right of the box: scrolls
  Draw(); // applies the scroll
  // The fraction runs over the part that does not fit: 20 - 10 = 10 advances, so 1 means an offset
  // of -10 advances.
  EXPECT_FLOAT_EQ(field->mScrollFraction, 1.0f);
  EXPECT_NEAR(field->mTextOffset.x, -10 * advance, 0.5f);
  field->MoveToLineStart(false);
  Draw();
  Draw();
  EXPECT_FLOAT_EQ(field->mScrollFraction, 0.0f);
  EXPECT_NEAR(field->mTextOffset.x, 0.0f, 0.5f);
  // Column 15 lies right of the box: it comes in at the right edge.
  field->SetCursorOffset(15, true);
  Draw();
  Draw();
  EXPECT_NEAR(field->mTextOffset.x + field->mCursorPixelX, field->mTextRect.z, 0.5f);
  // The blur moves the cursor to column 0, and a single draw puts the offset back, where the
  // scrolling above took two.
  field->OnFocusLost();
  Draw();
  EXPECT_EQ(field->GetCursorOffset(), 0u);
  EXPECT_FLOAT_EQ(field->mTextOffset.x, 0.0f);
}

TEST_F(TextFieldDrawing, MeasuresTextAndCursor) {
  field->SetText("abc");
  field->SetCursorOffset(2, false);
  Draw();
  // One draw must run each of the measuring steps and clear its flag; one that stayed set would
  // mean stale values in the checks below.
  EXPECT_FALSE(field->mFontDirty || field->mTextDirty || field->mOffsetDirty ||
               field->mCursorDirty);
  // The text is measured whole, three advances, while the cursor position covers only the two
  // characters before it.
  EXPECT_FLOAT_EQ(field->mTextWidth, 3 * advance);
  EXPECT_EQ(field->mTextLength, 3u);
  EXPECT_FLOAT_EQ(field->mCursorPixelX, 2 * advance);
  EXPECT_EQ(field->mLineHeight, g->GetFontLineHeight(field->mFontSize, font));
  EXPECT_EQ(field->mRowHeight,
            std::ceil(g->GetFontLineGap(field->mFontSize, font) + field->mLineHeight));
}

TEST_F(TextFieldDrawing, ScaleScalesFontAndPadding) {
  const std::int32_t size = field->mFontSize;
  field->SetScale(2.0f);
  EXPECT_EQ(field->mFontSize, size * 2);
  // The insets double from 2, 2, 4, 4 together with the font size, so the text keeps its
  // proportions to the border.
  EXPECT_EQ(field->mPadding, (v::GUIInsets{4, 4, 8, 8}));
  EXPECT_TRUE(field->mFontDirty);
}

// --- factory -----------------------------------------------------------------------------------------

// The area's text never holds tabs, whether or not it is editable (the log
// views set text while read-only).
TEST(TextArea, TakesTabAndExpandsTheTabsOfItsText) {
  std::unique_ptr<GUITextArea, ViewDeleter> area(new GUITextArea);
  EXPECT_TRUE(area->IsEditable());
  EXPECT_TRUE(area->AcceptsTab());
  // The tab stands at column 0 of its line and becomes four spaces. The text also comes back with
  // a line feed at its end that was not passed in.
  area->SetText("a\n\tb");
  EXPECT_EQ(area->GetText(), "a\n    b\n");
  area->SetEditable(false);
  // Here the tab stands at column 1, so three spaces reach the next stop at column 4: the tab
  // fills up to a stop and is not a fixed number of spaces.
  area->SetText("c\td");
  EXPECT_EQ(area->GetText(), "c   d\n");
}

TEST(TextViews, FactoryKindsMakeThem) {
  using Factory = v::FactoryBase<v::GUIView>;
  // The factory hands out base class pointers, so the casts below find out which class was really
  // made. The same deleter releases both views.
  std::unique_ptr<v::GUIView, ViewDeleter> field(Factory::CreateKind("textField"));
  std::unique_ptr<v::GUIView, ViewDeleter> area(Factory::CreateKind("textArea"));
  EXPECT_NE(dynamic_cast<GUITextField *>(field.get()), nullptr);
  EXPECT_NE(dynamic_cast<GUITextArea *>(area.get()), nullptr);
  // The way back: the name is found from the object itself, although it is held as a plain
  // GUIView.
  EXPECT_EQ(Factory::GetKindName(*field), "textField");
}

} // namespace
