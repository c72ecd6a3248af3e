// Choosing a row of the sample catalogue: samples replace the document and
// open unmodified and untitled, links go to the desktop (web pages only),
// separators and unknown names change nothing.
#include "Quorvane.h"

#include "QVDialogComments.h"
#include "QVDocument.h"
#include "QVModelTestSupport.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"

#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> &Opened() {
  static std::vector<std::string> opened;
  return opened;
}

void RecordOpen(const std::string &url) {
  Opened().push_back(url);
}

class StockMenu : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    Opened().clear();
    previous_ = v::Platform::SetOpenURLFunction(&RecordOpen);
    app->AddDocument(QVDocument::CreateDefault());
    first_ = app->GetCurrentDocument();
  }
  void TearDown() override {
    v::Platform::SetOpenURLFunction(previous_);
    modeltest::ModelTest::TearDown();
  }

  void Choose(const std::string &file) {
    QVStockMenuNotification notification(file);
    app->OnStockMenu(&notification);
    DeliverEvents();
  }

  QVDocument *first_ = nullptr;
  v::Platform::OpenURLFunction previous_ = nullptr;
};

TEST_F(StockMenu, ASampleReplacesTheDocumentAndOpensUnmodifiedWithoutAPath) {
  Choose("QV - MIDI Input.qvproj");
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  QVDocument *sample = app->GetCurrentDocument();
  ASSERT_NE(sample, nullptr);
  EXPECT_NE(sample, first_);
  EXPECT_FALSE(sample->IsModified());
  EXPECT_TRUE(sample->path.empty());
  EXPECT_EQ(sample->GetDisplayName(), "Untitled");
  EXPECT_FALSE(sample->comment.empty());
  EXPECT_TRUE(Opened().empty());

  // A second sample replaces the first one in turn.
  Choose("QV - Compute Mandelbrot.qvproj");
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  EXPECT_NE(app->GetCurrentDocument(), sample);
  EXPECT_EQ(app->GetCurrentDocument()->GetPasses().size(), 2u);
}

// A sample waiting behind the save question: Cancel keeps the changed
// document, Don't Save opens the sample in its place.
TEST_F(StockMenu, ASampleWaitingForTheSaveQuestionOpensOnlyWhenTheChangesAreDropped) {
  first_->author = "changed";
  ASSERT_TRUE(first_->IsModified());
  app->mPendingAction = 4;
  app->mPendingPath = "QV - MIDI Input.qvproj";
  v::GUIDialogButton::Type answer = v::GUIDialogButton::Cancel;
  app->OnSaveQuestionAnswer(nullptr, answer);
  DeliverEvents();
  EXPECT_EQ(app->GetCurrentDocument(), first_);
  EXPECT_EQ(app->mPendingAction, 0);

  app->mPendingAction = 4;
  app->mPendingPath = "QV - MIDI Input.qvproj";
  answer = v::GUIDialogButton::Other;
  app->OnSaveQuestionAnswer(nullptr, answer);
  DeliverEvents();
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  EXPECT_NE(app->GetCurrentDocument(), first_);
  EXPECT_FALSE(app->GetCurrentDocument()->IsModified());
  EXPECT_TRUE(app->GetCurrentDocument()->path.empty());
  EXPECT_EQ(app->mPendingAction, 0);
}

// Separators, unknown names and addresses of other schemes leave the
// document in place and open nothing; web addresses go to the desktop
// unchanged, as one argument.
TEST_F(StockMenu, OnlyWebAddressesLeaveTheProgramAndNothingElseChangesTheDocument) {
  const struct {
    const char *file;
    bool opened;
  } cases[] = {
      {"separator", false},
      {"https://en.wikipedia.org/wiki/Perlin_noise", true},
      {"http://example.org/a b;c", true},
      {"httpd.conf", false},
      {"http", false},
      {"https:", false},
      {"file:///etc/passwd", false},
      {"QV - No Such Sample.qvproj", false},
      {"", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Opened().clear();
    Choose(c.file);
    ASSERT_EQ(app->GetDocuments().size(), 1u);
    EXPECT_EQ(app->GetCurrentDocument(), first_);
    EXPECT_EQ(Opened(), c.opened ? std::vector<std::string>{c.file} : std::vector<std::string>{});
  }
}

TEST_F(StockMenu, EveryLinkRowOfTheCatalogueOpensItsAddress) {
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (!IsStockLink(row.file))
      continue;
    Opened().clear();
    Choose(row.file);
    EXPECT_EQ(Opened(), std::vector<std::string>{row.file});
  }
  EXPECT_EQ(app->GetCurrentDocument(), first_);
}

TEST_F(StockMenu, WithSeveralDocumentsOpenTheSampleTakesThePlaceOfTheFirst) {
  app->AddDocument(QVDocument::CreateDefault());
  app->SelectDocument(1);
  QVDocument *second = app->GetCurrentDocument();
  app->LoadStock("PAT - Polar Rings.qvproj");
  DeliverEvents();
  ASSERT_EQ(app->GetDocuments().size(), 2u);
  EXPECT_EQ(app->GetDocuments()[0], second);
  // Removing a document before the current one keeps the current one.
  EXPECT_EQ(app->GetCurrentDocument(), second);
  EXPECT_FALSE(app->GetDocuments()[1]->IsModified());
}

// The comments dialog reads the sample's author and comment when it is
// attached.
TEST_F(StockMenu, TheCommentsDialogShowsTheLoadedSamplesAuthorAndComment) {
  app->LoadStock("NOI - Value Clouds.qvproj");
  DeliverEvents();
  const QVDocument *sample = app->GetCurrentDocument();
  ASSERT_NE(sample, nullptr);
  ASSERT_FALSE(sample->author.empty());
  auto *dialog = new QVDialogComments;
  dialog->OnAttach();
  EXPECT_EQ(dialog->authorField->GetText(), sample->author);
  EXPECT_EQ(dialog->commentArea->GetText(), sample->comment + "\n");
  dialog->Release();
}

} // namespace
