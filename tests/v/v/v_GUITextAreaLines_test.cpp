// The text area's line operations through their keys: Tab and Shift+Tab over
// the affected lines, Ctrl+/ toggling the line-comment prefix, Ctrl+D
// duplicating a line or the selection, each with its undo steps.

#include "v/v_GUITextArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace v {
// Readable ranges in failure messages.
inline void PrintTo(const TextRange &r, std::ostream *out) {
  *out << "{" << r.start.column << "," << r.start.line << "}-{" << r.end.column << ","
       << r.end.line << "} direction " << r.direction;
}
} // namespace v

namespace {

using v::GUITextArea;
using v::TextPosition;
using v::TextRange;
using Line = GUITextArea::Line;

constexpr int kKeyTab = 258;
constexpr int kKeySlash = 47;
constexpr int kKeyD = 68;
constexpr int kShift = 1;
constexpr int kCtrl = 2;

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class LineOperations : public ::testing::Test {
protected:
  LineOperations() {
    area->mWordWrap = false;  // no renderer here: rows stay as set
    area->mCommentToggleEnabled = true;
    area->mDuplicateEnabled = true;
  }

  void Key(int key, int modifiers = 0) { area->OnKey({key, 2, modifiers, 0.0}); }
  std::size_t UndoSteps() const { return area->mUndoStack.actions.size(); }
  void Select(TextPosition start, TextPosition end) { area->SetSelectionRange({start, end, 2}); }

  std::unique_ptr<GUITextArea, ViewDeleter> area{new GUITextArea};
};

TEST_F(LineOperations, OutdentIsAllOrNothing) {
  area->SetText("    a\n  b\n    c");
  Select({0, 0}, {5, 2});
  Key(kKeyTab, kShift);
  EXPECT_EQ(area->GetText(), "    a\n  b\n    c\n");
  EXPECT_EQ(UndoSteps(), 0u);
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {5, 2}, 2}));

  area->SetText("    a\n      b\n    c");
  Select({0, 0}, {5, 2});
  Key(kKeyTab, kShift);
  EXPECT_EQ(area->GetText(), "a\n  b\nc\n");
  EXPECT_EQ(area->GetSelection(), (TextRange{{0, 0}, {1, 2}, 2}));
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(LineOperations, ASelectionEndingAtColumnZeroLeavesItsEndRowAlone) {
  area->SetText("abc\ndef\nghi\njkl");
  Select({1, 1}, {0, 3});
  Key(kKeyTab);
  EXPECT_EQ(area->GetText(), "abc\n    def\n    ghi\njkl\n");
  // The start moves with its row's text, the end stays at the row's start.
  EXPECT_EQ(area->GetSelection(), (TextRange{{5, 1}, {0, 3}, 2}));
  EXPECT_EQ(UndoSteps(), 1u);

  // The same selection outdents the same rows, and undo indents them back.
  Key(kKeyTab, kShift);
  EXPECT_EQ(area->GetText(), "abc\ndef\nghi\njkl\n");
  EXPECT_EQ(area->GetSelection(), (TextRange{{1, 1}, {0, 3}, 2}));
  area->Undo();
  EXPECT_EQ(area->GetText(), "abc\n    def\n    ghi\njkl\n");
  area->Undo();
  EXPECT_EQ(area->GetText(), "abc\ndef\nghi\njkl\n");
  area->Redo();
  EXPECT_EQ(area->GetText(), "abc\n    def\n    ghi\njkl\n");
}

TEST_F(LineOperations, WithoutASelectionTheCursorsLineMovesAndTheCursorWithIt) {
  area->SetText("x\n      ab");
  area->SetCursorPosition({7, 1}, false);
  Key(kKeyTab, kShift);
  EXPECT_EQ(area->GetText(), "x\n  ab\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{3, 1}));
  EXPECT_FALSE(area->HasSelection());

  // Columns stop at 0: the cursor inside the removed indentation.
  area->SetText("    ab");
  area->SetCursorPosition({2, 0}, false);
  area->DecreaseIndent();
  EXPECT_EQ(area->GetText(), "ab\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{0, 0}));

  area->IncreaseIndent();
  EXPECT_EQ(area->GetText(), "    ab\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{4, 0}));
}

TEST_F(LineOperations, AWrappedLineChangesOnceAtItsFirstRow) {
  area->mWordWrap = true;
  area->mLines = {{"aaaa", true, 4}, {"bbbb", true, 4}, {"cc", false, 2}, {"dd", false, 2}};
  // From the middle row of the wrapped line to inside the next line.
  Select({2, 1}, {1, 3});
  area->IncreaseIndent();
  EXPECT_EQ(area->mLines[0].text, "    aaaa");
  EXPECT_EQ(area->mLines[1].text, "bbbb");
  EXPECT_EQ(area->mLines[2].text, "cc");
  EXPECT_EQ(area->mLines[3].text, "    dd");
  EXPECT_EQ(area->mLines[0].length, 8u);

  // Without a selection the cursor on the last row of the wrapped line.
  area->ClearSelection();
  area->SetCursorPosition({1, 2}, false);
  area->CommentLines();
  EXPECT_EQ(area->mLines[0].text, "//    aaaa");
  EXPECT_EQ(area->mLines[2].text, "cc");
}

TEST_F(LineOperations, ToggleCommentPutsThePrefixBeforeTheIndentation) {
  area->SetText("  a\n  // b\n//c");
  Select({0, 0}, {1, 1});
  Key(kKeySlash, kCtrl);
  // A prefix after the indentation does not count as commented.
  EXPECT_EQ(area->GetText(), "//  a\n//  // b\n//c\n");
  EXPECT_EQ(area->GetSelection(), (TextRange{{2, 0}, {3, 1}, 2}));
}

TEST_F(LineOperations, ToggleCommentTwiceThenUndoAndRedo) {
  area->SetText("//a\nb");
  Select({0, 0}, {1, 1});
  Key(kKeySlash, kCtrl);
  EXPECT_EQ(area->GetText(), "////a\n//b\n");
  Key(kKeySlash, kCtrl);
  EXPECT_EQ(area->GetText(), "//a\nb\n");
  EXPECT_EQ(UndoSteps(), 2u);

  area->Undo();
  EXPECT_EQ(area->GetText(), "////a\n//b\n");
  area->Undo();
  EXPECT_EQ(area->GetText(), "//a\nb\n");
  area->Redo();
  EXPECT_EQ(area->GetText(), "////a\n//b\n");
  area->Redo();
  EXPECT_EQ(area->GetText(), "//a\nb\n");
}

TEST_F(LineOperations, UndoingAnUncommentThatLeavesAPrefixCommentsAgain) {
  // After the toggle the line still starts with the prefix; undo must put the
  // removed prefix back, not take a second one off.
  area->SetText("////a");
  area->SetCursorPosition({0, 4}, false);
  Key(kKeySlash, kCtrl);
  EXPECT_EQ(area->GetText(), "//a\n");
  area->Undo();
  EXPECT_EQ(area->GetText(), "////a\n");
  area->Redo();
  EXPECT_EQ(area->GetText(), "//a\n");
}

// Removing indentation or prefixes moves a selection end that lay inside
// them to column 0, where it no longer covers its row. Undo still restores
// every changed line, and the selection, exactly; redo does the operation
// again.
TEST_F(LineOperations, UndoAndRedoOfARemovalRestoreEveryLineExactly) {
  struct Case {
    const char *name;
    const char *text;
    TextPosition start;
    TextPosition end;
    int key;
    int modifiers;
    const char *after;
  };
  const Case cases[] = {
      {"outdent, end inside the indentation", "    abc\n    xyz", {5, 0}, {2, 1}, kKeyTab, kShift,
       "abc\nxyz\n"},
      {"uncomment, end inside the prefix", "//abc\n//xyz", {3, 0}, {1, 1}, kKeySlash, kCtrl,
       "abc\nxyz\n"},
      {"outdent, the last line becomes empty", "    abc\n    ", {5, 0}, {2, 1}, kKeyTab, kShift,
       "abc\n\n"},
      {"uncomment, the last line becomes empty", "x\n//abc\n//", {3, 1}, {1, 2}, kKeySlash, kCtrl,
       "x\nabc\n\n"},
      {"outdent, both ends inside the indentation", "    abc\n    xyz\nz", {1, 0}, {3, 1}, kKeyTab,
       kShift, "abc\nxyz\nz\n"},
      {"outdent, one line, both ends inside", "      abc", {1, 0}, {3, 0}, kKeyTab, kShift,
       "  abc\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    area->SetText(c.text);
    const std::string before = area->GetText();
    Select(c.start, c.end);
    const TextRange selectionBefore = area->GetSelection();
    Key(c.key, c.modifiers);
    ASSERT_EQ(area->GetText(), c.after);
    const TextRange selectionAfter = area->GetSelection();
    area->Undo();
    EXPECT_EQ(area->GetText(), before);
    EXPECT_EQ(area->GetSelection(), selectionBefore);
    area->Redo();
    EXPECT_EQ(area->GetText(), c.after);
    EXPECT_EQ(area->GetSelection(), selectionAfter);
    area->Undo();
    EXPECT_EQ(area->GetText(), before);
  }
}

TEST_F(LineOperations, UncommentNeedsThePrefixOnEveryLine) {
  area->SetText("//a\nb");
  Select({0, 0}, {1, 1});
  area->UncommentLines();
  EXPECT_EQ(area->GetText(), "//a\nb\n");
  EXPECT_EQ(UndoSteps(), 0u);

  area->SetText("//a\n//b");
  area->SetCursorPosition({1, 1}, false);
  area->UncommentLines();
  EXPECT_EQ(area->GetText(), "//a\nb\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{0, 1}));
}

TEST_F(LineOperations, CommentKeyNeedsItsSwitch) {
  area->mCommentToggleEnabled = false;
  area->SetText("a");
  Key(kKeySlash, kCtrl);
  EXPECT_EQ(area->GetText(), "a\n");
}

TEST_F(LineOperations, DuplicatingALineIsTwoStepsAndKeepsTheCursorColumn) {
  area->mSmartHome = true;
  area->mAutoIndent = true;
  area->SetText("  abcd\nz");
  area->SetCursorPosition({2, 0}, false);
  Key(kKeyD, kCtrl);
  EXPECT_EQ(area->GetText(), "  abcd\n  abcd\nz\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{2, 1}));
  EXPECT_FALSE(area->HasSelection());
  EXPECT_EQ(UndoSteps(), 2u);
  EXPECT_TRUE(area->mSmartHome);
  EXPECT_TRUE(area->mAutoIndent);

  area->Undo(); // the copied text
  EXPECT_EQ(area->GetText(), "  abcd\n\nz\n");
  area->Undo(); // the line break
  EXPECT_EQ(area->GetText(), "  abcd\nz\n");
}

TEST_F(LineOperations, DuplicatingAWrappedLinePutsTheCursorInTheCopy) {
  area->mWordWrap = true;
  area->mLines = {{"abc ", true, 4}, {"def", false, 3}};
  area->SetCursorPosition({1, 1}, false); // the e
  area->DuplicateLineOrSelection();
  EXPECT_EQ(area->GetText(), "abc def\nabc def\n");
  // The copy starts at offset 8; the e is 5 into it.
  EXPECT_EQ(area->GetCursorOffset(), 13u);
}

TEST_F(LineOperations, DuplicatingASelectionIsOneStepAndSelectsTheCopy) {
  area->SetText("abcd\nef");
  Select({1, 0}, {1, 1});
  Key(kKeyD, kCtrl);
  EXPECT_EQ(area->GetText(), "abcd\nebcd\nef\n");
  EXPECT_EQ(area->GetSelectedText(), "bcd\ne");
  EXPECT_EQ(area->GetSelection(), (TextRange{{1, 1}, {1, 2}, 2}));
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(LineOperations, DuplicationNeedsItsSwitchAnEditableAreaAndNoComposition) {
  struct Case {
    const char *name;
    bool enabled;
    bool editable;
    const char *composition;
  };
  const Case cases[] = {
      {"switched off", false, true, ""},
      {"read-only", true, false, ""},
      {"composing", true, true, "k"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    area->SetText("abc");
    area->mDuplicateEnabled = c.enabled;
    area->mEditable = c.editable;
    area->mComposition = c.composition;
    area->DuplicateLineOrSelection();
    EXPECT_EQ(area->GetText(), "abc\n");
    EXPECT_EQ(UndoSteps(), 0u);
    area->mComposition.clear();
  }
}

} // namespace
