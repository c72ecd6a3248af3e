// The in-window file browser: what it lists, how it answers open and save
// requests (names that would leave the folder refused, existing files only
// after the overwrite question), the long press, and the platform handler
// that sends requests to it when no dialog program can be run.

#include "QVFileBrowserView.h"

#include "NotificationHelperImpl.h"
#include "QVDialbayPanelView.h"
#include "QVFileImportNotification.h"
#include "QVFileNotification.h"
#include "QVRenderTestSupport.h"
#include "QVRootView.h"
#include "QVUtil.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include "qvtest_FakeClock.h"
#include "qvtest_FakeDisplay.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gmock/gmock.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ::testing::ElementsAre;

// What reached the application's own queue, one line each.
struct Answers {
  void OnFile(QVFileNotification *n) {
    seen.push_back(std::to_string(n->GetKind()) + " " + n->GetPath() + " " +
                   std::to_string(n->GetFileType()) + " " +
                   n->GetValues().GetString("tag", "-"));
  }
  void OnNew(v::NewNotification *) { seen.push_back("new"); }
  std::vector<std::string> seen;
};

// What reached the platform request queue.
struct Requests {
  void OnImport(QVFileImportNotification *n) { imports.push_back(n->GetKind()); }
  std::vector<int> imports;
};

class FileBrowser : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    folder = Poco::TemporaryFile::tempName() + "/";
    Poco::File(folder + "sub").createDirectories();
    for (const char *name : {"b.qvproj", "A.qvproj", "X.QVPROJ", "c.txt", ".h.qvproj"})
      std::ofstream(folder + name) << "x";
    ASSERT_EQ(mkfifo((folder + "pipe.qvproj").c_str(), 0600), 0);
    app->GetProperties()["docPath"] = folder;
    app->SetNotificationQueue(&platform);
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    gui = display->GetGUI();
    app->mGUI = gui;
    browser = new QVFileBrowserView;
    browser->SetFrame({0, 0, 400, 600});
    gui->AddView(browser);
    gui->LayoutIfNeeded();
    v::NotificationQueue &own = app->GetNotificationQueue();
    own.AddObserver(
        v::NotificationHandler<Answers, QVFileNotification>(&answers, &Answers::OnFile));
    own.AddObserver(
        v::NotificationHandler<Answers, v::NewNotification>(&answers, &Answers::OnNew));
    platform.AddObserver(v::NotificationHandler<Requests, QVFileImportNotification>(
        &requests, &Requests::OnImport));
  }
  void TearDown() override {
    if (app) {
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<Answers, QVFileNotification>(&answers, &Answers::OnFile));
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<Answers, v::NewNotification>(&answers, &Answers::OnNew));
      app->SetNotificationQueue(nullptr);
      app->mGUI = nullptr;
    }
    platform.RemoveAllObservers();
    if (gui != nullptr) {
      gui->ClosePopups();
      gui->DismissModal(nullptr);
    }
    if (browser != nullptr) {
      gui->RemoveView(browser);
      browser->Release();
    }
    display.reset();
    if (!folder.empty())
      Poco::File(folder).remove(true);
    rendertest::RenderModelTest::TearDown();
  }

  // A request with a value the answers must carry.
  static QVFileNotification *NewRequest(int kind, int type) {
    auto *request = new QVFileNotification(kind, "", type);
    request->GetValues()["tag"] = std::string("kept");
    return request;
  }
  void Open(int type) {
    QVFileNotification *request = NewRequest(0, type);
    browser->ShowOpen(type, request);
    request->Release();
    browser->SetVisible(true);
  }
  void Save(const std::string &proposed = "") {
    QVFileNotification *request = NewRequest(2, QVUtil::FILE_PROJECT);
    browser->ShowSave(QVUtil::FILE_PROJECT, proposed, request);
    request->Release();
    browser->SetVisible(true);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (v::GUIView *view : browser->mEntries->children)
      names.push_back(view->name);
    return names;
  }
  v::GUIButton *Entry(const std::string &name) const {
    for (v::GUIView *view : browser->mEntries->children)
      if (view->name == name)
        return static_cast<v::GUIButton *>(view);
    ADD_FAILURE() << "no entry " << name;
    return nullptr;
  }
  // A press and release on the button, as its clicked event reports them.
  void Click(v::GUIView *button, QVFileBrowserView *on = nullptr) {
    QVFileBrowserView *target = on != nullptr ? on : browser;
    bool pressed = true;
    target->OnButton(button, pressed);
    pressed = false;
    target->OnButton(button, pressed);
  }
  void Deliver() {
    platform.Dispatch();
    app->GetNotificationQueue().Dispatch();
  }
  void SaveAs(const std::string &name) {
    browser->mNameField->SetText(name);
    Click(browser->mSaveButton);
    Deliver();
  }
  bool Shown() const { return browser->GetFlag(v::GUIViewFlag::Visible); }
  bool RowShown(const v::GUIView *row) const { return row->GetFlag(v::GUIViewFlag::Visible); }

  std::string folder;
  v::NotificationQueue platform;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  QVFileBrowserView *browser = nullptr; // one reference of the test's, one of the GUI's
  Answers answers;
  Requests requests;
};

TEST_F(FileBrowser, OpenListsOnlyTheRegularVisibleFilesOfTheTypeAndAnswersWithACopy) {
  Open(QVUtil::FILE_PROJECT);
  // Capitals sort first; the extension is compared in small letters; the
  // folder, the hidden file, the pipe and the text file are left out.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A.qvproj", "X.QVPROJ", "b.qvproj"}));
  const auto *icon = static_cast<v::GUILabel *>(Entry("A.qvproj")->children.front());
  EXPECT_EQ(icon->text, "\xEE\xA4\xA4");
  EXPECT_TRUE(RowShown(browser->mImportRow));
  EXPECT_TRUE(RowShown(browser->mNewRow));
  EXPECT_FALSE(RowShown(browser->mSaveRow));

  Click(Entry("X.QVPROJ"));
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("0 " + folder + "X.QVPROJ 2 kept"));
  EXPECT_FALSE(Shown());

  // Shader sources: no "new" row; the same folder lists what that type takes.
  Open(QVUtil::FILE_SHADER);
  EXPECT_FALSE(RowShown(browser->mNewRow));
  EXPECT_TRUE(RowShown(browser->mImportRow));
  EXPECT_EQ(Listed(), std::vector<std::string>{"c.txt"});
  EXPECT_FALSE(RowShown(browser->mEmptyLabel));
}

// A listing without an entry says so and names the folder; the line goes
// once a file of the type is there.
TEST_F(FileBrowser, AnEmptyListingNamesTheFolderItLookedIn) {
  Open(QVUtil::FILE_IMAGE);
  EXPECT_EQ(Listed(), std::vector<std::string>{});
  EXPECT_TRUE(RowShown(browser->mEmptyLabel));
  EXPECT_EQ(browser->mEmptyLabel->text, "No files in '" + folder + "'");
  std::ofstream(folder + "p.png") << "x";
  Open(QVUtil::FILE_IMAGE);
  EXPECT_EQ(Listed(), std::vector<std::string>{"p.png"});
  EXPECT_FALSE(RowShown(browser->mEmptyLabel));
}

TEST_F(FileBrowser, ImportNewAndCancelGoWhereTheyBelong) {
  Open(QVUtil::FILE_PROJECT);
  for (v::GUIView *button : browser->mImportRow->children)
    Click(button);
  Deliver();
  // The text button and the file icon import a file, the image icon an image.
  EXPECT_THAT(requests.imports, ElementsAre(0, 0, 3));
  EXPECT_TRUE(Shown());

  // An import notification on the own queue lists the folder again.
  std::ofstream(folder + "new.qvproj") << "x";
  app->GetNotificationQueue().Post(new QVFileImportNotification(0));
  Deliver();
  EXPECT_EQ(Listed().size(), 4u);

  Click(browser->mNewRow->children.front());
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("new"));
  EXPECT_FALSE(Shown());

  // Cancel answers as a dismissed dialog does: an empty path.
  answers.seen.clear();
  Open(QVUtil::FILE_SHADER);
  Click(browser->mCancelButton);
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("0  1 kept"));
  EXPECT_FALSE(Shown());
}

TEST_F(FileBrowser, SaveAppendsTheProjectSuffixUnlessTheNameEndsWithIt) {
  const struct {
    const char *typed;
    const char *written;
  } cases[] = {
      {"scene", "scene.qvproj"},
      {"scene.qvproj", "scene.qvproj"},
      {"scene.QVPROJ", "scene.QVPROJ.qvproj"},
      {"a b.v2", "a b.v2.qvproj"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    answers.seen.clear();
    Save();
    EXPECT_TRUE(RowShown(browser->mSaveRow));
    EXPECT_FALSE(RowShown(browser->mImportRow));
    EXPECT_FALSE(RowShown(browser->mNewRow));
    SaveAs(c.typed);
    EXPECT_THAT(answers.seen, ElementsAre("2 " + folder + c.written + " 2 kept"));
    EXPECT_FALSE(Shown());
  }
}

TEST_F(FileBrowser, NamesThatWouldLeaveTheFolderAreRefusedAndTheBrowserStaysOpen) {
  Save();
  for (const char *name : {"../evil", "a/b", "..", ".", "/tmp/x", "tab\there", "new\nline"}) {
    SCOPED_TRACE(name);
    SaveAs(name);
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(gui->GetModalView(), nullptr);
  }
  // An empty field does nothing either.
  SaveAs("");
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(Shown());
}

TEST_F(FileBrowser, AnExistingFileIsReplacedOnlyAfterTheOverwriteQuestion) {
  std::ofstream(folder + "scene.qvproj") << "x";
  Save();
  SaveAs("scene");
  v::GUIDialogAlert *alert = browser->mOverwriteAlert;
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(gui->GetModalView(), alert);
  // The name as typed, without the suffix.
  EXPECT_THAT(alert->messageView->GetText(), ::testing::HasSubstr("overwrite 'scene'?"));
  EXPECT_TRUE(answers.seen.empty());

  alert->NotifyResult(v::GUIDialogButton::Cancel);
  gui->DismissModal(alert);
  Deliver();
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(Shown());

  // Choosing the listed file while saving asks the same way.
  Click(Entry("scene.qvproj"));
  EXPECT_EQ(gui->GetModalView(), alert);
  EXPECT_EQ(browser->mOverwriteAlert, alert);
  alert->NotifyResult(v::GUIDialogButton::OK);
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("2 " + folder + "scene.qvproj 2 kept"));
  EXPECT_FALSE(Shown());
}

TEST_F(FileBrowser, SaveProposesTheGivenNameElseTheDocumentsDisplayName) {
  Save("given");
  EXPECT_EQ(browser->mNameField->GetText(), "given");
  // No current document: the field keeps its text.
  Save();
  EXPECT_EQ(browser->mNameField->GetText(), "given");
  app->AddDocument(new QVDocument);
  Save();
  EXPECT_EQ(browser->mNameField->GetText(), "Untitled");
}

TEST_F(FileBrowser, AHoldLongerThanTheLongPressOpensTheActionsAndItsReleaseOpensNothing) {
  qvtest::FakeClock clock;
  Open(QVUtil::FILE_PROJECT);
  // Children lay out before their parents: a few frames' worth.
  for (int frame = 0; frame < 3; ++frame)
    gui->LayoutIfNeeded();
  const auto centre = [](const v::GUIView *view) {
    return view->ConvertPointToRoot(
        {view->frame.x + view->frame.z / 2.0f, view->frame.y + view->frame.w / 2.0f});
  };

  // 800 ms is not yet a long press.
  glm::vec2 p = centre(Entry("A.qvproj"));
  display->Press(p.x, p.y);
  DeliverEvents();
  ASSERT_TRUE(Entry("A.qvproj")->on);
  clock.Advance(800.0);
  browser->DetectLongPress();
  EXPECT_TRUE(gui->GetPopups().empty());
  clock.Advance(1.0);
  browser->DetectLongPress();
  ASSERT_EQ(gui->GetPopups().size(), 1u);
  v::GUIMenu *menu = browser->mActionsMenu;
  EXPECT_EQ(gui->GetPopups().front(), menu);
  EXPECT_TRUE(menu->IsItemVisible(menu->IndexOfItemWithName("export_xml")));
  EXPECT_EQ(menu->GetItemTitle(0), "Actions...");
  EXPECT_FALSE(menu->IsItemEnabled(0));
  display->Release(p.x, p.y);
  DeliverEvents();
  Deliver();
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(Shown());
  // "Delete" is offered but removes nothing.
  menu->highlightedIndex = menu->IndexOfItemWithName("delete");
  menu->itemChosenEvent.Notify(menu);
  Deliver();
  EXPECT_TRUE(Poco::File(folder + "A.qvproj").exists());
  EXPECT_TRUE(answers.seen.empty());
  gui->ClosePopups();

  // A file that is not a project offers no XML export. The request still
  // waiting is let go with an empty path, as a dismissed dialog answers.
  Open(0);
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("0  2 kept"));
  answers.seen.clear();
  for (int frame = 0; frame < 3; ++frame)
    gui->LayoutIfNeeded();
  p = centre(Entry("c.txt"));
  display->Press(p.x, p.y);
  DeliverEvents();
  clock.Advance(801.0);
  browser->DetectLongPress();
  ASSERT_EQ(gui->GetPopups().size(), 1u);
  EXPECT_FALSE(menu->IsItemVisible(menu->IndexOfItemWithName("export_xml")));
  display->Release(p.x, p.y);
  DeliverEvents();
  gui->ClosePopups();

  // A press released before the time is an ordinary click.
  p = centre(Entry("b.qvproj"));
  display->Press(p.x, p.y);
  DeliverEvents();
  clock.Advance(100.0);
  browser->DetectLongPress();
  display->Release(p.x, p.y);
  DeliverEvents();
  Deliver();
  EXPECT_TRUE(gui->GetPopups().empty());
  EXPECT_THAT(answers.seen, ElementsAre("0 " + folder + "b.qvproj 0 kept"));
}

// Without a dialog program the platform handler hands open requests and
// project saves to the window's browser; a cancelled dialog still answers.
class NoDialogProgram : public FileBrowser {
protected:
  struct Dialogs : v::Platform::DialogProvider {
    bool ShowMessageBox(const std::string &, const std::string &) override { return true; }
    v::Platform::FileDialogAnswer RunFileDialog(const v::Platform::FileDialogRequest &) override {
      ++runs;
      return {status, {}};
    }
    v::Platform::FileDialogAnswer::Status status = v::Platform::FileDialogAnswer::Unavailable;
    int runs = 0;
  };
  void SetUp() override {
    FileBrowser::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    root.reset(new QVRootView);
    app->mRootView = root.get();
    app->SetNotificationQueue(&handler.GetNotificationQueue());
    previous = v::Platform::SetDialogProvider(&dialogs);
  }
  void TearDown() override {
    if (app) {
      v::Platform::SetDialogProvider(previous);
      app->mRootView = nullptr;
    }
    root.reset();
    FileBrowser::TearDown();
  }
  void Request(int kind, const std::string &path, int type) {
    auto *request = new QVFileNotification(kind, path, type);
    request->GetValues()["tag"] = std::string("kept");
    app->PostNotification(request);
    handler.GetNotificationQueue().Dispatch();
    app->GetNotificationQueue().Dispatch();
  }

  struct ViewDeleter {
    void operator()(v::GUIView *view) const { view->Release(); }
  };
  NotificationHelperImpl handler;
  Dialogs dialogs;
  v::Platform::DialogProvider *previous = nullptr;
  std::unique_ptr<QVRootView, ViewDeleter> root;
};

TEST_F(NoDialogProgram, OpenAndProjectSaveRequestsReachTheBrowser) {
  QVFileBrowserView *inWindow = root->mFileBrowser;
  const auto shown = [](const v::GUIView *view) { return view->GetFlag(v::GUIViewFlag::Visible); };
  app->GetConfig().SetBool(v::Pref::GeneralUiDialbaypanel, false);
  app->GetNotificationQueue().Dispatch();
  ASSERT_FALSE(shown(root->mMainSplit->secondPane));

  Request(0, "", QVUtil::FILE_PROJECT);
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(shown(inWindow));
  EXPECT_FALSE(shown(root->mDialbayPanel));
  // The pane shows the browser even while the Dialbay panel is switched off.
  EXPECT_TRUE(shown(root->mMainSplit->secondPane));
  EXPECT_TRUE(shown(inWindow->mImportRow));
  ASSERT_EQ(inWindow->mEntries->children.size(), 3u);
  Click(inWindow->mEntries->children.front(), inWindow);
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("0 " + folder + "A.qvproj 2 kept"));
  EXPECT_FALSE(shown(inWindow));
  EXPECT_FALSE(shown(root->mMainSplit->secondPane));

  answers.seen.clear();
  Request(2, "/somewhere/old.qvproj", QVUtil::FILE_PROJECT);
  EXPECT_TRUE(shown(inWindow));
  EXPECT_TRUE(shown(inWindow->mSaveRow));
  EXPECT_EQ(inWindow->mNameField->GetText(), "old.qvproj");
  inWindow->mNameField->SetText("fresh");
  bool pressed = false;
  inWindow->OnButton(inWindow->mSaveButton, pressed);
  Deliver();
  EXPECT_THAT(answers.seen, ElementsAre("2 " + folder + "fresh.qvproj 2 kept"));
  EXPECT_EQ(dialogs.runs, 2);
}

TEST_F(NoDialogProgram, OtherSavesAndCancelledDialogsAnswerEmpty) {
  // A shader text cannot be saved by the project browser.
  Request(2, "Untitled.txt", QVUtil::FILE_SHADER);
  EXPECT_THAT(answers.seen, ElementsAre("2  1 kept"));
  EXPECT_FALSE(root->mFileBrowser->GetFlag(v::GUIViewFlag::Visible));

  answers.seen.clear();
  dialogs.status = v::Platform::FileDialogAnswer::Cancelled;
  Request(0, "", QVUtil::FILE_PROJECT);
  Request(2, "a.qvproj", QVUtil::FILE_PROJECT);
  EXPECT_THAT(answers.seen, ElementsAre("0  2 kept", "2  2 kept"));
  EXPECT_FALSE(root->mFileBrowser->GetFlag(v::GUIViewFlag::Visible));
}

} // namespace
