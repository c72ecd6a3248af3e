// The single-line text field and the multi-line text area: typing, deleting,
// committing, the silent SetText, the editable switch, undo and the factory
// kinds.

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using v::GUITextArea;
using v::GUITextField;

constexpr int kEnter = 257;
constexpr int kBackspace = 259;
constexpr int kKeypadEnter = 335;

v::Display::KeyEventData Press(int key) {
  v::Display::KeyEventData k;
  k.key = key;
  k.action = 2;
  return k;
}

struct Commits {
  bool OnCommit(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class TextFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    field.reset(new GUITextField);
    field->commitEvent.AddHandler(
        v::EventHandler<Commits, v::VoidEventArg>(&commits, &Commits::OnCommit));
  }
  std::unique_ptr<GUITextField, ViewDeleter> field;
  Commits commits;
};

TEST_F(TextFieldTest, TypingAppendsAndBackspaceRemovesOneCharacter) {
  field->OnTextInput("gr");
  field->OnTextInput("\xC3\xBC\xC3\x9F"); // two two-byte characters
  EXPECT_EQ(field->GetText(), "gr\xC3\xBC\xC3\x9F");
  EXPECT_TRUE(field->OnKey(Press(kBackspace)));
  EXPECT_EQ(field->GetText(), "gr\xC3\xBC");
  field->OnKey(Press(kBackspace));
  field->OnKey(Press(kBackspace));
  field->OnKey(Press(kBackspace));
  field->OnKey(Press(kBackspace)); // nothing left: nothing happens
  EXPECT_EQ(field->GetText(), "");
}

struct CommitCase {
  const char *what;
  int key;
};

class CommitKeys : public TextFieldTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitKeys, CommitsWhenTheTextChangedSinceTheLastCommit) {
  field->OnTextInput("42");
  EXPECT_TRUE(field->OnKey(Press(GetParam().key)));
  EXPECT_EQ(commits.count, 1);
  EXPECT_EQ(field->GetCommittedText(), "42");
  field->OnKey(Press(GetParam().key));
  EXPECT_EQ(commits.count, 1);
}

INSTANTIATE_TEST_SUITE_P(TextField, CommitKeys,
                         ::testing::Values(CommitCase{"Enter", kEnter},
                                           CommitCase{"KeypadEnter", kKeypadEnter}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(TextFieldTest, FocusLossCommitsOnlyAChange) {
  field->OnFocusLost();
  EXPECT_EQ(commits.count, 0);
  field->OnTextInput("x");
  field->OnFocusLost();
  EXPECT_EQ(commits.count, 1);
}

TEST_F(TextFieldTest, SetTextIsSilentAndBecomesTheCommittedText) {
  field->OnTextInput("typed");
  field->SetText("set");
  EXPECT_EQ(field->GetText(), "set");
  EXPECT_EQ(field->GetCommittedText(), "set");
  EXPECT_EQ(commits.count, 0);
  field->OnFocusLost();
  EXPECT_EQ(commits.count, 0);
  // The undo history went with it.
  field->Undo();
  EXPECT_EQ(field->GetText(), "set");
}

TEST_F(TextFieldTest, KeepsTheCompositionApartFromTheText) {
  field->OnTextInput("a");
  field->OnTextEdit("ka", 0, 2);
  EXPECT_EQ(field->GetText(), "a");
  EXPECT_EQ(field->GetCompositionText(), "ka");
  EXPECT_FALSE(field->AcceptsTab());
}

TEST_F(TextFieldTest, NotEditableIgnoresKeysTextAndUndo) {
  field->OnTextInput("ab");
  field->SetEditable(false);
  field->OnTextInput("c");
  field->OnTextEdit("d", 0, 1);
  EXPECT_FALSE(field->OnKey(Press(kBackspace)));
  field->Undo();
  field->SelectAll();
  field->DeleteBackward();
  EXPECT_EQ(field->GetText(), "ab");
  EXPECT_EQ(field->GetCompositionText(), "");
  // Selecting and copying still work.
  EXPECT_EQ(field->GetSelectedText(), "ab");
}

TEST_F(TextFieldTest, SelectionIsTheWholeTextAndTypingReplacesIt) {
  field->OnTextInput("old");
  EXPECT_EQ(field->GetSelectedText(), "");
  field->SelectWord();
  EXPECT_EQ(field->GetSelectedText(), "old");
  field->OnTextInput("new");
  EXPECT_EQ(field->GetText(), "new");
  EXPECT_EQ(field->GetSelectedText(), "");
  field->Undo();
  EXPECT_EQ(field->GetText(), "old");
  field->Redo();
  EXPECT_EQ(field->GetText(), "new");
}

// Keys and typing reach the area through the key protocol; here only what
// the area itself promises: it keeps Tab, and its text never holds tabs,
// whether or not it is editable (the log views set text while read-only).
TEST(TextArea, TakesTabAndExpandsTheTabsOfItsText) {
  std::unique_ptr<GUITextArea, ViewDeleter> area(new GUITextArea);
  EXPECT_TRUE(area->IsEditable());
  EXPECT_TRUE(area->AcceptsTab());
  area->SetText("a\n\tb");
  EXPECT_EQ(area->GetText(), "a\n    b\n");
  area->SetEditable(false);
  area->SetText("c\td");
  EXPECT_EQ(area->GetText(), "c   d\n");
}

TEST(TextViews, FactoryKindsMakeThem) {
  using Factory = v::FactoryBase<v::GUIView>;
  std::unique_ptr<v::GUIView, ViewDeleter> field(Factory::CreateKind("textField"));
  std::unique_ptr<v::GUIView, ViewDeleter> area(Factory::CreateKind("textArea"));
  EXPECT_NE(dynamic_cast<GUITextField *>(field.get()), nullptr);
  EXPECT_NE(dynamic_cast<GUITextArea *>(area.get()), nullptr);
  EXPECT_EQ(Factory::GetKindName(*field), "textField");
}

} // namespace
