// The seven text undo actions: which responder operations each one calls,
// with which arguments and in which order. A spy responder records the calls.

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
#include <ostream>
#include <string>
#include <vector>

namespace {

using v::RefPtr;
using v::UndoableAction;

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
    calls.push_back("SetCursorOffset(" + std::to_string(offset) + (scroll ? ",true)" : ",false)"));
  }
  void SetSelection(std::uint64_t offset, std::uint64_t length) override {
    calls.push_back("SetSelection(" + std::to_string(offset) + "," + std::to_string(length) + ")");
  }

  std::vector<std::string> calls;
};

struct ActionCase {
  ActionCase(const char *name, std::function<RefPtr<UndoableAction>(v::GUITextResponder *)> make,
             std::vector<std::string> undo, std::vector<std::string> redo)
      : name(name), make(std::move(make)), undo(std::move(undo)), redo(std::move(redo)) {}
  const char *name;
  std::function<RefPtr<UndoableAction>(v::GUITextResponder *)> make;
  std::vector<std::string> undo;
  std::vector<std::string> redo;
};

std::ostream &operator<<(std::ostream &out, const ActionCase &c) {
  return out << c.name;
}

class TextUndoAction : public testing::TestWithParam<ActionCase> {};

TEST_P(TextUndoAction, ReplaysThroughTheResponderOperations) {
  const ActionCase &c = GetParam();
  auto *spy = new SpyResponder();
  RefPtr<UndoableAction> action = c.make(spy);
  EXPECT_TRUE(action->Undo());
  EXPECT_EQ(spy->calls, c.undo);
  spy->calls.clear();
  EXPECT_TRUE(action->Redo());
  EXPECT_EQ(spy->calls, c.redo);
  action.Reset();
  spy->Release();
}

template <class T, class... Args> auto Make(Args... args) {
  return [=](v::GUITextResponder *area) -> RefPtr<UndoableAction> {
    return v::MakeRef<T>(area, args...);
  };
}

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
        ActionCase{"IncreaseIndent",
                   Make<v::GUITextUndoIncreaseIndent>(1ull, 2ull, 3ull, 4ull),
                   {"SetSelection(3,4)", "DecreaseIndent"},
                   {"SetSelection(1,2)", "IncreaseIndent"}},
        ActionCase{"DecreaseIndent",
                   Make<v::GUITextUndoDecreaseIndent>(1ull, 2ull, 3ull, 4ull),
                   {"SetSelection(3,4)", "IncreaseIndent"},
                   {"SetSelection(1,2)", "DecreaseIndent"}},
        ActionCase{"ToggleComment",
                   Make<v::GUITextUndoToggleComment>(1ull, 2ull, 3ull, 4ull),
                   {"SetSelection(3,4)", "ToggleComment"},
                   {"SetSelection(1,2)", "ToggleComment"}},
        ActionCase{"CommentGoesBackByUncommenting",
                   Make<v::GUITextUndoToggleComment>(
                       1ull, 2ull, 3ull, 4ull, v::GUITextUndoToggleComment::Direction::Comment),
                   {"SetSelection(3,4)", "UncommentLines"},
                   {"SetSelection(1,2)", "CommentLines"}},
        ActionCase{"UncommentGoesBackByCommenting",
                   Make<v::GUITextUndoToggleComment>(
                       1ull, 2ull, 3ull, 4ull, v::GUITextUndoToggleComment::Direction::Uncomment),
                   {"SetSelection(3,4)", "CommentLines"},
                   {"SetSelection(1,2)", "UncommentLines"}}),
    [](const testing::TestParamInfo<ActionCase> &info) { return std::string(info.param.name); });

} // namespace
