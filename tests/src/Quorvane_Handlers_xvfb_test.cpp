// The application object's handlers on a scripted device, with the root view
// but without the main window: the digit shortcuts choose stages and passes
// by what is supported and not hidden and the editor follows, the evaluation
// shortcuts compile, search requests reach the current code editor, dropped
// files become open requests in order, close requests and the font size.
#include "Quorvane.h"
#include "QVAboutView.h"
#include "QVCommentsDialogNotification.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVFileNotification.h"
#include "QVFindNotification.h"
#include "QVOptionsView.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVToggleDialbayPanelNotification.h"
#include "QVToggleMappingPanelNotification.h"
#include "QVUpdater.h"
#include "UpdateBackend.h"

#include "QVRenderTestSupport.h"

#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_EventHandler.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bit n stands for stage type n. With six bits set, type 5 (compute) counts as supported too,
// although the default render pass has no such stage.
constexpr std::uint32_t kAllStages = 0b111111;
// Bits 0 and 4, the vertex and the fragment. Types 1 to 3 are skipped in the count, so digit 2
// means type 4.
constexpr std::uint32_t kVertexFragment = 0b010001;

// Gives each test an application with default preferences, a root view, registered notification
// handlers and one default document. Tests call handlers directly or post to the application's
// queue and dispatch it themselves.
class Handlers : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns from that function alone, so it has to
    // be checked here before app is used.
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "GL3";
    // The root view is in place before the first document is added, because the tests look up that
    // document's editor and tab through it.
    app->mRootView = new QVRootView;
    // Without this step, notifications that the tests post and dispatch would not reach the
    // application's handlers.
    app->RegisterNotificationHandlers();
    app->AddDocument(QVDocument::CreateDefault()); // the application owns it
    doc = app->GetCurrentDocument();
  }

  // Sends one key with Ctrl held and passes on whether the application consumed it. Alt and Shift
  // choose between stage, pass and document selection.
  bool Press(bool alt, bool shift, int key) {
    v::Shortcut shortcut(true, alt, shift, key);
    return app->OnShortcut(nullptr, shortcut);
  }
  // The stage type of the code editor shown for the current document; -1
  // when none is.
  int ShownStage() {
    // Works back from the editor to a type by comparing its stage pointer with the stages of doc's
    // selected pass. An editor left on a stage of another pass therefore also gives -1, which is
    // how a test notices that the editor did not follow.
    const QVEditorShaderStageView *view = app->GetCurrentStageView();
    const QVPass *pass = doc->GetSelectedPass();
    // Both null checks come before the comparison: a missing view must not be dereferenced, and an
    // empty mStage would otherwise equal the null returned for a stage the pass lacks.
    for (int type = 0; view != nullptr && view->mStage.Get() != nullptr && type < v::ShaderStage::kCount; ++type)
      if (pass->GetShaderStage(static_cast<std::size_t>(type)) == view->mStage.Get())
        return type;
    return -1;
  }

  // Owned by the application. ShownStage reads it, so a test that selects another document has to
  // set it again.
  QVDocument *doc = nullptr;
};

// Digit n picks the nth type, in type order, that is both supported and not hidden. With types 1,
// 2 and 3 hidden and six supported, types 0, 4 and 5 remain: 1 gives 0, 2 gives 4, and 3 gives 5,
// which the pass lacks, so the selection stays at 4.
TEST_F(Handlers, CtrlDigitCountsTheSupportedStagesThatAreNotHidden) {
  QVPass *pass = doc->GetSelectedPass();
  const struct Case {
    const char *name;
    std::uint32_t supported;
    std::vector<int> hidden;
    char digit;
    int selected; // the stage selected afterwards; 4 (the fragment) is where it starts
  } cases[] = {
      {"tessellation and geometry hidden: 1 is the vertex", kAllStages, {1, 2, 3}, '1', 0},
      {"tessellation and geometry hidden: 2 is the fragment", kAllStages, {1, 2, 3}, '2', 4},
      {"tessellation and geometry hidden: 3 is the compute type the pass lacks",
       kAllStages, {1, 2, 3}, '3', 4},
      {"nothing past the counted types", kAllStages, {1, 2, 3}, '5', 4},
      {"vertex and fragment supported: 2 is the fragment", kVertexFragment, {}, '2', 4},
      {"vertex and fragment supported: 3 selects nothing", kVertexFragment, {}, '3', 4},
      {"all shown and supported: 2 is tessellation control", kAllStages, {}, '2', 1},
      {"all shown and supported: 4 is the geometry", kAllStages, {}, '4', 3},
      {"a hidden vertex: 1 is tessellation control", kAllStages, {0}, '1', 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app->mSupportedStages = c.supported;
    // The cases share one pass, so the flags hidden by the previous case are cleared before this
    // case sets its own.
    for (int type = 0; type < 5; ++type)
      pass->SetShaderStageHidden(type, false);
    for (int type : c.hidden)
      pass->SetShaderStageHidden(type, true);
    // Each case starts from the fragment, so a digit that selects nothing leaves 4 behind whatever
    // the previous case chose.
    pass->SelectShaderStage(4);
    ASSERT_EQ(ShownStage(), 4);

    // The key is consumed even when the digit selects no stage.
    EXPECT_TRUE(Press(false, false, c.digit));
    EXPECT_EQ(pass->GetSelectedShaderStage(), static_cast<std::size_t>(c.selected));
    EXPECT_EQ(ShownStage(), c.selected) << "the editor shows the selected stage";
  }
}

TEST_F(Handlers, CtrlAltDigitSelectsAPassTheLastForALargerDigit) {
  // The editor shows the passes a document has when it is added.
  auto *twoPasses = QVDocument::CreateDefault();
  // The second pass has to be added before AddDocument, or the editor would have no tab for it.
  twoPasses->AddRenderPass();
  app->AddDocument(twoPasses);
  app->SelectDocument(1);
  doc = app->GetCurrentDocument();
  // The application keeps the very object it was given, so twoPasses stays usable after the
  // handover.
  ASSERT_EQ(doc, twoPasses);
  ASSERT_NE(app->GetDocumentEditor(doc), nullptr);
  int selections = 0;
  struct Counter {
    int *count;
    bool On(void *, v::VoidEventArg &) {
      ++*count;
      return false;
    }
  } counter{&selections};
  app->passSelected.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
  const struct {
    char digit;
    std::size_t pass;
  } steps[] = {{'9', 1}, {'1', 0}, {'2', 1}};
  // With two passes, 9 is past the end and lands on the last index, 1; then 1 gives index 0 and 2
  // gives index 1.
  for (const auto &step : steps) {
    SCOPED_TRACE(step.digit);
    EXPECT_TRUE(Press(true, false, step.digit));
    EXPECT_EQ(doc->GetSelectedPassIndex(), step.pass);
    EXPECT_EQ(app->GetDocumentEditor(doc)->selectedIndex, static_cast<std::int32_t>(step.pass));
  }
  EXPECT_EQ(selections, 3) << "the mapping engine hears of every pass selection";
  // An equal handler, built again from the same object and method, identifies the one to remove.
  // It has to go before counter, a local, goes out of scope.
  app->passSelected.RemoveHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
}

TEST_F(Handlers, CtrlAltShiftDigitSelectsADocumentTheLastForALargerDigit) {
  app->AddDocument(QVDocument::CreateDefault());
  app->AddDocument(QVDocument::CreateDefault());
  // SetUp added the first document, so two more make three. The pointers are copied here to tell
  // which document each digit reaches.
  const std::vector<QVDocument *> documents = app->GetDocuments();
  ASSERT_EQ(documents.size(), 3u);
  const struct {
    char digit;
    std::size_t document;
  } steps[] = {{'2', 1}, {'9', 2}, {'1', 0}, {'3', 2}};
  // 9 is past the third document and selects index 2, the same one that 3 selects at the end.
  for (const auto &step : steps) {
    SCOPED_TRACE(step.digit);
    EXPECT_TRUE(Press(true, true, step.digit));
    EXPECT_EQ(app->GetCurrentDocument(), documents[step.document]);
    // The tab has the same index as the document, so both must move together.
    EXPECT_EQ(app->mRootView->mEditorTabPanel->selectedIndex,
              static_cast<std::int32_t>(step.document));
  }
}

TEST_F(Handlers, CtrlRAndF5EvaluateAndEveryRegisteredCodeIsConsumed) {
  // A fatal assertion inside a lambda leaves the lambda alone, so a missing view shows up as a
  // failure here and again in the check count below.
  auto edit = [&] {
    QVEditorShaderStageView *view = app->GetCurrentStageView();
    ASSERT_NE(view, nullptr);
    view->SetText("void main() { /* edited */ }\n");
  };
  // The scripted device accepts the source, so the evaluation takes the path of a successful
  // compile.
  device->checkResult = true;
  for (v::Shortcut shortcut : {app->mEvaluateShortcut, app->mEvaluateShortcutAlt}) {
    SCOPED_TRACE(shortcut.GetCode());
    device->checked.clear();
    // The text is set anew for each of the two shortcuts, so the second one also has an edit to
    // evaluate.
    edit();
    EXPECT_TRUE(app->OnShortcut(nullptr, shortcut));
    // One evaluation gives one check on the device: the edited stage is compiled and the untouched
    // ones are not.
    ASSERT_EQ(device->checked.size(), 1u);
    EXPECT_EQ(device->checked[0].second.find("/* edited */") != std::string::npos, true);
  }
  // Codes it is not registered for: taken all the same, and nothing runs.
  device->checked.clear();
  v::Shortcut other(false, false, false, 'Q');
  EXPECT_TRUE(app->OnShortcut(nullptr, other));
  EXPECT_TRUE(device->checked.empty());
}

TEST_F(Handlers, FindRequestsReachTheCurrentCodeEditor) {
  QVEditorShaderStageView *view = app->GetCurrentStageView();
  ASSERT_NE(view, nullptr);
  v::GUITextArea *area = view->GetTextArea();
  std::vector<bool> requests;
  struct Recorder {
    std::vector<bool> *requests;
    bool On(void *, bool &replace) {
      requests->push_back(replace);
      return false;
    }
  } recorder{&requests};
  // The event's bool tells a replace request (true) from a plain find (false); the recorder keeps
  // them in order of arrival.
  area->mSearchRequestedEvent.AddHandler(
      v::EventHandler<Recorder, bool>(&recorder, &Recorder::On));
  area->SetText("a b a b a\n");
  area->Search("a");
  ASSERT_EQ(area->mSearchResults.size(), 3u);
  // The starting match is remembered, not assumed. From index 2 of three matches the next one is
  // (2 + 1) % 3 = 0, so the expected value covers the wrap to the first match.
  const std::size_t first = area->mSearchIndex;

  // Posting alone delivers nothing; the dispatch runs the handler before the lambda returns, so
  // the checks can follow directly.
  const auto find = [&](std::int32_t value) {
    app->GetNotificationQueue().Post(new QVFindNotification(value));
    app->GetNotificationQueue().Dispatch();
  };
  find(QVFindNotification::FIND);
  find(QVFindNotification::REPLACE);
  EXPECT_EQ(requests, (std::vector<bool>{false, true}));
  find(QVFindNotification::FIND_NEXT);
  EXPECT_EQ(area->mSearchIndex, (first + 1) % 3);
  find(QVFindNotification::FIND_PREVIOUS);
  EXPECT_EQ(area->mSearchIndex, first);
  // Values that are none of the four request kinds neither raise the event nor move the current
  // match.
  find(4);
  find(-1);
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(area->mSearchIndex, first);
  area->mSearchRequestedEvent.RemoveHandler(
      v::EventHandler<Recorder, bool>(&recorder, &Recorder::On));

  // Without a code editor (no documents' panel tab selected) nothing happens.
  app->mRootView->mEditorTabPanel->SelectTab(-1);
  ASSERT_EQ(app->GetCurrentStageView(), nullptr);
  find(QVFindNotification::FIND);
  EXPECT_EQ(requests.size(), 2u);
}

// Records the open requests of the application's own queue.
struct Requests {
  // Puts kind, file type and path into one string, such as "0 0 /tmp/a.frag", so a single
  // comparison covers the three fields and the order.
  void On(QVFileNotification *n) { paths.push_back(std::to_string(n->GetKind()) + " " +
                                                   std::to_string(n->GetFileType()) + " " +
                                                   n->GetPath()); }
  std::vector<std::string> paths;
};

// Each path gives one request of kind 0 and file type 0, whatever its extension. The order is that
// of the drop, not alphabetical, and a space in a name does not split it.
TEST_F(Handlers, DroppedFilesBecomeOpenRequestsInDropOrder) {
  Requests requests;
  v::NotificationQueue &queue = app->GetNotificationQueue();
  queue.AddObserver(v::NotificationHandler<Requests, QVFileNotification>(&requests, &Requests::On));
  std::vector<std::string> dropped{"/tmp/b.qvproj", "/tmp/a.frag", "/tmp/c d.png"};
  EXPECT_TRUE(app->OnDisplayDrop(nullptr, dropped));
  queue.Dispatch();
  EXPECT_EQ(requests.paths,
            (std::vector<std::string>{"0 0 /tmp/b.qvproj", "0 0 /tmp/a.frag", "0 0 /tmp/c d.png"}));
  queue.RemoveObserver(
      v::NotificationHandler<Requests, QVFileNotification>(&requests, &Requests::On));
}

// Records the quit requests of the application's own queue.
struct Quits {
  void On(v::QuitNotification *n) { values.push_back(n->GetValue()); }
  std::vector<int> values;
};

TEST_F(Handlers, ClosingTheOutputWindowOnlySwitchesItsPreference) {
  Quits quits;
  v::NotificationQueue &queue = app->GetNotificationQueue();
  queue.AddObserver(v::NotificationHandler<Quits, v::QuitNotification>(&quits, &Quits::On));
  // Starts at a value other than 0, so the switch to 0 is visible.
  app->GetConfig().SetInt(v::Pref::OutputExtType, 2);
  int outputDisplay = 0; // any sender but the main window
  v::VoidEventArg none;
  EXPECT_FALSE(app->OnDisplayClose(&outputDisplay, none));
  // Delivers whatever the close posted; without it, a quit request still waiting in the queue
  // would go unnoticed.
  queue.Dispatch();
  EXPECT_EQ(app->GetConfig().GetInt(v::Pref::OutputExtType, -1), 0);
  EXPECT_TRUE(quits.values.empty());
  queue.RemoveObserver(v::NotificationHandler<Quits, v::QuitNotification>(&quits, &Quits::On));
}

// A step stops at 8 and at 96, but a size already outside that range is left as it is: 200 is not
// pulled down to 96, nor 3 raised to 8.
TEST_F(Handlers, FontSizeStepsStopAtEightAndAtTheLargestSize) {
  v::Config &config = app->GetConfig();
  const struct {
    int start;
    bool bigger;
    int result;
  } cases[] = {
      {13, true, 14},  {95, true, 96}, {96, true, 96},  {200, true, 200},
      {13, false, 12}, {9, false, 8},  {8, false, 8},   {3, false, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + (c.bigger ? " bigger" : " smaller"));
    config.SetInt(v::Pref::EditorFontSize, c.start);
    c.bigger ? app->IncreaseFontSize() : app->DecreaseFontSize();
    // The fallback of -1 equals none of the expected sizes, so a preference that was lost or
    // cannot be read fails the check.
    EXPECT_EQ(config.GetInt(v::Pref::EditorFontSize, -1), c.result);
  }
  // A hand-edited value that is no number is logged and left alone.
  qvtest::LogCapture::Get().Clear();
  config.SetString(v::Pref::EditorFontSize, "huge");
  app->IncreaseFontSize();
  app->DecreaseFontSize();
  EXPECT_EQ(config.GetString(v::Pref::EditorFontSize, ""), "huge");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Ignoring the preference 'editor.font.size'"));
}

// Global because the plain function below has no object to keep the addresses in; the test clears
// it first.
std::vector<std::string> gOpened;
void RecordOpen(const std::string &url) { gOpened.push_back(url); }

TEST_F(Handlers, HelpOpensTheManualOverHttps) {
  gOpened.clear();
  v::Platform::OpenURLFunction previous = v::Platform::SetOpenURLFunction(&RecordOpen);
  app->OnHelp(nullptr);
  // Restored before the assertions, since a failing ASSERT returns at once and would leave the
  // recorder installed for later tests.
  v::Platform::SetOpenURLFunction(previous);
  ASSERT_EQ(gOpened.size(), 1u);
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(gOpened[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(Quorvane::EndsWith(gOpened[0], "/quorvane/manual"));
}

TEST_F(Handlers, TheInterfaceIsVisibleWhileTheRootViewIs) {
  EXPECT_TRUE(app->IsInterfaceVisible());
  app->mRootView->SetVisible(false);
  EXPECT_FALSE(app->IsInterfaceVisible());
}

TEST_F(Handlers, PostedPanelTogglesInvertTheirPreferences) {
  v::Config &config = app->GetConfig();
  v::NotificationQueue &queue = app->GetNotificationQueue();
  const struct {
    std::string key;
    bool dialbay;
  } cases[] = {{v::Pref::GeneralUiDialbaypanel, true}, {v::Pref::GeneralUiMappingpanel, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    const std::string other =
        c.dialbay ? v::Pref::GeneralUiMappingpanel : v::Pref::GeneralUiDialbaypanel;
    // Both panels start switched off, so a toggle that reached the wrong one would show as true.
    config.SetBool(c.key, false);
    config.SetBool(other, false);
    // Two toggles in a row go from false to true and back, which tells inverting from merely
    // switching on.
    for (const bool expected : {true, false}) {
      if (c.dialbay)
        queue.Post(new QVToggleDialbayPanelNotification);
      else
        queue.Post(new QVToggleMappingPanelNotification);
      queue.Dispatch();
      // The fallback is the opposite of what is expected, so an absent key cannot pass.
      EXPECT_EQ(config.GetBool(c.key, !expected), expected);
      EXPECT_FALSE(config.GetBool(other, true)); // only its own panel
    }
  }
}

// The first request creates a dialog and later ones reuse the same object, changing just the page.
// The pointers kept here are compared after each further request to show that.
TEST_F(Handlers, DialogsAreMadeOnceAndOpenOnTheRequestedPage) {
  // No editor window in this fixture: the dialogs are made and set up but
  // not presented.
  app->OnAbout(nullptr);
  QVAboutView *about = app->mAboutView;
  ASSERT_NE(about, nullptr);
  app->ShowPrivacyPolicy();
  EXPECT_EQ(app->mAboutView, about);
  EXPECT_EQ(about->tabPanel->selectedIndex, QVAboutView::PRIVACY);
  // Asking for the about dialog again goes back to the credits, even though the privacy page was
  // shown last.
  app->OnAbout(nullptr);
  EXPECT_EQ(about->tabPanel->selectedIndex, QVAboutView::CREDITS);

  app->OnPreferences(nullptr);
  QVOptionsView *options = app->mOptionsView;
  ASSERT_NE(options, nullptr);
  app->ShowAudioPreferences();
  EXPECT_EQ(app->mOptionsView, options);
  EXPECT_EQ(options->tabPanel->selectedIndex, QVOptionsView::AUDIO);
  // A request names the page by its view name; an empty or unknown name
  // leaves the page shown last.
  const struct {
    const char *page;
    std::int32_t selected;
  } requests[] = {{"shader", QVOptionsView::SHADER}, {"", QVOptionsView::SHADER},
                  {"no such page", QVOptionsView::SHADER}, {"general", QVOptionsView::GENERAL}};
  // The order matters: "shader" comes first so that the empty and the unknown name have a page
  // other than the first request's AUDIO to keep.
  for (const auto &r : requests) {
    SCOPED_TRACE(r.page);
    app->GetNotificationQueue().Post(new v::PreferencesNotification(r.page));
    app->GetNotificationQueue().Dispatch();
    EXPECT_EQ(app->mOptionsView, options);
    EXPECT_EQ(options->tabPanel->selectedIndex, r.selected);
  }

  EXPECT_EQ(app->mCommentsDialog, nullptr);
  app->GetNotificationQueue().Post(new QVCommentsDialogNotification);
  app->GetNotificationQueue().Dispatch();
  EXPECT_NE(app->mCommentsDialog, nullptr);
}

// Records which kind of check the application asked for.
class CheckRecorder : public UpdateBackend {
public:
  // The updater takes ownership of the recorder, so the calls go into the test's own vector, which
  // has to outlive the updater.
  explicit CheckRecorder(std::vector<std::string> &calls) : mCalls(calls) {}
  void SetFeedURL(const std::string &) override {}
  void Init() override {}
  void CheckWithoutUI() override { mCalls.push_back("silent"); }
  void CheckWithUI() override { mCalls.push_back("interactive"); }

private:
  std::vector<std::string> &mCalls;
};

TEST_F(Handlers, UpdateChecksReachTheUpdaterOnceItExists) {
  // Before the last start-up step there is no updater: nothing happens.
  ASSERT_EQ(app->mUpdater, nullptr);
  app->CheckForUpdates(false);
  v::VoidEventArg none;
  EXPECT_TRUE(app->OnUpdateEvent(nullptr, none));

  v::Config &config = app->GetConfig();
  // Switched off before the updater is made, so the list holds just the two checks asked for
  // below.
  config.SetBool(v::Pref::GeneralUpdate, false); // no start-up check
  std::vector<std::string> calls;
  app->mUpdater = std::make_unique<QVUpdater>(config, std::make_unique<CheckRecorder>(calls),
                                              [] { return std::uint32_t{1000}; });
  // The argument true asks for the silent check and false for the interactive one, and the
  // recorded order shows which was which.
  app->CheckForUpdates(true);
  app->CheckForUpdates(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"silent", "interactive"}));
  // Destroyed here because its backend refers to calls, a local that ends with the test while app
  // lives on into TearDown.
  app->mUpdater.reset();
}

} // namespace
