/*
 * Builds the view tree of the editor window and rearranges it when preferences, buttons or browser
 * requests ask for it. The constructor makes the views that take part once and keeps a reference
 * to them, so later changes only move views between containers or switch their visibility.
 * Preference changes arrive through the application's queue at OnConfigNotification, which reads
 * the value back from the store and passes it on to SetDisplayMode or ArrangeSidePane. Most user
 * actions go the other way, as notifications posted to the application or as direct calls on it.
 * The destructor undoes the registrations before it gives the views up.
 */
#include "QVRootView.h"

#include "QVDialbayPanelView.h"
#include "QVEditorFocusNotification.h"
#include "QVFileBrowserView.h"
#include "QVFileNotification.h"
#include "QVMapping.h"
#include "QVMappingView.h"
#include "QVMenubar.h"
#include "QVOutputView.h"
#include "QVStockBrowserView.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"
#include "QVToggleEditorNotification.h"
#include "QVToggleInterfaceNotification.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Log.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

// Null when there is no application. Callers then skip their writes and fall back to built-in
// values for their reads.
v::Config *GetConfig() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? &app->GetConfig() : nullptr;
}

// A typed read whose unconvertible value (an empty one from a hand-edited
// file makes the store throw) is logged and replaced by the preference's
// default, so a bad line cannot end the start-up.
template <class T, class Read>
T ReadOrDefault(const v::Config &config, const std::string &key, T absent, T fallback, Read read) {
  // Two different defaults are in play: "absent" goes to the store, which returns it for a missing
  // key, while "fallback" is used only when the read throws. Only Poco exceptions are caught;
  // others pass through to the caller.
  try {
    return read(config, key, absent);
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVRootView: '%s' unreadable (%s), using the default", key,
                              e.displayText()));
    return fallback;
  }
}

// The returned split carries its creation reference, which the caller owns; the destructor of the
// root view releases it.
v::GUISplitView *NewSplit(const std::string &key, double fallback) {
  auto *split = new v::GUISplitView;
  split->SetSizeMode(kFillBoth);
  const v::Config *config = GetConfig();
  const double position =
      config != nullptr
          ? ReadOrDefault(*config, key, fallback, fallback,
                          [](const v::Config &c, const std::string &k, double f) {
                            return c.GetDouble(k, f);
                          })
          : fallback;
  // A stored "nan" reads back as such, and no pane would get a size.
  split->SetSplitPosition(static_cast<float>(std::isnan(position) ? fallback : position));
  return split;
}

} // namespace

// --- construction -------------------------------------------------------------------

QVRootView::QVRootView() {
  name = "root";
  // A column; the menu bar keeps the height it gives itself.
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  // Children fill the width but get no height from the column by default. The main split brings
  // its own mode that fills both ways from NewSplit, so it can take the height the menu bar
  // leaves.
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);

  // The menu bar first, held by the tree only.
  mMenubar = new QVMenubar;
  mMenubar->LoadRecentFiles();
  mMenubar->SetHeight(24.0f);
  AddView(mMenubar);
  // Must follow AddView: the tree's reference keeps the menu bar alive once the creation reference
  // is dropped. For the same reason the destructor leaves mMenubar out of its release list.
  mMenubar->Release();

  // Output, Dialbay panel, mapping panel, the two hidden browsers.
  mEditorOutputView = new QVOutputView(false);
  mDialbayPanel = new QVDialbayPanelView;
  mMappingView = new QVMappingView;
  mFileBrowser = new QVFileBrowserView;
  mFileBrowser->SetVisible(false);
  mStockBrowser = new QVStockBrowserView;
  mStockBrowser->SetVisible(false);
  mStockBrowser->mCatalogue = [] {
    std::vector<QVStockBrowserView::Entry> rows;
    for (const StockProjectEntry &e : GetStockProjects())
      rows.push_back({e.title, e.file, e.group});
    return rows;
  };
  // Captures nothing and looks the application up when called, so it does not depend on the root
  // view's lifetime. The choice is posted, not carried out inside the browser's own callback.
  mStockBrowser->mChoose = [](const std::string &name) {
    if (Quorvane *app = Quorvane::GetInstance())
      app->GetNotificationQueue().Post(new QVStockMenuNotification(name));
  };
  // Comes after both callbacks are set, so the rows can be taken from the catalogue.
  mStockBrowser->Rebuild();

  // The output shows through the pages: the editors are drawn over it.
  mEditorTabPanel = new v::GUITabPanel;
  mEditorTabPanel->name = "documents";
  mEditorTabPanel->pageContainer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  // The alpha works out at 0.25, a quarter-opaque black.
  mEditorTabPanel->tabBar->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f * 0.5f * 0.5f};
  mEditorTabPanel->tabBar->SetSelectedTabColor({0.0f, 0.0f, 0.0f, 0.0f});
  // The destructor removes this with a handler built from the same object and method, so the two
  // must be changed together.
  mEditorTabPanel->tabChangedEvent.AddHandler(
      v::EventHandler<QVRootView, v::VoidEventArg>(this, &QVRootView::OnTabSelected));
  // Documents are not switched by tabs.
  mEditorTabPanel->tabBar->SetVisible(false);

  // The editor area: mode 0.
  mEditorArea = new v::GUIView;
  mEditorArea->name = "editorArea";
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode(kFillBoth);
  mEditorArea->SetLayout(stack);
  mEditorArea->SetSizeMode(kFillBoth);
  // The order matters in a stack: output first, tab panel second, so that the editors lie over the
  // image. SetDisplayMode repeats this order when it returns to mode 0.
  mEditorArea->AddView(mEditorOutputView);
  mEditorArea->AddView(mEditorTabPanel);
  mEditorArea->SetFlag(v::GUIViewFlag::ClipChildren, true);

  // The stored positions; the fallbacks apply only to a removed key.
  mEditorSplit = NewSplit(v::Pref::GeneralUiWindowSplit1, 0.5);
  mMainSplit = NewSplit(v::Pref::GeneralUiWindowSplit2, 0.75);
  mSpareSplit = NewSplit(v::Pref::GeneralUiWindowSplit3, 0.75);

  // The browsers wait hidden in the Dialbay panel's pane.
  mMainSplit->firstPane->RemoveAllViews();
  mMainSplit->firstPane->AddView(mEditorArea);
  // The views below stay in this pane for good. ArrangeSidePane picks the one to show by
  // visibility alone and never adds or removes any.
  mMainSplit->secondPane->RemoveAllViews();
  mMainSplit->secondPane->AddView(mDialbayPanel);
  mMainSplit->secondPane->AddView(mFileBrowser);
  mMainSplit->secondPane->AddView(mStockBrowser);
  mMainSplit->secondPane->AddView(mMappingView);
  // Shown in the panel's place by "general.ui.mappingpanel", whose stored
  // value arrives on the queue like every other preference.
  mMappingView->SetVisible(false);
  AddView(mMainSplit);

  // The mapping engine writes what it sends into the mapping panel.
  if (Quorvane *app = Quorvane::GetInstance()) {
    // The engine keeps a plain pointer to the panel as far as this class is concerned, so the
    // destructor has to take it back.
    if (app->GetMapping() != nullptr)
      app->GetMapping()->SetMappingView(mMappingView);
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVRootView, v::ConfigNotification>(
            this, &QVRootView::OnConfigNotification));
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVRootView, QVEditorFocusNotification>(
            this, &QVRootView::OnEditorFocusNotification));
  }
}

// Outside links go first: the mapping engine, the queue observers and the tab event all refer to
// this object or its views, and must be cut while both still exist.
QVRootView::~QVRootView() {
  if (Quorvane *app = Quorvane::GetInstance()) {
    // Cleared only when the engine still points at this root view's panel, so a panel set by
    // someone else in the meantime is left in place.
    if (app->GetMapping() != nullptr && app->GetMapping()->GetMappingView() == mMappingView)
      app->GetMapping()->SetMappingView(nullptr);
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVRootView, v::ConfigNotification>(
            this, &QVRootView::OnConfigNotification));
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVRootView, QVEditorFocusNotification>(
            this, &QVRootView::OnEditorFocusNotification));
  }
  mEditorTabPanel->tabChangedEvent.RemoveHandler(
      v::EventHandler<QVRootView, v::VoidEventArg>(this, &QVRootView::OnTabSelected));
  // Drops the creation references taken in the constructor. A view that still has a parent lives
  // on until that parent lets it go; the spare split, which was never given one, has no holder in
  // the tree.
  for (v::GUIView *view : std::initializer_list<v::GUIView *>{
           mEditorOutputView, mDialbayPanel, mMappingView, mFileBrowser, mStockBrowser,
           mEditorTabPanel, mEditorArea, mEditorSplit, mMainSplit, mSpareSplit})
    view->Release();
}

// --- preferences and arrangement -----------------------------------------------------

void QVRootView::OnConfigNotification(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  const v::Config *config = GetConfig();
  if (config == nullptr)
    return;
  if (key == v::Pref::GeneralDisplayMode) {
    const int mode = ReadOrDefault(
        *config, key, 0, 0 /* overlay, the preference default */,
        [](const v::Config &c, const std::string &k, int f) { return c.GetInt(k, f); });
    // An unchanged mode is skipped because SetDisplayMode has side effects: it would bring hidden
    // editors back and store "general.ui.editor" as true.
    if (mode != mDisplayMode)
      SetDisplayMode(mode);
  } else if (key == v::Pref::GeneralUiDialbaypanel || key == v::Pref::GeneralUiMappingpanel) {
    ArrangeSidePane();
  }
}

// Works everything out afresh from the two preferences and the browsers' visible flags, so it can
// be called repeatedly and in any state. Callers must set the browser flags first.
void QVRootView::ArrangeSidePane() {
  const v::Config *config = GetConfig();
  // Without a store the result is false, and so is a missing key. The fallback counts only for a
  // value that cannot be converted: a missing Dialbay key reads false, an unreadable one true.
  const auto read = [config](const std::string &key, bool fallback) {
    return config != nullptr &&
           ReadOrDefault(*config, key, false, fallback, [](const v::Config &c,
                                                           const std::string &k,
                                                           bool f) { return c.GetBool(k, f); });
  };
  const bool dialbay = read(v::Pref::GeneralUiDialbaypanel, true /* the preference default */);
  const bool mapping = read(v::Pref::GeneralUiMappingpanel, false /* the preference default */);
  const bool browser = mFileBrowser->GetFlag(v::GUIViewFlag::Visible) ||
                       mStockBrowser->GetFlag(v::GUIViewFlag::Visible);
  // A browser wins over the mapping panel, and the mapping panel over the Dialbay panel. With both
  // keys true and no browser shown, the mapping panel is visible and the Dialbay panel hidden.
  mMappingView->SetVisible(mapping && !browser);
  // The Dialbay preference is not tested here. With both keys false and no browser the panel keeps
  // its visible flag, and hiding the whole pane is what takes it off the screen.
  mDialbayPanel->SetVisible(!mapping && !browser);
  const bool shown = dialbay || mapping || browser;
  mMainSplit->secondPane->SetVisible(shown);
  mMainSplit->splitter->SetVisible(shown);
}

void QVRootView::SetDisplayMode(std::int32_t mode) {
  // This write cannot lead back here through OnConfigNotification, which ignores that key. The
  // mode itself is not stored, only kept in mDisplayMode.
  if (v::Config *config = GetConfig())
    config->SetBool(v::Pref::GeneralUiEditor, true);
  mEditorTabPanel->SetVisible(true);

  // The members keep their own references, so emptying the containers
  // destroys nothing.
  mEditorSplit->firstPane->RemoveAllViews();
  mEditorSplit->secondPane->RemoveAllViews();
  // Takes out either the output and the tab panel or the editor split, depending on the previous
  // mode. All three containers are emptied first, so no view is still held by its old parent when
  // it is added to a new one.
  mEditorArea->RemoveAllViews();

  // Only 0, 1 and 2 are ever recorded: a mode of 5 becomes 0 and is arranged as the overlay.
  mDisplayMode = mode == 1 || mode == 2 ? mode : 0;
  if (mDisplayMode == 0) {
    mEditorArea->AddView(mEditorOutputView);
    mEditorArea->AddView(mEditorTabPanel);
  } else {
    mEditorSplit->SetVertical(mDisplayMode == 1 ? 1 : 0);
    mEditorSplit->firstPane->AddView(mEditorTabPanel);
    mEditorSplit->secondPane->AddView(mEditorOutputView);
    mEditorArea->AddView(mEditorSplit);
  }
}

void QVRootView::ToggleEditor() {
  if (mDisplayMode != 0)
    return;
  // The new state comes from what is on screen, not from the stored preference, so a toggle always
  // changes what the user sees.
  const bool shown = !mEditorTabPanel->GetFlag(v::GUIViewFlag::Visible);
  mEditorTabPanel->SetVisible(shown);
  if (v::Config *config = GetConfig())
    config->SetBool(v::Pref::GeneralUiEditor, shown);
  if (shown)
    if (Quorvane *app = Quorvane::GetInstance())
      app->FocusEditor();
}

void QVRootView::ShowFileBrowser(bool show) {
  mFileBrowser->SetVisible(show);
  // Hidden whether the file browser is being shown or closed, so the two browsers are never
  // visible together. Both flags are set before ArrangeSidePane because it reads them.
  mStockBrowser->SetVisible(false);
  ArrangeSidePane();
}

void QVRootView::ShowStockBrowser(bool show) {
  mFileBrowser->SetVisible(false);
  mStockBrowser->SetVisible(show);
  ArrangeSidePane();
}

void QVRootView::ShowFileOpen(std::int32_t fileType, QVFileNotification *request) {
  mFileBrowser->ShowOpen(fileType, request);
  ShowFileBrowser(true);
}

void QVRootView::ShowFileSave(std::int32_t fileType, const std::string &proposedName,
                              QVFileNotification *request) {
  mFileBrowser->ShowSave(fileType, proposedName, request);
  ShowFileBrowser(true);
}

void QVRootView::SaveSplitPositions() {
  if (v::Config *config = GetConfig()) {
    // Widening keeps the float's exact value: 0.75 stays 0.75, while a ratio of 0.3f is handed
    // over as about 0.3000000119.
    config->SetDouble(v::Pref::GeneralUiWindowSplit1, static_cast<double>(mEditorSplit->ratio));
    config->SetDouble(v::Pref::GeneralUiWindowSplit2, static_cast<double>(mMainSplit->ratio));
    config->SetDouble(v::Pref::GeneralUiWindowSplit3, static_cast<double>(mSpareSplit->ratio));
  }
  // Outside the store check above, so the preview heights and the recent files are still asked to
  // save when the split positions cannot be written.
  mDialbayPanel->StorePreviewHeights();
  if (mMenubar != nullptr)
    mMenubar->SaveRecentFiles();
}

// --- handlers -----------------------------------------------------------------------------

bool QVRootView::OnTabSelected(void *, v::VoidEventArg &) {
  Quorvane *app = Quorvane::GetInstance();
  // The sign is tested before the cast, since a negative index would turn into a huge std::size_t.
  if (app != nullptr && mEditorTabPanel->selectedIndex >= 0)
    app->SelectDocument(static_cast<std::size_t>(mEditorTabPanel->selectedIndex));
  return true;
}

bool QVRootView::OnTabClose(void *sender, v::VoidEventArg &) {
  // The cast is unchecked: the sender must really be a GUIView passed as such.
  const auto *box = static_cast<v::GUIView *>(sender);
  Quorvane *app = Quorvane::GetInstance();
  if (box == nullptr || box->parent == nullptr || app == nullptr)
    return true;
  const std::vector<v::GUIView *> &tabs = mEditorTabPanel->tabBar->GetTabButtons();
  // The button's place in the bar serves as the document index: a box on the third button gives 2.
  // This relies on tabs and documents being in the same order.
  auto it = std::find(tabs.begin(), tabs.end(), box->parent);
  if (it != tabs.end())
    app->RemoveDocument(static_cast<std::size_t>(it - tabs.begin()));
  return true;
}

bool QVRootView::OnButtonAction(v::GUIView *view, bool handled) {
  Quorvane *app = Quorvane::GetInstance();
  if (handled || view == nullptr || app == nullptr)
    return true;
  const std::string &action = view->name;
  // Interface, editor, new and settings requests are posted on this queue, while save and load go
  // through the application's PostNotification. The sample browser is opened directly, as it
  // belongs to this view.
  v::NotificationQueue &own = app->GetNotificationQueue();
  if (action == "interface") {
    own.Post(new QVToggleInterfaceNotification);
  } else if (action == "editor") {
    own.Post(new QVToggleEditorNotification);
  } else if (action == "new") {
    own.Post(new v::NewNotification);
  } else if (action == "settings") {
    own.Post(new v::PreferencesNotification);
  } else if (action == "save") {
    // The platform's file handler shows the save or open dialog.
    app->PostNotification(new QVFileNotification(2, "", 2));
  } else if (action == "load") {
    app->PostNotification(new QVFileNotification(0, "", 0));
  } else if (action == "stock") {
    ShowStockBrowser(true);
  }
  // "panel_open", "panel_close" and other names: nothing.
  return true;
}

void QVRootView::OnEditorFocusNotification(QVEditorFocusNotification *) {}
