// The comments dialog shows author and comment, taken from the current
// document each time it is attached.
#include "QVDialogComments.h"

#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextArea.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CommentsDialog : public dialogtest::DialogTest {};

TEST_F(CommentsDialog, ShowsAuthorAndCommentReadOnlyWithOnlyTheOKButton) {
  widgettest::Held<QVDialogComments> dialog(new QVDialogComments);
  dialog->SetTexts("Ann", "first line\nsecond line");
  EXPECT_EQ(dialog->authorLabel->text, std::string(QVText(kAuthor)) + ": Ann");
  // The area gives its text back with a line end after the last row.
  EXPECT_EQ(dialog->commentArea->GetText(), "first line\nsecond line\n");
  EXPECT_FALSE(dialog->commentArea->IsEditable());
  EXPECT_TRUE(dialog->okButton->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(dialog->cancelButton->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(dialog->otherButton->GetFlag(v::GUIViewFlag::Visible));
}

TEST_F(CommentsDialog, WithoutAnApplicationItShowsEmptyTextsWhenPresented) {
  widgettest::Held<QVDialogComments> dialog(new QVDialogComments);
  dialog->SetTexts("Ann", "old");
  dialog->Present();
  Draw();
  EXPECT_EQ(dialog->authorLabel->text, std::string(QVText(kAuthor)) + ": ");
  EXPECT_EQ(dialog->commentArea->GetText(), "\n");
  dialog->Dismiss();
}

} // namespace
