// The in-window file browser: what it lists and how it answers a request.

#include "QVFileBrowserView.h"

#include "QVFileNotification.h"
#include "QVModelTestSupport.h"
#include "QVUtil.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

struct Answers {
  void On(QVFileNotification *n) {
    seen.push_back(std::to_string(n->GetKind()) + " " + n->GetPath() + " " +
                   std::to_string(n->GetFileType()));
  }
  std::vector<std::string> seen;
};

class FileBrowser : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    folder = Poco::TemporaryFile::tempName() + "/";
    Poco::File(folder).createDirectories();
    for (const char *name : {"b.qvproj", "a.xml", "notes.txt", ".hidden.qvproj"})
      std::ofstream(folder + name) << "x";
    app->GetProperties()["docPath"] = folder;
    browser.reset(new QVFileBrowserView);
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<Answers, QVFileNotification>(&answers, &Answers::On));
  }
  void TearDown() override {
    if (app)
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<Answers, QVFileNotification>(&answers, &Answers::On));
    browser.reset();
    Poco::File(folder).remove(true);
    modeltest::ModelTest::TearDown();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (v::GUIView *view : browser->mEntries->children)
      names.push_back(view->name);
    return names;
  }
  void Release(v::GUIView *button) {
    bool pressed = false;
    browser->OnButton(button, pressed);
  }

  std::string folder;
  std::unique_ptr<QVFileBrowserView, ViewDeleter> browser;
  Answers answers;
};

TEST_F(FileBrowser, AnOpenRequestListsTheTypesFilesAndAnswersWithTheChosenPath) {
  const QVFileType project = QVUtil::FILE_PROJECT;

  auto *request = new QVFileNotification(0, "", project);
  browser->ShowOpen(project, request);
  request->Release();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.xml", "b.qvproj"}));

  browser->SetVisible(true);
  Release(browser->mEntries->children[1]);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(answers.seen, std::vector<std::string>{"0 " + folder + "b.qvproj 2"});
  EXPECT_FALSE(browser->GetFlag(v::GUIViewFlag::Visible));
}

TEST_F(FileBrowser, ASaveRequestAnswersWithTheNameAndCancelAnswersNothing) {
  auto *request = new QVFileNotification(2, "", 2);
  browser->ShowSave(2, "new.qvproj", request);
  request->Release();
  EXPECT_EQ(browser->mNameField->GetText(), "new.qvproj");
  // An entry names the file; the Save button answers.
  Release(browser->mEntries->children[0]);
  EXPECT_EQ(browser->mNameField->GetText(), "a.xml");
  Release(browser->mSaveButton);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(answers.seen, std::vector<std::string>{"2 " + folder + "a.xml 2"});

  answers.seen.clear();
  browser->SetVisible(true);
  Release(browser->mCancelButton);
  app->GetNotificationQueue().Dispatch();
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_FALSE(browser->GetFlag(v::GUIViewFlag::Visible));
}

} // namespace
