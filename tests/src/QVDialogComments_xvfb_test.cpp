// The comments dialog over the application's current document: what OK
// stores, when the document hears of it, what Escape leaves, and the
// preference its check box writes at once.
#include "QVDialogComments.h"

#include "QVDocument.h"
#include "Quorvane.h"

#include "QVModelTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIButton.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommentsDialogOnDocument : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->AddDocument(QVDocument::CreateDefault()); // the application owns it
    doc = app->GetCurrentDocument();
    doc->author = "Bea";
    doc->comment = "  indented\nsecond";
    doc->commentsChanged.AddHandler(v::EventHandler<CommentsDialogOnDocument, v::VoidEventArg>(
        this, &CommentsDialogOnDocument::OnChanged));
    dialog = new QVDialogComments;
    dialog->OnAttach();
  }
  void TearDown() override {
    if (dialog != nullptr)
      dialog->Release();
    StopListening();
    modeltest::ModelTest::TearDown();
  }
  // Stops counting the document's events and forgets it.
  void StopListening() {
    if (doc != nullptr)
      doc->commentsChanged.RemoveHandler(v::EventHandler<CommentsDialogOnDocument, v::VoidEventArg>(
          this, &CommentsDialogOnDocument::OnChanged));
    doc = nullptr;
  }
  bool OnChanged(void *sender, v::VoidEventArg &) {
    EXPECT_EQ(sender, doc);
    ++changes;
    return false;
  }
  void PressOK() { dialog->OnButtonClicked(dialog->okButton, false); }

  QVDocument *doc = nullptr;
  QVDialogComments *dialog = nullptr;
  int changes = 0;
};

// Another project opened while the dialog is up (handed over by a second
// start) replaces the document it shows: OK then stores nothing, and the
// new document keeps its own author and comment.
TEST_F(CommentsDialogOnDocument, OKAfterItsDocumentWasReplacedLeavesTheNewDocumentAlone) {
  dialog->commentArea->SetText("edited for Bea's project");
  QVDocument *next = QVDocument::CreateDefault();
  next->author = "Cy";
  next->comment = "the new project's own";
  app->AddDocument(next);
  StopListening();
  app->RemoveDocument(0);
  ASSERT_EQ(app->GetCurrentDocument(), next);

  PressOK();
  EXPECT_EQ(next->author, "Cy");
  EXPECT_EQ(next->comment, "the new project's own");

  // Presented again, it shows the new document.
  dialog->OnAttach();
  EXPECT_EQ(dialog->authorField->GetText(), "Cy");
}

TEST_F(CommentsDialogOnDocument, OKStoresEachChangedFieldWithoutItsTrailingWhitespace) {
  EXPECT_EQ(dialog->authorField->GetText(), "Bea");
  dialog->authorField->SetText("Ann  ");
  dialog->commentArea->SetText("  keep the indent\n\n \n");
  PressOK();
  EXPECT_EQ(doc->author, "Ann");
  EXPECT_EQ(doc->comment, "  keep the indent");
  EXPECT_EQ(changes, 2) << "one event for each changed field";

  // Presented again: the fields come from the document.
  dialog->OnAttach();
  EXPECT_EQ(dialog->authorField->GetText(), "Ann");
  PressOK();
  EXPECT_EQ(changes, 2) << "OK without changes fires nothing";
  dialog->authorField->SetText("Ann \t\r\n");
  PressOK();
  EXPECT_EQ(changes, 2) << "trailing whitespace alone is no change";
}

TEST_F(CommentsDialogOnDocument, EscapeAfterEditingStoresNothing) {
  dialog->authorField->SetText("Carl");
  dialog->commentArea->SetText("other");
  dialog->NotifyResult(v::GUIDialogButton::Cancel); // what Escape does
  EXPECT_EQ(doc->author, "Bea");
  EXPECT_EQ(doc->comment, "  indented\nsecond");
  EXPECT_EQ(changes, 0);
}

// Counts the configuration notifications for one key.
struct KeyCounter {
  void On(v::ConfigNotification *n) { count += n->GetKey() == "general.comments.show" ? 1 : 0; }
  int count = 0;
};

TEST_F(CommentsDialogOnDocument, TheCheckBoxWritesThePreferenceAtOnceAndOnlyOnAChange) {
  v::Config &config = app->GetConfig();
  config.SetBool(v::Pref::GeneralCommentsShow, true);
  v::NotificationQueue &queue = app->GetNotificationQueue();
  queue.Dispatch();
  KeyCounter counter;
  queue.AddObserver(
      v::NotificationHandler<KeyCounter, v::ConfigNotification>(&counter, &KeyCounter::On));
  dialog->OnAttach();
  EXPECT_TRUE(dialog->showCheckbox->isChecked);

  v::VoidEventArg none;
  dialog->OnShowToggled(dialog->showCheckbox, none); // its current value
  queue.Dispatch();
  EXPECT_EQ(counter.count, 0);
  for (bool state : {false, true}) {
    dialog->showCheckbox->SetChecked(state);
    dialog->showCheckbox->toggledEvent.Notify(dialog->showCheckbox);
    EXPECT_EQ(config.GetBool(v::Pref::GeneralCommentsShow, !state), state) << "before any button";
  }
  queue.Dispatch();
  EXPECT_EQ(counter.count, 2) << "two toggles, two notifications";
  dialog->NotifyResult(v::GUIDialogButton::Cancel);
  EXPECT_TRUE(config.GetBool(v::Pref::GeneralCommentsShow, false)) << "kept after Escape";
  queue.RemoveObserver(
      v::NotificationHandler<KeyCounter, v::ConfigNotification>(&counter, &KeyCounter::On));
}

} // namespace
