// The comments dialog's build and texts, without an application: its
// fields, its only button and its check box, in both interface languages,
// and the trimming OK applies.
#include "QVDialogComments.h"

#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each fixture test builds the dialog afresh and reads its views directly, so the expectations
// cover what construction sets up and what Present refreshes. The interface language is one shared
// value that the texts depend on, so the fixture resets it after each test. The trimming cases
// call a static function and need neither dialog nor fixture.
class CommentsDialog : public dialogtest::DialogTest {
protected:
  // Language 0 goes back before the base class tears down; a test that stored 1 would otherwise
  // change the texts a later test expects.
  void TearDown() override {
    QVLanguage.store(0);
    dialogtest::DialogTest::TearDown();
  }
};

TEST_F(CommentsDialog, HasAuthorCommentsAndTheCheckBoxLeftOfTheOnlyButton) {
  widgettest::Held<QVDialogComments> dialog(new QVDialogComments);
  EXPECT_EQ(dialog->frame.z, 400.0f);
  EXPECT_EQ(dialog->frame.w, 305.0f);
  EXPECT_TRUE(dialog->okButton->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(dialog->cancelButton->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(dialog->otherButton->GetFlag(v::GUIViewFlag::Visible));
  // front() on an empty container is undefined, so the bar must be shown to have children first.
  ASSERT_FALSE(dialog->buttonsView->children.empty());
  EXPECT_EQ(dialog->buttonsView->children.front(), dialog->showCheckbox);
  auto *icon = dynamic_cast<v::GUILabel *>(dialog->headerView->children.front());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->text, "\xEE\xA4\xA2");

  v::GUIView *container = dialog->contentView->FindView("container");
  ASSERT_NE(container, nullptr);
  // Captions and inputs alternate: 0 and 2 are labels, 1 and 3 the fields they name. The size is
  // asserted so the indexes stay in range.
  ASSERT_EQ(container->children.size(), 4u);
  EXPECT_EQ(container->children[1], dialog->authorField);
  EXPECT_EQ(container->children[3], dialog->commentArea);
  EXPECT_TRUE(dialog->commentArea->IsEditable());
  EXPECT_FALSE(dialog->commentArea->mWordWrap);
}

TEST_F(CommentsDialog, TextsFollowTheInterfaceLanguage) {
  const struct {
    int language;
    const char *title, *author, *comments, *show;
  } cases[] = {
      {0, "Comments", "Author:", "Comments:", "Show after loading"},
      {1, "コメント", "作成者:", "コメント:", "読込みの後に表示"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    widgettest::Held<QVDialogComments> dialog(new QVDialogComments);
    v::GUIView *container = dialog->contentView->FindView("container");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(dialog->titleLabel->text, c.title);
    EXPECT_EQ(static_cast<v::GUILabel *>(container->children[0])->text, c.author);
    EXPECT_EQ(static_cast<v::GUILabel *>(container->children[2])->text, c.comments);
    EXPECT_EQ(dialog->showCheckbox->title, c.show);
  }
}

TEST_F(CommentsDialog, WithoutAnApplicationItShowsEmptyFieldsAndAnUncheckedBox) {
  widgettest::Held<QVDialogComments> dialog(new QVDialogComments);
  // Other values go in first, so the empty field and cleared box below must come from Present, not
  // from construction.
  dialog->authorField->SetText("Ann");
  dialog->showCheckbox->SetChecked(true);
  dialog->Present();
  Draw();
  EXPECT_EQ(dialog->authorField->GetText(), "");
  EXPECT_EQ(dialog->commentArea->GetText(), "\n");
  EXPECT_FALSE(dialog->showCheckbox->isChecked);
  dialog->Dismiss();
}

TEST(CommentsDialogText, TrailingWhitespaceGoesLeadingStays) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"Ann  ", "Ann"}, {"  Ann", "  Ann"}, {"line\n\n\n", "line"},          {"a \t\n\v\f\r", "a"},
      {" \t\n", ""},    {"", ""},           {"one\n  two \n", "one\n  two"},
  };
  // Only the end is cut: "one\n  two \n" loses its last space and newline, while the inner newline
  // and the indent stay.
  for (const auto &c : cases)
    EXPECT_EQ(QVDialogComments::TrimEnd(c.in), c.out) << c.in;
}

} // namespace
