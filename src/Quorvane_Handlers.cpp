// The application object's handlers: the framework's notifications, the
// application's own notifications, the displays' events and the shortcuts,
// and the small operations the menus call (font size).
#include "Quorvane.h"

#include "QVAboutView.h"
#include "QVCommentsDialogNotification.h"
#include "QVSetRendererNotification.h"
#include "QVDialogComments.h"
#include "QVDialogRendererInfo.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVExportImageNotification.h"
#include "QVExportProjectXMLNotification.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVFileWatcherNotification.h"
#include "QVFindNotification.h"
#include "QVMenubar.h"
#include "QVOptionsView.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVStockMenuNotification.h"
#include "QVToggleDialbayPanelNotification.h"
#include "QVToggleEditorNotification.h"
#include "QVToggleInterfaceNotification.h"
#include "QVToggleMappingPanelNotification.h"
#include "QVUpdater.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"
#include "v/v_ShaderTypes.h"

#include "qv_Version.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>
#include <string>
#include <vector>

// --- framework notifications -------------------------------------------------------------

namespace {

// The edit operations act on the text of the editor window that had the
// keys when they were given (the menu bar aims them), else on whatever text
// has the focus now; without a GUI there is nothing to act on.
void ToFocusedText(v::GUI *gui, v::Notification *notification) {
  if (gui != nullptr && notification != nullptr)
    gui->HandleEditNotification(notification);
}

} // namespace

void Quorvane::OnNew(v::NewNotification *) {
  ConfirmIfModified(2, "");
}

void Quorvane::OnQuit(v::QuitNotification *) {
  ConfirmIfModified(1, "");
}

void Quorvane::OnUndo(v::UndoNotification *notification) {
  ToFocusedText(mGUI, notification);
}

void Quorvane::OnRedo(v::RedoNotification *notification) {
  ToFocusedText(mGUI, notification);
}

void Quorvane::OnSelectAll(v::SelectAllNotification *notification) {
  ToFocusedText(mGUI, notification);
}

void Quorvane::OnDelete(v::DeleteNotification *notification) {
  ToFocusedText(mGUI, notification);
}

void Quorvane::OnClipboard(v::ClipboardNotification *notification) {
  ToFocusedText(mGUI, notification);
}

void Quorvane::OnHelp(v::HelpNotification *) {
  v::Platform::OpenURL(QV_MANUAL_URL);
}

// --- application notifications -----------------------------------------------------------

namespace {

template <class N>
void Observe(v::NotificationQueue &queue, bool add, Quorvane *app,
             void (Quorvane::*method)(N *)) {
  const v::NotificationHandler<Quorvane, N> handler(app, method);
  if (add)
    queue.AddObserver(handler);
  else
    queue.RemoveObserver(handler);
}

} // namespace

// In the order the menus and views that post them are listed; the queue
// offers every notification to each handler, which acts on its own type.
void Quorvane::ObserveNotifications(bool add) {
  v::NotificationQueue &queue = GetNotificationQueue();
  Observe(queue, add, this, &Quorvane::OnToggleEditor);
  Observe(queue, add, this, &Quorvane::OnToggleDialbayPanel);
  Observe(queue, add, this, &Quorvane::OnToggleMappingPanel);
  Observe(queue, add, this, &Quorvane::OnToggleInterface);
  Observe(queue, add, this, &Quorvane::OnExportImage);
  Observe(queue, add, this, &Quorvane::OnExportProjectXML);
  Observe(queue, add, this, &Quorvane::OnFileMenu);
  Observe(queue, add, this, &Quorvane::OnStockMenu);
  Observe(queue, add, this, &Quorvane::OnFileWatcher);
  Observe(queue, add, this, &Quorvane::OnFind);
  Observe(queue, add, this, &Quorvane::OnCommentsDialog);
  Observe(queue, add, this, &Quorvane::OnSetRenderer);
}

void Quorvane::OnSetRenderer(QVSetRendererNotification *notification) {
  SetRenderer(notification->name);
}

void Quorvane::RegisterNotificationHandlers() {
  ObserveNotifications(true);
}

void Quorvane::UnregisterNotificationHandlers() {
  ObserveNotifications(false);
}

void Quorvane::OnFileWatcher(QVFileWatcherNotification *notification) {
  if (notification->kind != QVFileWatcherNotification::TEXT)
    return;
  // The document, by serial: an address may belong to a newer one by now.
  const auto document =
      std::find_if(mDocuments.begin(), mDocuments.end(), [notification](const QVDocument *d) {
        return d->GetSerial() == notification->document;
      });
  if (document == mDocuments.end())
    return;
  // Its pass, the same way.
  const std::vector<QVPass *> &passes = (*document)->GetPasses();
  const auto pass = std::find_if(passes.begin(), passes.end(), [notification](const QVPass *p) {
    return p->GetSerial() == notification->pass;
  });
  if (pass == passes.end())
    return;
  if (notification->stage < 0 || notification->stage >= v::ShaderStage::kCount) {
    poco_warning(mLogger, Poco::format("OnFileWatcher: no stage %d", notification->stage));
    return;
  }
  // The stage's code editor: the document's tab, its pass's tab, the
  // stage's tab (found by type: a pass shows tabs only for the stages it has).
  if (mRootView == nullptr)
    return;
  const auto documentIndex = static_cast<std::size_t>(document - mDocuments.begin());
  const v::GUITabPanel *panel = mRootView->mEditorTabPanel;
  const auto *editor = documentIndex < panel->GetTabCount()
                           ? dynamic_cast<QVEditorDocumentView *>(panel->GetTabView(documentIndex))
                           : nullptr;
  QVEditorShaderStageView *view =
      editor != nullptr
          ? editor->GetStageView(static_cast<std::size_t>(pass - passes.begin()), notification->stage)
          : nullptr;
  if (view != nullptr)
    view->SetText(notification->text);
}

void Quorvane::OnFind(QVFindNotification *notification) {
  QVEditorShaderStageView *view = GetCurrentStageView();
  v::GUITextArea *area = view != nullptr ? view->GetTextArea() : nullptr;
  if (area == nullptr)
    return;
  switch (notification->value) {
  case QVFindNotification::FIND: {
    bool replace = false;
    area->mSearchRequestedEvent.Notify(area, replace);
    break;
  }
  case QVFindNotification::REPLACE: {
    bool replace = true;
    area->mSearchRequestedEvent.Notify(area, replace);
    break;
  }
  case QVFindNotification::FIND_NEXT:
    area->FindNext();
    break;
  case QVFindNotification::FIND_PREVIOUS:
    area->FindPrevious();
    break;
  default:
    break;
  }
}

void Quorvane::OnToggleDialbayPanel(QVToggleDialbayPanelNotification *) {
  ToggleDialbayPanel();
}

void Quorvane::OnToggleMappingPanel(QVToggleMappingPanelNotification *) {
  ToggleMappingPanel();
}

// --- dialogs and updates -----------------------------------------------------------------

void Quorvane::OnAbout(v::AboutNotification *) {
  if (mAboutView == nullptr)
    mAboutView = new QVAboutView;
  mAboutView->tabPanel->SelectTab(QVAboutView::CREDITS);
  if (mGUI != nullptr)
    mGUI->PresentModal(mAboutView, true, true);
}

void Quorvane::OnPreferences(v::PreferencesNotification *notification) {
  if (mOptionsView == nullptr)
    mOptionsView = new QVOptionsView;
  // An empty page name leaves the page shown last.
  if (notification != nullptr)
    mOptionsView->SelectPage(notification->GetPageName());
  if (mGUI != nullptr)
    mGUI->PresentModal(mOptionsView, false, true);
}

void Quorvane::OnCommentsDialog(QVCommentsDialogNotification *) {
  if (mCommentsDialog == nullptr)
    mCommentsDialog = new QVDialogComments;
  if (mGUI != nullptr)
    mGUI->PresentModal(mCommentsDialog, false, true);
}

void Quorvane::ShowAudioPreferences() {
  if (mGUI != nullptr)
    mGUI->DismissModal(nullptr);
  OnPreferences(nullptr);
  mOptionsView->tabPanel->SelectTab(QVOptionsView::AUDIO);
}

void Quorvane::ShowPrivacyPolicy() {
  if (mGUI != nullptr)
    mGUI->DismissModal(nullptr);
  OnAbout(nullptr);
  mAboutView->tabPanel->SelectTab(QVAboutView::PRIVACY);
}

void Quorvane::ShowRendererInfo() {
  if (mRendererInfoDialog == nullptr)
    mRendererInfoDialog = new QVDialogRendererInfo;
  if (mGUI != nullptr)
    mGUI->PresentModal(mRendererInfoDialog, false, true);
}

void Quorvane::CheckForUpdates(bool silent) {
  if (mUpdater)
    mUpdater->CheckForUpdates(silent);
}

bool Quorvane::OnUpdateEvent(void *, v::VoidEventArg &) {
  QVMenubar *menubar = mRootView != nullptr ? mRootView->mMenubar : nullptr;
  if (menubar != nullptr && menubar->mUpdateButton != nullptr)
    menubar->mUpdateButton->SetVisible(mUpdater && mUpdater->IsUpdateAvailable());
  return true;
}

// --- display events ----------------------------------------------------------------------

bool Quorvane::OnDisplayFocus(void *, bool &focused) {
  if (focused)
    FocusEditor();
  return false;
}

bool Quorvane::OnDisplayClose(void *sender, v::VoidEventArg &) {
  if (sender == mMainDisplay) {
    // Through the queue, so the save question comes from the quit handler.
    GetNotificationQueue().Post(new v::QuitNotification(1));
  } else {
    GetConfig().SetInt(v::Pref::OutputExtType, 0); // closes the output window
  }
  return false;
}

bool Quorvane::OnDisplayResize(void *sender, v::Display::ResizeEventData &data) {
  auto *display = static_cast<v::Display *>(sender);
  if (display != nullptr && display->GetGUI() != nullptr)
    display->GetGUI()->SetSize({static_cast<float>(data.width), static_cast<float>(data.height)});
  return false;
}

bool Quorvane::OnDisplayDrop(void *, std::vector<std::string> &paths) {
  for (const std::string &path : paths)
    GetNotificationQueue().Post(new QVFileNotification(0, path, 0));
  return true;
}

bool Quorvane::OnDisplayOrientation(void *, v::DisplayOrientation::Type &) {
  return false;
}

// --- shortcuts ---------------------------------------------------------------------------

bool Quorvane::OnShortcut(void *, v::Shortcut &shortcut) {
  const int key = shortcut.GetKey();
  const int modifiers = shortcut.GetModifiers();
  const bool alt = (modifiers & v::Shortcut::ALT) != 0;
  const bool shift = (modifiers & v::Shortcut::SHIFT) != 0;
  QVDocument *document = GetCurrentDocument();
  if (key >= 49 && key <= 57) {
    const std::size_t a = static_cast<std::size_t>(key - 49);
    if (document == nullptr)
      return true;
    if (alt && !shift) {
      // Ctrl+Alt+digit: a pass, the last one for a digit past them.
      const std::size_t count = document->GetPasses().size();
      if (count > 0)
        SelectPass(std::min(a, count - 1));
    } else if (!alt && !shift) {
      // Ctrl+digit: the a-th stage type that the back-end supports and the
      // pass does not hide; hidden stages get no number.
      QVPass *pass = document->GetSelectedPass();
      if (pass == nullptr)
        return true;
      const std::size_t wanted = std::min<std::size_t>(a, 5);
      std::size_t counted = 0;
      for (int type = 0; type < v::ShaderStage::kCount; ++type) {
        if ((mSupportedStages & (1u << type)) == 0 || pass->IsShaderStageHidden(type))
          continue;
        if (counted++ == wanted) {
          pass->SelectShaderStage(static_cast<std::size_t>(type));
          break;
        }
      }
    } else if (alt && shift) {
      // Ctrl+Alt+Shift+digit: a document, the last one for a digit past them.
      SelectDocument(std::min(a, mDocuments.size() - 1));
    }
  } else if (shortcut == mEvaluateShortcut || shortcut == mEvaluateShortcutAlt) {
    // Asked for: held texts and a held document run as well.
    ReleaseHolds();
    EvaluateShaders();
  }
  return true;
}

// --- operations --------------------------------------------------------------------------

namespace {

// "editor.font.size"; a value that is no number is logged and reads as
// `fallback`, so a hand-edited preference file cannot end the program.
int ReadFontSize(v::Config &config, Poco::Logger &logger, int fallback) {
  try {
    return config.GetInt(v::Pref::EditorFontSize, 0);
  } catch (const Poco::Exception &e) {
    poco_warning(logger, Poco::format("Ignoring the preference 'editor.font.size': %s",
                                      e.displayText()));
    return fallback;
  }
}

} // namespace

void Quorvane::IncreaseFontSize() {
  v::Config &config = GetConfig();
  const int size = ReadFontSize(config, mLogger, kMaxFontSize);
  // Past a size no screen shows whole, every step only grows the glyph atlas
  // and the rows until drawing fails: the size stops there.
  if (size < kMaxFontSize)
    config.SetInt(v::Pref::EditorFontSize, size + 1);
}

void Quorvane::DecreaseFontSize() {
  v::Config &config = GetConfig();
  const int size = ReadFontSize(config, mLogger, 0);
  if (size > 8)
    config.SetInt(v::Pref::EditorFontSize, size - 1);
}

QVEditorDocumentView *Quorvane::GetDocumentEditor(const QVDocument *document) const {
  if (mRootView == nullptr)
    return nullptr;
  const v::GUITabPanel *panel = mRootView->mEditorTabPanel;
  for (std::size_t i = 0; i < panel->GetTabCount(); ++i) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(panel->GetTabView(i));
    if (editor != nullptr && editor->mDocument.Get() == document)
      return editor;
  }
  return nullptr;
}

bool Quorvane::IsInterfaceVisible() const {
  return mRootView != nullptr && mRootView->GetFlag(v::GUIViewFlag::Visible);
}
