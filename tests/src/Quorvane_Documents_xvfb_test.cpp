// The application's document list, the save question's actions and the
// savers, driven without a window: the current index after a removal, a
// failed save that must not quit, a save that runs the waiting action, the
// answers of the question, the File menu, the question for stage editors'
// texts no stage holds, and the re-linking of stages that a loaded document
// marks as linked.

#include "Quorvane.h"

#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVLoader.h"
#include "QVRenderTestSupport.h"
#include "QVRootView.h"
#include "QVShaderStage.h"

#include "v/v_GUI.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUITabPanel.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"

#include "qvtest_Env.h"
#include "qvtest_FakeDisplay.h"
#include "qvtest_Zlib.h"

#include <gmock/gmock.h>

#include <Poco/File.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What reaches the platform's queue: quit answers and dialog requests.
struct PlatformRecord {
  void OnQuit(v::QuitNotification *n) { quits.push_back(n->GetValue()); }
  void OnFile(v::FileNotification *n) {
    const auto *file = dynamic_cast<QVFileNotification *>(n);
    requests.push_back(std::to_string(n->GetKind()) + " " + n->GetPath() + " " +
                       std::to_string(file != nullptr ? file->GetFileType() : -1));
  }
  std::vector<int> quits;
  std::vector<std::string> requests;
};

// Message boxes recorded instead of shown.
using RecordedBoxes = modeltest::QuietDialogs;

class Documents : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    app->SetNotificationQueue(&platform);
    platform.AddObserver(v::NotificationHandler<PlatformRecord, v::QuitNotification>(
        &record, &PlatformRecord::OnQuit));
    platform.AddObserver(v::NotificationHandler<PlatformRecord, v::FileNotification>(
        &record, &PlatformRecord::OnFile));
    previous = v::Platform::SetDialogProvider(&dialogs);
  }
  void TearDown() override {
    v::Platform::SetDialogProvider(previous);
    if (app)
      app->SetNotificationQueue(nullptr);
    platform.RemoveAllObservers();
    platform.Clear();
    rendertest::RenderModelTest::TearDown();
  }

  // Documents named by their first pass's name, added in order.
  void Open(const std::vector<std::string> &names) {
    for (const std::string &n : names) {
      auto *document = new QVDocument();
      document->AddRenderPass()->SetName(n);
      document->StoreSavedState();
      app->AddDocument(document);
    }
  }
  static std::string Name(const QVDocument *document) {
    return document != nullptr && !document->GetPasses().empty()
               ? document->GetPasses().front()->GetName()
               : std::string("?");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const QVDocument *document : app->GetDocuments())
      names.push_back(Name(document));
    return names;
  }
  // The current document with an unsaved change.
  QVDocument *Modified() {
    QVDocument *document = app->GetCurrentDocument();
    document->author = "changed";
    EXPECT_TRUE(document->IsModified());
    return document;
  }
  void Deliver() { platform.Dispatch(); }

  qvtest::TempHome home;
  v::NotificationQueue platform;
  PlatformRecord record;
  RecordedBoxes dialogs;
  v::Platform::DialogProvider *previous = nullptr;
};

TEST_F(Documents, TheFirstAddedDocumentBecomesCurrentLaterOnesWait) {
  Open({"a"});
  EXPECT_EQ(app->mCurrentDocumentIndex, 0u);
  Open({"b"});
  EXPECT_EQ(Name(app->GetCurrentDocument()), "a");
  app->SelectDocument(1);
  EXPECT_EQ(Name(app->GetCurrentDocument()), "b");
  app->SelectDocument(7);
  EXPECT_EQ(Name(app->GetCurrentDocument()), "b") << "outside the list: nothing";
}

// Removing before the current document keeps it current; removing the
// current one makes its predecessor current, or its successor when it was
// the first.
TEST_F(Documents, RemovalKeepsTheRightDocumentCurrent) {
  const struct {
    std::vector<std::string> open;
    std::size_t current, removed;
    std::vector<std::string> left;
    std::string nowCurrent;
    std::size_t nowIndex;
  } cases[] = {
      {{"A", "B", "C"}, 2, 1, {"A", "C"}, "C", 1},
      {{"A", "B", "C"}, 2, 0, {"B", "C"}, "C", 1},
      {{"A", "B", "C"}, 1, 1, {"A", "C"}, "A", 0},
      {{"A", "B"}, 0, 0, {"B"}, "B", 0},
      {{"A", "B", "C"}, 0, 2, {"A", "B"}, "A", 0},
      {{"A", "B"}, 1, 5, {"A", "B"}, "B", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.open) + " current " + std::to_string(c.current) +
                 " remove " + std::to_string(c.removed));
    // Each case starts from an empty list.
    for (QVDocument *document : app->mDocuments)
      delete document;
    app->mDocuments.clear();
    app->mCurrentDocumentIndex = 2147483647;
    Open(c.open);
    app->SelectDocument(c.current);
    app->RemoveDocument(c.removed);
    EXPECT_EQ(Names(), c.left);
    EXPECT_EQ(Name(app->GetCurrentDocument()), c.nowCurrent);
    EXPECT_EQ(app->mCurrentDocumentIndex, c.nowIndex);
    DeliverEvents();
  }
}

TEST_F(Documents, RemovingTheOnlyDocumentLeavesADefaultOneCurrent) {
  Open({"only"});
  app->RemoveDocument(0);
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  EXPECT_NE(Name(app->GetCurrentDocument()), "only");
  EXPECT_FALSE(app->GetCurrentDocument()->IsModified());
}

TEST_F(Documents, AnUnmodifiedDocumentRunsTheActionAtOnce) {
  Open({"a"});
  app->ConfirmIfModified(1, "");
  app->ConfirmIfModified(2, "");
  Deliver();
  EXPECT_THAT(record.quits, ElementsAre(1));
  EXPECT_NE(Name(app->GetCurrentDocument()), "a") << "new document";
  EXPECT_EQ(app->mPendingAction, 0);
}

// A save that fails leaves the document modified, tells the user which path
// failed, and cancels the waiting action: a quit is answered with 0.
TEST_F(Documents, AFailedSaveAlertsAndNeverQuits) {
  Open({"a"});
  QVDocument *document = Modified();
  app->mPendingAction = 1;
  const std::string path = home.Path() + "missing/a.qvproj";
  EXPECT_FALSE(app->SaveProject(path));
  Deliver();
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(document->path.empty());
  EXPECT_THAT(record.quits, ElementsAre(0));
  EXPECT_EQ(app->mPendingAction, 0);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_THAT(dialogs.boxes[0], HasSubstr(path));
}

TEST_F(Documents, ASaveWritesTheProjectThenRunsTheWaitingAction) {
  Open({"a"});
  QVDocument *document = Modified();
  app->mPendingAction = 1;
  const std::string path = home.Path() + "a.qvproj";
  EXPECT_TRUE(app->SaveProject(path));
  Deliver();
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(document->path, path);
  EXPECT_EQ(qvtest::ReadFile(path).substr(0, 1), "x");
  EXPECT_THAT(record.quits, ElementsAre(1));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Documents, FileMenuSavesToTheKnownPathOrAsksForOne) {
  Open({"a"});
  QVFileMenuNotification save(2), saveAs(3), other(4);
  app->OnFileMenu(&save);
  app->OnFileMenu(&other);
  const std::string path = home.Path() + "named.qvproj";
  app->GetCurrentDocument()->path = path;
  app->OnFileMenu(&saveAs);
  app->OnFileMenu(&save);
  Deliver();
  EXPECT_THAT(record.requests, ElementsAre("2 Untitled.qvproj 2", "2 named.qvproj 2"));
  EXPECT_TRUE(Poco::File(path).exists()) << "saved without a dialog";
}

TEST_F(Documents, AnswersOfTheSaveQuestion) {
  Open({"a"});
  // Don't Save: the waiting action runs although the document was changed.
  Modified();
  app->mPendingAction = 2;
  v::GUIDialogButton::Type answer = v::GUIDialogButton::Other;
  EXPECT_TRUE(app->OnSaveQuestionAnswer(nullptr, answer));
  EXPECT_NE(Name(app->GetCurrentDocument()), "a");
  EXPECT_EQ(app->mPendingAction, 0);

  // Cancel (and Escape): a waiting quit is answered with 0.
  app->mPendingAction = 1;
  answer = v::GUIDialogButton::Cancel;
  app->OnSaveQuestionAnswer(nullptr, answer);
  // Save on an untitled document: the Save File dialog, and a cancelled
  // dialog (an empty answer) cancels the waiting quit.
  app->mPendingAction = 1;
  answer = v::GUIDialogButton::OK;
  app->OnSaveQuestionAnswer(nullptr, answer);
  EXPECT_EQ(app->mPendingAction, 1) << "waits for the dialog";
  QVFileNotification cancelled(2, "", 2);
  app->OnFile(&cancelled);
  Deliver();
  EXPECT_THAT(record.quits, ElementsAre(0, 0));
  EXPECT_THAT(record.requests, ElementsAre("2 Untitled.qvproj 2"));
  EXPECT_EQ(app->mPendingAction, 0);
}

// The save question with the current document's stage editors, on a
// screen of its own so that the question can be asked.
class SaveQuestion : public Documents {
protected:
  void SetUp() override {
    Documents::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "GL3";
    app->mSupportedStages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    app->mGUI = display->GetGUI();
    app->mRootView = new QVRootView;
  }
  void TearDown() override {
    if (app && app->mGUI != nullptr) {
      if (app->mSaveAlert != nullptr)
        app->mGUI->DismissModal(app->mSaveAlert);
      app->mGUI = nullptr;
    }
    display.reset();
    Documents::TearDown();
  }

  // A new current document with one render pass, saved; a non-empty
  // `fragment` is its fragment stage's source.
  QVDocument *Fresh(const std::string &fragment = "") {
    auto *document = new QVDocument();
    QVPass *pass = document->AddRenderPass();
    if (!fragment.empty())
      v::Resources::GetInstance().SetShaderSource(
          pass->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId(), fragment, "");
    document->StoreSavedState();
    app->AddDocument(document);
    app->SelectDocument(app->GetDocuments().size() - 1);
    return document;
  }
  QVEditorShaderStageView *StageEditor(int type) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(
        app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex));
    return editor != nullptr ? editor->GetStageView(0, type) : nullptr;
  }
  std::string StoredSource(int type) {
    const QVPass *pass = app->GetCurrentDocument()->GetPasses().front();
    return v::Resources::GetInstance().GetShaderSource(
        pass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId(), "");
  }
  // Types the text into the stage's editor as an edit would leave it.
  void Edit(int type, const std::string &text) {
    QVEditorShaderStageView *view = StageEditor(type);
    ASSERT_NE(view, nullptr);
    view->SetText(text);
    view->SetModified(true);
  }
  // An edit, evaluated with the device's compile and link answers given.
  void EvaluateEdit(int type, const std::string &text, bool compiles, bool links) {
    Edit(type, text);
    device->checkResult = compiles;
    device->linkResult = links;
    app->EvaluateShaders();
  }
  // A fragment edit that does not compile, evaluated, then a quit: the
  // question waits for its answer.
  void QuitAfterABrokenEdit(const std::string &text) {
    EvaluateEdit(v::ShaderStage::Fragment, text, false, true);
    app->ConfirmIfModified(1, "");
  }
  // Whether a quit waits for the question; a question is answered Cancel.
  bool AskedBeforeQuit() {
    record.quits.clear();
    app->ConfirmIfModified(1, "");
    Deliver();
    const bool asked = app->mPendingAction == 1;
    if (asked) {
      EXPECT_EQ(app->mGUI->GetModalView(), app->mSaveAlert);
      EXPECT_TRUE(record.quits.empty());
      v::GUIDialogButton::Type cancel = v::GUIDialogButton::Cancel;
      app->OnSaveQuestionAnswer(nullptr, cancel);
      app->mGUI->DismissModal(app->mSaveAlert);
      Deliver();
    } else {
      EXPECT_THAT(record.quits, ElementsAre(1));
    }
    record.quits.clear();
    return asked;
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
};

// An editor text that is in no stage (it failed, or was not evaluated yet)
// would be lost without a save: asked. One the stage holds is no change,
// also where the editor shows the stored source differently (tabs
// expanded, an invalid byte replaced).
TEST_F(SaveQuestion, AnEditorTextNoStageHoldsIsAskedAbout) {
  const std::string tabbed = "void main() {\n\tgl_FragColor = vec4(1.0);\n}\n// \xff\n";
  const struct {
    const char *name;
    std::string source;
    std::function<void()> steps;
    bool asked;
  } cases[] = {
      {"untouched, with a tab and an invalid byte", tabbed,
       [this] {
         EXPECT_NE(StageEditor(v::ShaderStage::Fragment)->GetText(),
                   StoredSource(v::ShaderStage::Fragment))
             << "the editor shows the source otherwise";
       },
       false},
      {"an edit that does not compile", "",
       [this] { EvaluateEdit(v::ShaderStage::Fragment, "void main() { broken }\n", false, true); },
       true},
      {"an edit that compiles but does not link", "",
       [this] {
         EvaluateEdit(v::ShaderStage::Fragment, "in vec4 missing;\nvoid main() {}\n", true, false);
       },
       true},
      {"an edit not evaluated yet", "",
       [this] { Edit(v::ShaderStage::Fragment, "void main() { /* typed */ }\n"); }, true},
      {"an edit that compiled and was stored", tabbed,
       [this] {
         EvaluateEdit(v::ShaderStage::Fragment, "void main() { /* stored */ }\n", true, true);
         EXPECT_EQ(StoredSource(v::ShaderStage::Fragment), "void main() { /* stored */ }\n");
       },
       false},
      {"a held text stored with the edit of another stage", "",
       [this] {
         EvaluateEdit(v::ShaderStage::Fragment, "in vec4 v_new;\nvoid main() {}\n", true, false);
         EvaluateEdit(v::ShaderStage::Vertex, "out vec4 v_new;\nvoid main() {}\n", true, true);
         EXPECT_EQ(StoredSource(v::ShaderStage::Fragment), "in vec4 v_new;\nvoid main() {}\n");
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QVDocument *document = Fresh(c.source);
    c.steps();
    // A stored text changes the document, which asks on its own; taken as
    // saved, only the editors' texts are left to ask about.
    document->StoreSavedState();
    EXPECT_EQ(AskedBeforeQuit(), c.asked);
  }
}

// "Don't Save" drops the texts no stage holds for the action it answers:
// the action runs once, without a second question.
TEST_F(SaveQuestion, DontSaveRunsTheActionOnceWithoutAskingAgain) {
  Fresh();
  QuitAfterABrokenEdit("void main() { broken }\n");
  ASSERT_EQ(app->mPendingAction, 1) << "asked";
  v::GUIDialogButton::Type dontSave = v::GUIDialogButton::Other;
  app->OnSaveQuestionAnswer(nullptr, dontSave);
  Deliver();
  EXPECT_THAT(record.quits, ElementsAre(1));
  EXPECT_EQ(app->mPendingAction, 0);
  // Only for that action: the text is still in no stage.
  app->mGUI->DismissModal(app->mSaveAlert);
  EXPECT_TRUE(AskedBeforeQuit());
}

// "Save" stores the editors' texts, also one that does not compile, writes
// them, and then runs the action.
TEST_F(SaveQuestion, SaveStoresTheEditorTextsThenRunsTheAction) {
  QVDocument *document = Fresh();
  document->path = home.Path() + "kept.qvproj";
  QuitAfterABrokenEdit("void main() { kept_but_broken }\n");
  ASSERT_EQ(app->mPendingAction, 1) << "asked";
  v::GUIDialogButton::Type save = v::GUIDialogButton::OK;
  app->OnSaveQuestionAnswer(nullptr, save);
  Deliver();
  EXPECT_EQ(StoredSource(v::ShaderStage::Fragment), "void main() { kept_but_broken }\n");
  const std::string written = qvtest::ReadFile(document->path);
  EXPECT_THAT(qvtest::Inflate(written.data(), written.size()), HasSubstr("kept_but_broken"));
  EXPECT_THAT(record.quits, ElementsAre(1));
  EXPECT_EQ(app->mPendingAction, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
}

// Stages a project marks as linked are linked again only to a readable text
// file inside the project's folder.
TEST_F(Documents, LinkedStagesComeBackOnlyFromTextFilesInTheProjectFolder) {
  Poco::File(home.Path() + "shaders").createDirectories();
  qvtest::WriteFile(home.Path() + "shaders/in.frag", "void main() {}\n");
  qvtest::WriteFile(home.Path() + "binary.frag", std::string("ab\0cd", 5));
  const struct {
    const char *name;
    std::string file;
    bool linked;
  } cases[] = {
      {"inside", home.Path() + "shaders/in.frag", true},
      {"climbs out", home.Path() + "shaders/../../etc/passwd", false},
      {"absolute elsewhere", "/etc/hostname", false},
      {"not text", home.Path() + "binary.frag", false},
      {"missing", home.Path() + "gone.frag", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto *document = new QVDocument();
    QVPass *pass = document->AddRenderPass();
    document->path = home.Path() + "project.qvproj";
    QVShaderStage *stage = pass->GetShaderStage(v::ShaderStage::Fragment);
    stage->fileWatch = true;
    stage->fileWatchPath = c.file;
    app->AddDocument(document);
    EXPECT_EQ(pass->IsShaderStageFileWatched(v::ShaderStage::Fragment), c.linked);
    app->RemoveDocument(app->GetDocuments().size() - 1);
    DeliverEvents();
  }
}

} // namespace
