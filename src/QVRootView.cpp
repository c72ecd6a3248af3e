#include "QVRootView.h"

#include "QVDialbayPanelView.h"
#include "QVEditorFocusNotification.h"
#include "QVFileNotification.h"
#include "QVOutputView.h"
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
#include <string>

namespace {

constexpr v::GUISizeMode kFill{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

v::Config *GetConfig() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? &app->GetConfig() : nullptr;
}

v::GUISplitView *NewSplit(const std::string &key, double fallback) {
  auto *split = new v::GUISplitView;
  split->SetSizeMode(kFill);
  const v::Config *config = GetConfig();
  const double ratio = config != nullptr ? config->GetDouble(key, fallback) : fallback;
  split->SetSplitPosition(static_cast<float>(ratio));
  return split;
}

} // namespace

// --- construction -------------------------------------------------------------------

QVRootView::QVRootView() {
  name = "root";
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);

  mEditorOutputView = new QVOutputView(false);
  mDialbayPanel = new QVDialbayPanelView;
  mFileBrowser = new v::GUIView;
  mFileBrowser->name = "fileBrowser";
  mFileBrowser->SetVisible(false);
  mStockBrowser = new v::GUIView;
  mStockBrowser->name = "stockBrowser";
  mStockBrowser->SetVisible(false);

  // The output shows through the pages: the editors are drawn over it.
  mEditorTabPanel = new v::GUITabPanel;
  mEditorTabPanel->name = "documents";
  mEditorTabPanel->pageContainer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mEditorTabPanel->tabBar->backgroundColor = {0.0f, 0.0f, 0.0f, 0.25f};
  mEditorTabPanel->tabBar->SetSelectedTabColor({0.0f, 0.0f, 0.0f, 0.0f});
  mEditorTabPanel->tabChangedEvent.AddHandler(
      v::EventHandler<QVRootView, v::VoidEventArg>(this, &QVRootView::OnTabSelected));
  // Documents are not switched by tabs.
  mEditorTabPanel->tabBar->SetVisible(false);

  mEditorArea = new v::GUIView;
  mEditorArea->name = "centre";
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode(kFill);
  mEditorArea->SetLayout(stack);
  mEditorArea->SetSizeMode(kFill);
  mEditorArea->SetFlag(v::GUIViewFlag::ClipChildren, true);
  mEditorArea->AddView(mEditorOutputView);
  mEditorArea->AddView(mEditorTabPanel);

  mEditorSplit = NewSplit(v::Pref::GeneralUiWindowSplit1, 0.5);
  mMainSplit = NewSplit(v::Pref::GeneralUiWindowSplit2, 0.75);
  mSpareSplit = NewSplit(v::Pref::GeneralUiWindowSplit3, 0.75);

  mMainSplit->firstPane->RemoveAllViews();
  mMainSplit->firstPane->AddView(mEditorArea);
  mMainSplit->secondPane->RemoveAllViews();
  mMainSplit->secondPane->AddView(mDialbayPanel);
  AddView(mMainSplit);

  if (Quorvane *app = Quorvane::GetInstance()) {
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVRootView, v::ConfigNotification>(
            this, &QVRootView::OnConfigNotification));
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVRootView, QVEditorFocusNotification>(
            this, &QVRootView::OnEditorFocusNotification));
  }
}

QVRootView::~QVRootView() {
  if (Quorvane *app = Quorvane::GetInstance()) {
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVRootView, v::ConfigNotification>(
            this, &QVRootView::OnConfigNotification));
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVRootView, QVEditorFocusNotification>(
            this, &QVRootView::OnEditorFocusNotification));
  }
  mEditorTabPanel->tabChangedEvent.RemoveHandler(
      v::EventHandler<QVRootView, v::VoidEventArg>(this, &QVRootView::OnTabSelected));
  for (v::GUIView *view : std::initializer_list<v::GUIView *>{
           mEditorOutputView, mDialbayPanel, mFileBrowser, mStockBrowser, mEditorTabPanel, mEditorArea,
           mEditorSplit, mMainSplit, mSpareSplit})
    view->Release();
}

// --- preferences ----------------------------------------------------------------------

void QVRootView::OnConfigNotification(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  const v::Config *config = GetConfig();
  if (config == nullptr)
    return;
  // A value that cannot be converted (an empty one) must not throw out of
  // the queue's dispatch.
  try {
    if (key == v::Pref::GeneralDisplayMode) {
      ApplyDisplayMode(config->GetInt(key, 0));
    } else if (key == v::Pref::GeneralUiDialbaypanel) {
      const bool shown = config->GetBool(key, false);
      mMainSplit->secondPane->SetVisible(shown);
      mMainSplit->splitter->SetVisible(shown);
    }
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVRootView: ignoring '%s': %s", key, e.displayText()));
  }
}

void QVRootView::SetDisplayMode(std::int32_t mode) {
  ApplyDisplayMode(mode);
}

void QVRootView::ApplyDisplayMode(std::int32_t mode) {
  if (mode == mDisplayMode)
    return;
  if (v::Config *config = GetConfig())
    config->SetBool(v::Pref::GeneralUiEditor, true);
  mEditorTabPanel->SetVisible(true);

  // The members keep their own references, so emptying the containers
  // destroys nothing.
  mEditorSplit->firstPane->RemoveAllViews();
  mEditorSplit->secondPane->RemoveAllViews();
  mEditorArea->RemoveAllViews();

  mDisplayMode = mode >= 3 ? 0 : mode;
  switch (mDisplayMode) {
  case 0:
    mEditorArea->AddView(mEditorOutputView);
    mEditorArea->AddView(mEditorTabPanel);
    break;
  case 1:
  case 2:
    mEditorSplit->SetVertical(mDisplayMode == 1 ? 1 : 0);
    mEditorSplit->firstPane->AddView(mEditorTabPanel);
    mEditorSplit->secondPane->AddView(mEditorOutputView);
    mEditorArea->AddView(mEditorSplit);
    break;
  default:
    // Negative: remembered, nothing shown.
    break;
  }
}

void QVRootView::SaveSplitPositions() {
  if (v::Config *config = GetConfig()) {
    config->SetDouble(v::Pref::GeneralUiWindowSplit1, static_cast<double>(mEditorSplit->ratio));
    config->SetDouble(v::Pref::GeneralUiWindowSplit2, static_cast<double>(mMainSplit->ratio));
    config->SetDouble(v::Pref::GeneralUiWindowSplit3, static_cast<double>(mSpareSplit->ratio));
  }
  mDialbayPanel->StorePreviewHeights();
}

// --- handlers -----------------------------------------------------------------------------

bool QVRootView::OnTabSelected(void *, v::VoidEventArg &) {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && mEditorTabPanel->selectedIndex >= 0)
    app->SelectPass(static_cast<std::size_t>(mEditorTabPanel->selectedIndex));
  return true;
}

bool QVRootView::OnTabClose(void *sender, v::VoidEventArg &) {
  const auto *box = static_cast<v::GUIView *>(sender);
  Quorvane *app = Quorvane::GetInstance();
  if (box == nullptr || box->parent == nullptr || app == nullptr)
    return true;
  const std::vector<v::GUIView *> &tabs = mEditorTabPanel->tabBar->GetTabButtons();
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
    mDialbayPanel->SetVisible(false);
    mFileBrowser->SetVisible(false);
    mStockBrowser->SetVisible(true);
  }
  // "panel_open", "panel_close" and other names: nothing.
  return true;
}

void QVRootView::OnEditorFocusNotification(QVEditorFocusNotification *) {}
