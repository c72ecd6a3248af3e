// The editor window's root view: the arrangement it builds, the display
// modes and the Dialbay switch it follows from the preferences delivered on
// the application's queue, the split ratios it reads and stores, and what
// its tab and button handlers ask of the application.

#include "QVRootView.h"

#include "QVDialbayPanelView.h"
#include "QVFileBrowserView.h"
#include "QVFileNotification.h"
#include "QVMapping.h"
#include "QVMappingView.h"
#include "QVMenubar.h"
#include "QVStockBrowserView.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"
#include "QVModelTestSupport.h"
#include "QVOutputView.h"
#include "QVPreviewView.h"
#include "QVToggleEditorNotification.h"
#include "QVToggleInterfaceNotification.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUIOSCLogView.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITabPanel.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <gtest/gtest.h>

#include <Poco/TemporaryFile.h>

#include <fstream>
#include <sstream>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// The test's `unique_ptr`s give up the reference that came with `new` through `Release()`, not
// `delete`, so a view that something else still holds is not destroyed under it.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};

// Sets up a root view from known preferences. The ratios must be stored before the view is built,
// because its constructor reads them.
class RootView : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A fatal failure or skip in the base `SetUp` returns from that function alone, so it has to
    // be checked here before `app` is used.
    if (HasFatalFailure() || IsSkipped())
      return;
    // Splits 1 and 2 get values while split 3 is left unset, so that the first test can see its
    // fallback of 0.75.
    Config().SetDouble(v::Pref::GeneralUiWindowSplit1, 0.3);
    Config().SetDouble(v::Pref::GeneralUiWindowSplit2, 0.6);
    // Delivers the change notices of these two values now, so that they don't reach the view once
    // it exists.
    Deliver();
    root.reset(new QVRootView);
  }
  void TearDown() override {
    // The view goes first, while what the base fixture set up is still there. After an early
    // return from `SetUp` the pointer is null and this does nothing.
    root.reset();
    modeltest::ModelTest::TearDown();
  }
  v::Config &Config() { return app->GetConfig(); }
  // A preference change reaches the view when the queue is dispatched, so a test that sets one
  // must call this before it looks at the result.
  void Deliver() { app->GetNotificationQueue().Dispatch(); }
  void SetMode(int mode) {
    Config().SetInt(v::Pref::GeneralDisplayMode, mode);
    Deliver();
  }
  // A reference to the live list, not a copy: it shows the arrangement at the moment of the call
  // and changes with the next mode.
  const std::vector<GUIView *> &Centre() const { return root->mEditorArea->children; }

  std::unique_ptr<QVRootView, ViewDeleter> root;
};

TEST_F(RootView, BuildsTheOverlayWithTheDialbayPanelBesideIt) {
  // The menu bar on top keeps its own height; the main split fills the rest.
  ASSERT_EQ(root->children.size(), 2u);
  // The size assertion above ends the test on a wrong count, so both indexes are in range here.
  EXPECT_EQ(root->children[0], root->mMenubar);
  // A frame holds x, y, width and height in that order, so `w` is the height.
  EXPECT_FLOAT_EQ(root->mMenubar->frame.w, 24.0f);
  EXPECT_EQ(root->children[1], root->mMainSplit);
  // Comparing whole vectors checks the order of the children and that there are no others, not
  // just that the view is present.
  EXPECT_EQ(root->mMainSplit->firstPane->children, std::vector<GUIView *>{root->mEditorArea});
  // The browsers and the mapping panel wait hidden in the Dialbay panel's
  // pane.
  EXPECT_EQ(root->mMainSplit->secondPane->children,
            (std::vector<GUIView *>{root->mDialbayPanel, root->mFileBrowser, root->mStockBrowser,
                                    root->mMappingView}));
  EXPECT_FALSE(root->mMappingView->GetFlag(Flag::Visible));
  // The order counts in the overlay: the output comes first and the tab panel after it, so that
  // the editors lie over the output.
  EXPECT_EQ(Centre(), (std::vector<GUIView *>{root->mEditorOutputView, root->mEditorTabPanel}));
  EXPECT_EQ(app->GetMapping()->GetMappingView(), root->mMappingView);
  EXPECT_TRUE(root->mEditorArea->GetFlag(Flag::ClipChildren));
  EXPECT_EQ(root->mDisplayMode, 0);

  // The output shows through the editors; documents have no visible tabs.
  EXPECT_EQ(root->mEditorTabPanel->pageContainer->backgroundColor, glm::vec4(0, 0, 0, 0));
  // The bar is hidden but still exists, so its buttons can be fetched and used by the tab tests
  // below.
  EXPECT_FALSE(root->mEditorTabPanel->tabBar->GetFlag(Flag::Visible));
  EXPECT_EQ(root->mEditorTabPanel->tabBar->selectedTabBackgroundColor, glm::vec4(0, 0, 0, 0));

  // The preference is a double and the ratio a float, so 0.3 is compared as `0.3f` with a small
  // tolerance.
  EXPECT_FLOAT_EQ(root->mEditorSplit->ratio, 0.3f);
  EXPECT_FLOAT_EQ(root->mMainSplit->ratio, 0.6f);
  EXPECT_FLOAT_EQ(root->mSpareSplit->ratio, 0.75f) << "no stored value: the fallback";
  EXPECT_FALSE(root->mFileBrowser->GetFlag(Flag::Visible));
  EXPECT_FALSE(root->mStockBrowser->GetFlag(Flag::Visible));
}

TEST_F(RootView, EachDisplayModeArrangesTheCentreView) {
  struct Case {
    int mode;
    // The mode the view keeps: 0, 1 and 2 stay as they are, and the other values tried here (5, -1
    // and 3) become 0.
    int stored;
    std::vector<GUIView *> centre;
    // -1 marks the overlay, where the split is not shown and its direction is not checked.
    std::int32_t vertical; // of split view 1, when it is shown
  };
  // The steps build on each other. They switch between the two split modes directly and through
  // the overlay, so views left behind in an old parent would show. The last step asks for 0 when 3
  // has already been stored as 0, so nothing should move.
  const Case cases[] = {
      {1, 1, {root->mEditorSplit}, 1},
      {2, 2, {root->mEditorSplit}, 0},
      {5, 0, {root->mEditorOutputView, root->mEditorTabPanel}, -1},
      {1, 1, {root->mEditorSplit}, 1},
      {-1, 0, {root->mEditorOutputView, root->mEditorTabPanel}, -1},
      {2, 2, {root->mEditorSplit}, 0},
      {3, 0, {root->mEditorOutputView, root->mEditorTabPanel}, -1},
      {0, 0, {root->mEditorOutputView, root->mEditorTabPanel}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    EXPECT_EQ(root->mDisplayMode, c.stored);
    EXPECT_EQ(Centre(), c.centre);
    // Modes 1 and 2 use the same split view and differ in its direction, 1 or 0. The panes hold
    // the same children in both.
    if (c.vertical >= 0) {
      EXPECT_EQ(root->mEditorSplit->vertical, c.vertical);
      // The editors above (or left of) the output.
      EXPECT_EQ(root->mEditorSplit->firstPane->children,
                std::vector<GUIView *>{root->mEditorTabPanel});
      EXPECT_EQ(root->mEditorSplit->secondPane->children, std::vector<GUIView *>{root->mEditorOutputView});
    } else {
      // Back in the overlay the editors and the output must have left the panes, since they are
      // now children of the editor area.
      EXPECT_TRUE(root->mEditorSplit->firstPane->children.empty());
      EXPECT_TRUE(root->mEditorSplit->secondPane->children.empty());
    }
  }
}

TEST_F(RootView, AChangeOfModeBringsTheEditorsBackAndTheSameModeChangesNothing) {
  // The stored mode again: nothing, not even "general.ui.editor".
  Config().SetBool(v::Pref::GeneralUiEditor, false);
  // Hiding the panel by hand makes a state that a re-arrangement would undo, so it still being
  // hidden afterwards proves that none took place.
  root->mEditorTabPanel->SetVisible(false);
  // Announces the mode without changing its value, so the view gets a notice with the mode it
  // already has.
  Config().NotifyChanged(v::Pref::GeneralDisplayMode);
  Deliver();
  // The fallback passed to `GetBool` is the opposite of the expected value, so a missing
  // preference cannot pass for the right answer. The checks below do the same.
  EXPECT_FALSE(Config().GetBool(v::Pref::GeneralUiEditor, true));
  EXPECT_FALSE(root->mEditorTabPanel->GetFlag(Flag::Visible));

  // A real change, from 0 to 1, which must undo both the hidden panel and the switched-off
  // preference.
  SetMode(1);
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiEditor, false));
  EXPECT_TRUE(root->mEditorTabPanel->GetFlag(Flag::Visible));

  // A direct call always re-arranges and brings the editors back.
  Config().SetBool(v::Pref::GeneralUiEditor, false);
  root->mEditorTabPanel->SetVisible(false);
  // The view is already in mode 1, so this tells the direct call from the notice above, which does
  // nothing for an equal mode.
  root->SetDisplayMode(1);
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiEditor, false));
  EXPECT_TRUE(root->mEditorTabPanel->GetFlag(Flag::Visible));
}

TEST_F(RootView, ToggleEditorWorksInTheOverlayOnly) {
  // Anything still queued is delivered first, so that it can't alter the panel between the
  // toggles.
  Deliver();
  // The toggle changes the panel and the preference at once; no delivery is needed before the
  // checks.
  root->ToggleEditor();
  EXPECT_FALSE(root->mEditorTabPanel->GetFlag(Flag::Visible));
  EXPECT_FALSE(Config().GetBool(v::Pref::GeneralUiEditor, true));
  root->ToggleEditor();
  EXPECT_TRUE(root->mEditorTabPanel->GetFlag(Flag::Visible));
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiEditor, false));
  // In the split modes the toggle must leave both the panel and the preference on, as the mode
  // change set them.
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
    root->ToggleEditor();
    EXPECT_TRUE(root->mEditorTabPanel->GetFlag(Flag::Visible));
    EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiEditor, false));
  }
}

// The second pane shows a shown browser, else the mapping panel while its
// switch is on, else the Dialbay panel; the pane itself shows while either
// switch is on or a browser is shown (here the Dialbay switch is off).
TEST_F(RootView, TheBrowsersAndTheMappingPanelTakeTheDialbayPanelsPlace) {
  // With this switch off, the pane's visibility depends on the browsers and the mapping switch
  // alone.
  Config().SetBool(v::Pref::GeneralUiDialbaypanel, false);
  Deliver();
  const auto mapping = [this](bool on) {
    Config().SetBool(v::Pref::GeneralUiMappingpanel, on);
    Deliver();
  };
  struct Step {
    const char *what;
    std::function<void()> act;
    // The state expected after the step; each step starts from the one before. `dialbay` is the
    // panel's own flag and `pane` that of its container, so after "stock closed" the panel is
    // marked visible again while the pane around it is hidden. After "file closed" the mapping
    // panel returns, because its switch stayed on.
    bool dialbay, file, stock, mappingPanel, pane;
  } steps[] = {
      {"file browser", [&] { root->ShowFileBrowser(true); }, false, true, false, false, true},
      {"stock browser", [&] { root->ShowStockBrowser(true); }, false, false, true, false, true},
      {"stock closed", [&] { root->ShowStockBrowser(false); }, true, false, false, false, false},
      {"mapping on", [&] { mapping(true); }, false, false, false, true, true},
      {"file over mapping", [&] { root->ShowFileBrowser(true); }, false, true, false, false, true},
      {"file closed", [&] { root->ShowFileBrowser(false); }, false, false, false, true, true},
      {"mapping off", [&] { mapping(false); }, true, false, false, false, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // The browser calls act at once, while the mapping steps deliver the queue inside their
    // lambda.
    step.act();
    EXPECT_EQ(root->mDialbayPanel->GetFlag(Flag::Visible), step.dialbay);
    EXPECT_EQ(root->mFileBrowser->GetFlag(Flag::Visible), step.file);
    EXPECT_EQ(root->mStockBrowser->GetFlag(Flag::Visible), step.stock);
    EXPECT_EQ(root->mMappingView->GetFlag(Flag::Visible), step.mappingPanel);
    EXPECT_EQ(root->mMainSplit->secondPane->GetFlag(Flag::Visible), step.pane);
    // The splitter must follow the pane, or a handle would remain with nothing beside it.
    EXPECT_EQ(root->mMainSplit->splitter->GetFlag(Flag::Visible), step.pane);
  }
}

TEST_F(RootView, TheDialbaySwitchHidesItsPaneAndTheSplitter) {
  Config().SetBool(v::Pref::GeneralUiDialbaypanel, false);
  Deliver();
  EXPECT_FALSE(root->mMainSplit->secondPane->GetFlag(Flag::Visible));
  EXPECT_FALSE(root->mMainSplit->splitter->GetFlag(Flag::Visible));
  // Only the Dialbay side goes; the pane with the editors stays visible.
  EXPECT_TRUE(root->mMainSplit->firstPane->GetFlag(Flag::Visible));
  Config().SetBool(v::Pref::GeneralUiDialbaypanel, true);
  Deliver();
  EXPECT_TRUE(root->mMainSplit->secondPane->GetFlag(Flag::Visible));
  EXPECT_TRUE(root->mMainSplit->splitter->GetFlag(Flag::Visible));
}

TEST_F(RootView, AnUnreadableValueCountsAsThePreferencesDefault) {
  // Starts from a mode other than the default, so that the return to 0 is a visible change.
  SetMode(2);
  Config().SetString(v::Pref::GeneralDisplayMode, "");
  // The view reads the value while the queue is dispatched, so an exception from a failed
  // conversion would come out of this call.
  EXPECT_NO_THROW(Deliver());
  EXPECT_EQ(root->mDisplayMode, 0);
  EXPECT_EQ(Centre(), (std::vector<GUIView *>{root->mEditorOutputView, root->mEditorTabPanel}));
}

TEST_F(RootView, SavesTheSplitRatiosAndThePreviewHeights) {
  // 0.25 and 1.0 have exact float values, so they come back unchanged as doubles.
  root->mEditorSplit->SetSplitPosition(0.25f);
  root->mSpareSplit->SetSplitPosition(1.0f);
  // The previews' heights as their handles left them.
  root->mDialbayPanel->mProjectPreview->SetHeight(90);
  root->mDialbayPanel->mPassPreview->SetHeight(120);
  root->SaveSplitPositions();
  EXPECT_DOUBLE_EQ(Config().GetDouble(v::Pref::GeneralUiWindowSplit1, 0), 0.25);
  // Split 2 was not moved, yet it is written again: the stored 0.6 went through the float ratio
  // and returns as about 0.60000002. The expected value is therefore `0.6f`, which the double 0.6
  // would not match.
  EXPECT_DOUBLE_EQ(Config().GetDouble(v::Pref::GeneralUiWindowSplit2, 0), 0.6f);
  EXPECT_DOUBLE_EQ(Config().GetDouble(v::Pref::GeneralUiWindowSplit3, 0), 1.0);
  EXPECT_DOUBLE_EQ(Config().GetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, 0), 90);
  EXPECT_DOUBLE_EQ(Config().GetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, 0), 120);

  // Positions pass through float: a stored 0.65 goes back as the float's
  // value, which the saved file spells in full.
  Config().SetDouble(v::Pref::GeneralUiWindowSplit3, 0.65);
  // The first view read its ratios when it was built and still holds 1.0 for split 3, so a second
  // one is needed to pick up 0.65.
  std::unique_ptr<QVRootView, ViewDeleter> other(new QVRootView);
  other->SaveSplitPositions();
  // Exact equality on purpose: the value must be the float nearest 0.65 widened to double, not
  // something close to it.
  EXPECT_EQ(Config().GetDouble(v::Pref::GeneralUiWindowSplit3, 0), static_cast<double>(0.65f));
  // The file is deleted when this object goes out of scope, also when a check fails.
  Poco::TemporaryFile file;
  Config().Save(file.path());
  std::ifstream in(file.path());
  std::stringstream text;
  text << in.rdbuf();
  // The search takes in the CR LF after the number, so a value with further digits would not
  // match.
  EXPECT_NE(text.str().find("general.ui.window.split.3: 0.6499999761581421\r\n"),
            std::string::npos)
      << text.str();
  other.reset();

  // A new panel starts from the stored heights.
  std::unique_ptr<QVDialbayPanelView, ViewDeleter> panel(new QVDialbayPanelView);
  // `other` saved the heights as well, so 90 and 120 have already passed through one newly built
  // view before this panel reads them.
  EXPECT_FLOAT_EQ(panel->mProjectPreview->frame.w, 90);
  EXPECT_FLOAT_EQ(panel->mPassPreview->frame.w, 120);
}

// A press and release on a tab button.
void Click(GUIView *view) {
  // The middle of the view, from its position plus half its size, then turned into root
  // coordinates. A frame of 10, 0, 80, 24 gives the point 50, 12 before the conversion.
  const glm::vec2 c = view->ConvertPointToRoot(
      {view->frame.x + view->frame.z / 2, view->frame.y + view->frame.w / 2});
  // Press and release use the same point, so both fall inside the button and count as one click.
  view->OnPointerDown(0, 0, c.x, c.y);
  view->OnPointerUp(0, 0, c.x, c.y);
}

TEST_F(RootView, ASelectedTabMakesItsDocumentCurrent) {
  // With the root view known to the application, `AddDocument` also makes a tab for each document,
  // which the count below relies on.
  app->mRootView = root.get();
  for (int i = 0; i < 3; ++i)
    app->AddDocument(new QVDocument());
  v::GUITabPanel *tabs = root->mEditorTabPanel;
  ASSERT_EQ(tabs->GetTabCount(), 3u);
  // Selects another tab first, so that the click on tab 2 is a change of selection whatever adding
  // the documents left selected.
  tabs->SelectTab(0);
  Click(tabs->tabBar->GetTabButton(2));
  EXPECT_EQ(app->mCurrentDocumentIndex, 2u);
  // The application holds a plain pointer to a view that `TearDown` releases, so it is cleared
  // first.
  app->mRootView = nullptr;
}

TEST_F(RootView, ATabsCloseBoxRemovesThatTabsDocument) {
  // The application does not know the root view here, so the test adds the tabs itself, one per
  // document, to keep tab index and document index equal.
  for (int i = 0; i < 2; ++i) {
    app->AddDocument(new QVDocument());
    auto *page = new GUIView;
    root->mEditorTabPanel->AddTab("doc", page);
    // The panel holds its own reference to the page, so the one from `new` is given up.
    page->Release();
  }
  // Both pointers are taken before the close. Afterwards `second` is compared as an address and
  // not dereferenced, because its document has been removed.
  QVDocument *second = app->GetDocuments()[1];
  QVDocument *first = app->GetDocuments()[0];
  auto *box = new v::GUICheckbox(true);
  // `OnTabClose` finds the tab from the box that sent the event, so the box has to sit inside the
  // button of tab 1.
  root->mEditorTabPanel->tabBar->GetTabButton(1)->AddView(box);
  box->Release();
  box->toggledEvent.AddHandler(
      v::EventHandler<QVRootView, v::VoidEventArg>(root.get(), &QVRootView::OnTabClose));
  // Raises the event by hand with the box as its sender, as a click on it would.
  box->toggledEvent.Notify(box);
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  EXPECT_EQ(app->GetDocuments()[0], first);
  EXPECT_NE(app->GetDocuments()[0], second);

  // A box on no tab changes nothing.
  std::unique_ptr<v::GUICheckbox, ViewDeleter> stray(new v::GUICheckbox);
  v::VoidEventArg none;
  root->OnTabClose(stray.get(), none);
  EXPECT_EQ(app->GetDocuments().size(), 1u);
}

// Records the classes of the notifications a queue delivered.
// File requests are recorded with their kind, path and file type.
struct Seen {
  void On(v::Notification *n) {
    // `typeid` on the dereferenced pointer gives the class of the actual object, not the base
    // class `v::Notification`.
    std::string name = typeid(*n).name();
    if (auto *file = dynamic_cast<QVFileNotification *>(n))
      name += " " + std::to_string(file->GetKind()) + " '" + file->GetPath() + "' " +
              std::to_string(file->GetFileType());
    names.push_back(name);
  }
  std::vector<std::string> names;
};

TEST_F(RootView, ButtonActionsPostTheirRequests) {
  // Stands in for the platform's queue, so that file requests can be recorded here instead of
  // being carried out.
  v::NotificationQueue platform;
  app->SetNotificationQueue(&platform);
  Seen own, requests;
  // Observing the base class catches notifications of any kind, so an unexpected extra one makes
  // the comparisons below fail.
  app->GetNotificationQueue().AddObserver(
      v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));
  platform.AddObserver(v::NotificationHandler<Seen, v::Notification>(&requests, &Seen::On));
  Deliver();
  // Drops what was queued before the first action, so the records start empty.
  own.names.clear();

  struct Case {
    const char *name;
    const char *ownQueue; // class name, or empty
    const char *platformQueue;
  } cases[] = {
      {"interface", typeid(QVToggleInterfaceNotification).name(), ""},
      {"editor", typeid(QVToggleEditorNotification).name(), ""},
      {"new", typeid(v::NewNotification).name(), ""},
      {"settings", typeid(v::PreferencesNotification).name(), ""},
      {"save", "", "save"},
      {"load", "", "load"},
      {"panel_open", "", ""},
      {"unknown", "", ""},
  };
  const std::string file = typeid(QVFileNotification).name();
  // Turns a table entry into the list of records expected. "save" and "load" stand for a file
  // request with its kind and file type, 2 and 2 or 0 and 0; an empty entry means that nothing may
  // arrive.
  auto expected = [&file](const char *queued) {
    const std::string q = queued;
    if (q == "save")
      return std::vector<std::string>{file + " 2 '' 2"};
    if (q == "load")
      return std::vector<std::string>{file + " 0 '' 0"};
    return q.empty() ? std::vector<std::string>{} : std::vector<std::string>{q};
  };
  // A bare view is enough, because the action is chosen by the sender's name.
  GUIView button;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    button.name = c.name;
    // The result is true for names without a request too, such as "unknown"; the queues alone tell
    // whether something was done.
    EXPECT_TRUE(root->OnButtonAction(&button, false));
    // Both queues are dispatched for each name, which also shows that a request did not go to the
    // wrong one.
    Deliver();
    platform.Dispatch();
    EXPECT_EQ(own.names, expected(c.ownQueue));
    EXPECT_EQ(requests.names, expected(c.platformQueue));
    own.names.clear();
    requests.names.clear();
  }
  // Already handled: nothing.
  button.name = "new";
  EXPECT_TRUE(root->OnButtonAction(&button, true));
  Deliver();
  EXPECT_TRUE(own.names.empty());

  button.name = "stock";
  // The browser is switched during the call itself, so the checks follow without a delivery.
  root->OnButtonAction(&button, false);
  EXPECT_FALSE(root->mDialbayPanel->GetFlag(Flag::Visible));
  EXPECT_FALSE(root->mFileBrowser->GetFlag(Flag::Visible));
  EXPECT_TRUE(root->mStockBrowser->GetFlag(Flag::Visible));

  // A new handler with the same object and method matches the one added. It must go before `own`
  // does, or the queue would call a dead object.
  app->GetNotificationQueue().RemoveObserver(
      v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));
  // `platform` is a local, so the application must let go of it before the test ends.
  app->SetNotificationQueue(nullptr);
}

// Help > "Examples..." reaches the browser through the button action: it
// shows in the Dialbay panel's place, and a hidden Dialbay pane is switched
// on so that it can be seen. A row chosen there asks for its sample and
// brings the panel back.
TEST_F(RootView, HelpExamplesShowsTheSampleBrowserInTheDialbayPane) {
  app->mRootView = root.get();
  Config().SetBool(v::Pref::GeneralUiDialbaypanel, false);
  Deliver();
  ASSERT_FALSE(root->mMainSplit->secondPane->GetFlag(Flag::Visible));
  Seen own;
  app->GetNotificationQueue().AddObserver(
      v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));

  v::GUIMenu *help = root->mMenubar->mHelpMenu;
  // Choosing a menu row is imitated by highlighting it and raising the event. A missing name gives
  // a negative index, which the next line stops on.
  help->highlightedIndex = help->IndexOfItemWithName("stock");
  ASSERT_GE(help->highlightedIndex, 0);
  help->itemChosenEvent.Notify(help);
  Deliver();
  // The preference itself was turned on, unlike in the steps above, where calling
  // `ShowStockBrowser` directly left the switch off and the pane hid again on closing.
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiDialbaypanel, false));
  EXPECT_TRUE(root->mMainSplit->secondPane->GetFlag(Flag::Visible));
  EXPECT_TRUE(root->mStockBrowser->GetFlag(Flag::Visible));
  EXPECT_FALSE(root->mDialbayPanel->GetFlag(Flag::Visible));

  // The first sample row of the top level or, failing that, of the first
  // folder.
  const auto firstSample = [&]() -> v::GUIButton * {
    // `rfind` with position 0 tests for a prefix: it returns 0 for a name that begins with "http"
    // and `npos` otherwise. Rows with an empty name or such a prefix are passed over.
    for (GUIView *entry : root->mStockBrowser->mEntries->children)
      if (!entry->name.empty() && entry->name.rfind("http", 0) != 0)
        return static_cast<v::GUIButton *>(entry);
    return nullptr;
  };
  bool release = false;
  if (firstSample() == nullptr) {
    // With no sample at the top level the first row is taken to be a folder. `at(0)` throws on an
    // empty list instead of reading past it.
    auto *folder = static_cast<v::GUIButton *>(root->mStockBrowser->mEntries->children.at(0));
    root->mStockBrowser->OnButton(folder, release);
  }
  // Looks again, because opening the folder changes the rows in the list.
  v::GUIButton *sample = firstSample();
  ASSERT_NE(sample, nullptr);
  // A copy, so that the failure message can name the sample whatever the press does to its row.
  const std::string file = sample->name;
  own.names.clear();
  root->mStockBrowser->OnButton(sample, release);
  Deliver();
  // Exactly one notification is expected: closing the browser must post nothing of its own.
  EXPECT_EQ(own.names, std::vector<std::string>{typeid(QVStockMenuNotification).name()}) << file;
  EXPECT_FALSE(root->mStockBrowser->GetFlag(Flag::Visible));
  EXPECT_TRUE(root->mDialbayPanel->GetFlag(Flag::Visible));

  app->GetNotificationQueue().RemoveObserver(
      v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));
  app->mRootView = nullptr;
}

// The sample browser lists the sample catalogue and posts the chosen row on
// the application's queue, where the sample menu's choices go too.
TEST_F(RootView, TheSampleBrowserListsTheCatalogueAndPostsTheChoice) {
  // Both callbacks are checked before they are called, so an unset one ends the test here.
  ASSERT_TRUE(root->mStockBrowser->mCatalogue);
  ASSERT_TRUE(root->mStockBrowser->mChoose);
  const std::vector<StockProjectEntry> rows = GetStockProjects();
  const std::vector<QVStockBrowserView::Entry> entries = root->mStockBrowser->mCatalogue();
  ASSERT_EQ(entries.size(), rows.size());
  // An empty catalogue would let the loop below pass without comparing anything.
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(entries[i].title, rows[i].title) << i;
    // The file goes into the entry's name, and that name is what a chosen row later posts.
    EXPECT_EQ(entries[i].name, rows[i].file) << i;
    EXPECT_EQ(entries[i].category, rows[i].group) << i;
  }
  EXPECT_FALSE(root->mStockBrowser->mEntries->children.empty());

  struct Last {
    void On(QVStockMenuNotification *n) { files.push_back(n->file); }
    std::vector<std::string> files;
  } last;
  // Typed to one class, so other notifications on the queue are not recorded. The same object
  // serves to add and to remove the observer.
  const v::NotificationHandler<Last, QVStockMenuNotification> handler(&last, &Last::On);
  app->GetNotificationQueue().AddObserver(handler);
  root->mStockBrowser->mChoose("separator"); // the application ignores it
  Deliver();
  app->GetNotificationQueue().RemoveObserver(handler);
  // One notification, with the text passed on unchanged.
  EXPECT_EQ(last.files, std::vector<std::string>{"separator"});
}

} // namespace
