// The undo stack of the text widgets: the index over the actions, the redo
// branch, the limit, and switching it off.

#include "v/v_GUITextUndoStack.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using v::GUITextUndoStack;
using v::RefPtr;
using v::UndoableAction;

// An action that writes its calls to a shared journal, "u" plus the name for Undo and "r" plus the
// name for Redo. It returns the answer it was given, so a test can see how the stack treats a
// false result.
class Step : public UndoableAction {
public:
  Step(std::vector<std::string> &journal, std::string name, bool answer = true)
      : journal_(journal), name_(std::move(name)), answer_(answer) {}
  bool Undo() override {
    journal_.push_back("u" + name_);
    return answer_;
  }
  bool Redo() override {
    journal_.push_back("r" + name_);
    return answer_;
  }

private:
  std::vector<std::string> &journal_;
  std::string name_;
  bool answer_;
};

class UndoStack : public testing::Test {
protected:
  void Add(const std::string &name, bool answer = true) {
    stack.AddAction(v::MakeRef<Step>(journal, name, answer));
  }
  // Reads the names in stack order by redoing each action directly: "d" writes "rd", and substr(1)
  // leaves "d". The stack's index is untouched, but the journal is wiped, so check the journal
  // before calling this.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const RefPtr<UndoableAction> &a : stack.actions) {
      journal.clear();
      a->Redo();
      names.push_back(journal.back().substr(1));
    }
    journal.clear();
    return names;
  }

  // Declared before the stack, so it is destroyed after it: the steps in the stack hold a
  // reference to it. It is mutable because Names() is const yet clears it.
  mutable std::vector<std::string> journal;
  GUITextUndoStack stack;
};

TEST_F(UndoStack, StartsEmptyAndDoesNothingWithoutHistory) {
  EXPECT_EQ(stack.index, -1);
  EXPECT_TRUE(stack.enabled);
  EXPECT_EQ(stack.limit, 0u);
  stack.Undo();
  stack.Redo();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(stack.index, -1);
}

TEST_F(UndoStack, UndoAndRedoMoveTheIndexOneActionAtATime) {
  Add("a");
  Add("b");
  Add("c");
  EXPECT_EQ(stack.index, 2);
  stack.Undo();
  stack.Undo();
  stack.Undo();
  stack.Undo(); // nothing left
  EXPECT_EQ(journal, (std::vector<std::string>{"uc", "ub", "ua"}));
  EXPECT_EQ(stack.index, -1);
  journal.clear();
  stack.Redo();
  stack.Redo();
  EXPECT_EQ(journal, (std::vector<std::string>{"ra", "rb"}));
  EXPECT_EQ(stack.index, 1);
}

TEST_F(UndoStack, ANewActionDropsTheRedoBranch) {
  Add("a");
  Add("b");
  Add("c");
  stack.Undo();
  stack.Undo();
  Add("d");
  // Two undos took the index from 2 to 0, so adding d drops b and c and moves the index to 1.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(stack.index, 1);
  stack.Redo(); // nothing after d
  EXPECT_TRUE(journal.empty());
}

TEST_F(UndoStack, TheIndexMovesEvenWhenAnActionAnswersFalse) {
  Add("a", false);
  Add("b", false);
  stack.Undo();
  EXPECT_EQ(stack.index, 0);
  stack.Undo();
  EXPECT_EQ(stack.index, -1);
  stack.Redo();
  EXPECT_EQ(stack.index, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"ub", "ua", "ra"}));
}

TEST_F(UndoStack, ALimitDropsTheOldestAndKeepsTheIndex) {
  stack.limit = 2;
  Add("a");
  Add("b");
  EXPECT_EQ(stack.index, 1);
  // The third action would make the index 2, but a is dropped from the front, so 1 still points at
  // the newest.
  Add("c");
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(stack.index, 1);
  stack.Undo();
  EXPECT_EQ(journal, std::vector<std::string>{"uc"});
}

TEST_F(UndoStack, SwitchedOffItAddsUndoesAndRedoesNothing) {
  Add("a");
  stack.enabled = false;
  Add("b");
  stack.Undo();
  stack.Redo();
  EXPECT_EQ(stack.actions.size(), 1u);
  EXPECT_EQ(stack.index, 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(UndoStack, ClearReleasesEveryAction) {
  auto *step = new Step(journal, "a");
  stack.AddAction(RefPtr<UndoableAction>(step, true));
  // One reference is the test's, from new, and one is the stack's; the temporary RefPtr has
  // released its own.
  EXPECT_EQ(step->GetReferenceCount(), 2);
  stack.Clear();
  EXPECT_EQ(step->GetReferenceCount(), 1);
  EXPECT_EQ(stack.index, -1);
  EXPECT_TRUE(stack.actions.empty());
  step->Release();
}

TEST_F(UndoStack, NullActionRaisesTheNullPointerException) {
  stack.AddAction(RefPtr<UndoableAction>());
  EXPECT_THROW(stack.Undo(), Poco::NullPointerException);
  // Set by hand so that Redo has the null entry at 0 ahead of it, wherever the failed Undo left
  // the index.
  stack.index = -1;
  EXPECT_THROW(stack.Redo(), Poco::NullPointerException);
}

} // namespace
