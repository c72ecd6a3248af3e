// The seven text undo actions: which responder operations each one calls,
// with which arguments and in which order (a spy responder records the
// calls), and what they do to the text of a real text area.

#include "v/v_GUITextArea.h"
#include "v/v_GUITextResponder.h"
#include "v/v_GUITextUndoDecreaseIndent.h"
#include "v/v_GUITextUndoDeleteBackward.h"
#include "v/v_GUITextUndoDeleteNewline.h"
#include "v/v_GUITextUndoIncreaseIndent.h"
#include "v/v_GUITextUndoInsertNewline.h"
#include "v/v_GUITextUndoInsertText.h"
#include "v/v_GUITextUndoToggleComment.h"
#include "v/v_RefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using v::RefPtr;
using v::UndoableAction;

// Turns each call into a string and changes no text, so one vector comparison checks the
// operations, their arguments and their order at once.
class SpyResponder : public v::GUITextResponder {
public:
  void InsertText(const std::string &text) override { calls.push_back("InsertText(" + text + ")"); }
  void InsertNewline() override { calls.push_back("InsertNewline"); }
  void DeleteBackward() override { calls.push_back("DeleteBackward"); }
  void IncreaseIndent() override { calls.push_back("IncreaseIndent"); }
  void DecreaseIndent() override { calls.push_back("DecreaseIndent"); }
  void ToggleComment() override { calls.push_back("ToggleComment"); }
  void CommentLines() override { calls.push_back("CommentLines"); }
  void UncommentLines() override { calls.push_back("UncommentLines"); }
  void ClearSelection() override { calls.push_back("ClearSelection"); }
  void SetCursorOffset(std::uint64_t offset, bool scroll) override {
    // The scroll flag is part of the record, so a replay that passes true instead of false fails
    // its case.
    calls.push_back("SetCursorOffset(" + std::to_string(offset) + (scroll ? ",true)" : ",false)"));
  }
  void SetSelection(std::uint64_t offset, std::uint64_t length) override {
    calls.push_back("SetSelection(" + std::to_string(offset) + "," + std::to_string(length) + ")");
  }

  std::vector<std::string> calls;
};

// One row of the table: how to build an action for a given responder, and the exact calls its Undo
// and Redo must make.
struct ActionCase {
  ActionCase(const char *name, std::function<RefPtr<UndoableAction>(v::GUITextResponder *)> make,
             std::vector<std::string> undo, std::vector<std::string> redo)
      : name(name), make(std::move(make)), undo(std::move(undo)), redo(std::move(redo)) {}
  // Also becomes the suffix of the generated test name, so it must be unique in the suite and hold
  // no blanks or punctuation.
  const char *name;
  std::function<RefPtr<UndoableAction>(v::GUITextResponder *)> make;
  std::vector<std::string> undo;
  std::vector<std::string> redo;
};

// GoogleTest finds this operator when it prints a parameter, so a failure shows the case's name
// instead of the bytes of the struct.
std::ostream &operator<<(std::ostream &out, const ActionCase &c) {
  return out << c.name;
}

class TextUndoAction : public testing::TestWithParam<ActionCase> {};

// Undo runs first because the action stands for an edit that has already happened. The calls are
// cleared in between, so the second comparison sees the redo's calls alone.
TEST_P(TextUndoAction, ReplaysThroughTheResponderOperations) {
  const ActionCase &c = GetParam();
  auto *spy = new SpyResponder();
  RefPtr<UndoableAction> action = c.make(spy);
  EXPECT_TRUE(action->Undo());
  EXPECT_EQ(spy->calls, c.undo);
  spy->calls.clear();
  EXPECT_TRUE(action->Redo());
  EXPECT_EQ(spy->calls, c.redo);
  // The action goes first, while the spy it was made with is still alive; then the test gives up
  // the reference it got from new.
  action.Reset();
  spy->Release();
}

// Returns a factory rather than an action, because the responder exists only once the test body
// runs. The arguments are captured by value and so outlive the table expression that supplied
// them. T is named by the caller, the argument types are deduced.
template <class T, class... Args> auto Make(Args... args) {
  return [=](v::GUITextResponder *area) -> RefPtr<UndoableAction> {
    return v::MakeRef<T>(area, args...);
  };
}

// A line break counts as one character: "ab\ncd" is 5 long, and undoing a break at 4 puts the
// cursor at 5 and deletes backward. A deletion of length 0 means a single character without a
// selection, so redo starts at 7 + 1 = 8. A Change holds the selection before, the selection
// after, the start offset, the old text and the new text. For the indent, undo selects the new
// text, 5 + 1 + 5 = 11 characters from 0, and redo the old text, 3 characters. Empty replacement
// text is replayed as DeleteBackward, not as an insertion.
INSTANTIATE_TEST_SUITE_P(
    GUITextUndo, TextUndoAction,
    testing::Values(
        ActionCase{"InsertText",
                   Make<v::GUITextUndoInsertText>(std::string("ab\ncd"), 3ull, 5ull),
                   {"ClearSelection", "SetSelection(3,5)", "DeleteBackward"},
                   {"ClearSelection", "SetCursorOffset(3,false)", "InsertText(ab\ncd)"}},
        ActionCase{"DeleteBackwardOneCharacter",
                   Make<v::GUITextUndoDeleteBackward>(std::string("x"), 7ull, 0ull),
                   {"ClearSelection", "SetCursorOffset(7,false)", "InsertText(x)"},
                   {"ClearSelection", "SetCursorOffset(8,false)", "DeleteBackward"}},
        ActionCase{
            "DeleteBackwardSelection",
            Make<v::GUITextUndoDeleteBackward>(std::string("xy"), 7ull, 2ull),
            {"ClearSelection", "SetCursorOffset(7,false)", "InsertText(xy)", "SetSelection(7,2)"},
            {"ClearSelection", "SetSelection(7,2)", "DeleteBackward"}},
        ActionCase{"InsertNewline",
                   Make<v::GUITextUndoInsertNewline>(4ull),
                   {"ClearSelection", "SetCursorOffset(5,false)", "DeleteBackward"},
                   {"ClearSelection", "SetCursorOffset(4,false)", "InsertNewline"}},
        ActionCase{"DeleteNewline",
                   Make<v::GUITextUndoDeleteNewline>(4ull),
                   {"ClearSelection", "SetCursorOffset(4,false)", "InsertNewline"},
                   {"ClearSelection", "SetCursorOffset(5,false)", "DeleteBackward"}},
        // The line operations put the changed lines' text back, then the
        // selection.
        ActionCase{"IncreaseIndent",
                   Make<v::GUITextUndoIncreaseIndent>(
                       v::GUITextUndoLines::Change{1, 2, 5, 10, 0, "a\nb", "    a\n    b"}),
                   {"SetSelection(0,11)", "InsertText(a\nb)", "SetSelection(1,2)"},
                   {"SetSelection(0,3)", "InsertText(    a\n    b)", "SetSelection(5,10)"}},
        ActionCase{"DecreaseIndentThatEmptiedALine",
                   Make<v::GUITextUndoDecreaseIndent>(
                       v::GUITextUndoLines::Change{6, 0, 2, 0, 2, "    ", ""}),
                   {"SetSelection(2,0)", "InsertText(    )", "SetSelection(6,0)"},
                   {"SetSelection(2,4)", "DeleteBackward", "SetSelection(2,0)"}},
        ActionCase{"ToggleComment",
                   Make<v::GUITextUndoToggleComment>(
                       v::GUITextUndoLines::Change{3, 0, 5, 0, 0, "abc", "//abc"}),
                   {"SetSelection(0,5)", "InsertText(abc)", "SetSelection(3,0)"},
                   {"SetSelection(0,3)", "InsertText(//abc)", "SetSelection(5,0)"}}),
    [](const testing::TestParamInfo<ActionCase> &info) { return std::string(info.param.name); });

// --- on a real text area ----------------------------------------------------------------

// Each action, made as the area records it, undone and redone on an area
// that holds the text the operation left: undo gives the text before and
// its selection or cursor, redo the text after.
struct RealTextCase {
  const char *name;
  const char *after; // the text the operation left
  // Builds the action with the offsets and texts that match the two strings here; the test itself
  // never performs the original edit.
  std::function<RefPtr<UndoableAction>(v::GUITextResponder *)> make;
  const char *before;     // the text before the operation
  std::uint64_t cursor;   // the cursor's offset after undo
  // Empty where undo leaves a plain cursor.
  const char *selected;   // the selected text after undo
  std::uint64_t redoCursor; // the cursor's offset after redo
};

std::ostream &operator<<(std::ostream &out, const RealTextCase &c) {
  return out << c.name;
}

class TextUndoOnRealText : public testing::TestWithParam<RealTextCase> {};

TEST_P(TextUndoOnRealText, UndoGivesTheTextBeforeAndRedoTheTextAfter) {
  const RealTextCase &c = GetParam();
  // The area is reference counted, so the deleter calls Release instead of delete.
  std::unique_ptr<v::GUITextArea, void (*)(v::GUIView *)> area(
      new v::GUITextArea, [](v::GUIView *view) { view->Release(); });
  area->SetText(c.after);
  // Read back from the area instead of using the case's string, because GetText can differ from
  // what was set: the check after undo expects a final line break that the table leaves out.
  const std::string after = area->GetText();
  // Declared after the area, so it is destroyed before the area it was built with.
  RefPtr<UndoableAction> action = c.make(area.get());
  area->mSuppressUndo = true; // as the area's own Undo and Redo replay
  EXPECT_TRUE(action->Undo());
  EXPECT_EQ(area->GetText(), std::string(c.before) + "\n");
  // With a selection, the cursor is at its end: restoring "b\nc" at offset 1 gives 1 + 3 = 4.
  EXPECT_EQ(area->GetCursorOffset(), c.cursor);
  EXPECT_EQ(area->GetSelectedText(), c.selected);
  EXPECT_TRUE(action->Redo());
  EXPECT_EQ(area->GetText(), after);
  EXPECT_EQ(area->GetCursorOffset(), c.redoCursor);
  area->mSuppressUndo = false;
}

using Change = v::GUITextUndoLines::Change;

// Offsets count from the start of the whole text. In InsertedLines, undo removes 5 characters from
// offset 1 of "0ab\ncd9", leaving "09" with the cursor at 1, and redo ends at 1 + 5 = 6. In
// Indent, undo restores selection (0,3) and so cursor 3, and redo restores (4,7) and so cursor 11.
// In the outdent case the four blanks return at offset 2, which puts the cursor at 6, and redo
// takes it back to 2.
INSTANTIATE_TEST_SUITE_P(
    GUITextUndo, TextUndoOnRealText,
    testing::Values(
        RealTextCase{"InsertedLines", "0ab\ncd9", Make<v::GUITextUndoInsertText>(std::string("ab\ncd"), 1ull, 5ull),
                     "09", 1, "", 6},
        RealTextCase{"DeletedCharacter", "ac", Make<v::GUITextUndoDeleteBackward>(std::string("b"), 1ull, 0ull),
                     "abc", 2, "", 1},
        RealTextCase{"DeletedSelection", "ad", Make<v::GUITextUndoDeleteBackward>(std::string("b\nc"), 1ull, 3ull),
                     "ab\ncd", 4, "b\nc", 1},
        RealTextCase{"InsertedLineBreak", "a\nb", Make<v::GUITextUndoInsertNewline>(1ull),
                     "ab", 1, "", 2},
        RealTextCase{"JoinedLines", "ab", Make<v::GUITextUndoDeleteNewline>(1ull),
                     "a\nb", 2, "", 1},
        RealTextCase{"Indent", "    a\n    b", Make<v::GUITextUndoIncreaseIndent>(Change{0, 3, 4, 7, 0, "a\nb", "    a\n    b"}),
                     "a\nb", 3, "a\nb", 11},
        RealTextCase{"OutdentThatEmptiedTheLastLine", "x\n\n", Make<v::GUITextUndoDecreaseIndent>(Change{6, 0, 2, 0, 2, "    ", ""}),
                     "x\n    ", 6, "", 2},
        RealTextCase{"UncommentThatLeftAPrefix", "//a", Make<v::GUITextUndoToggleComment>(Change{4, 0, 2, 0, 0, "////a", "//a"}),
                     "////a", 4, "", 2}),
    [](const testing::TestParamInfo<RealTextCase> &info) { return std::string(info.param.name); });

} // namespace
