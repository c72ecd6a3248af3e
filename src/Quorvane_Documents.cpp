// The application's document list and the guard in front of everything
// that would lose a modified document.
//
// In practice exactly one document is open: a new one is added and the old
// one removed, and removing the last one first adds a default document.
// Removed documents are deleted only when the event queue next delivers, so
// code still running with them finishes first. Quit, new document, opening a
// project and opening a sample pass through ConfirmIfModified, which asks
// the save question when the current document has unsaved changes (or one
// of its editors shows a text its stage does not hold) and runs the action
// once it is answered (after the save, for "Save").
#include "Quorvane.h"

#include "QVDialbayPanelView.h"
#include "QVDocument.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVLoader.h"
#include "QVMenubar.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVShaderStage.h"
#include "QVStrings.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_Platform.h"
#include "v/v_Text.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <utf8.h>

#include <algorithm>

namespace {

// Whether the bytes can go into a code editor: UTF-8 without NUL bytes.
bool IsText(const std::string &bytes) {
  return bytes.find('\0') == std::string::npos && utf8::is_valid(bytes.begin(), bytes.end());
}

// The absolute, normalised path with symbolic links resolved; empty when it
// cannot be worked out.
std::string RealPath(const std::string &path) {
  try {
    Poco::Path absolute(path);
    absolute.makeAbsolute();
    return v::native::ResolveLinks(absolute.toString());
  } catch (const std::exception &) {
    return {};
  }
}

} // namespace

// --- the list ------------------------------------------------------------------------------

void Quorvane::AddDocument(QVDocument *document) {
  if (document == nullptr)
    return;
  poco_debug(mLogger, "AddDocument...");
  mDocuments.push_back(document);
  if (mRootView != nullptr) {
    v::GUITabPanel *panel = mRootView->mEditorTabPanel;
    auto *editor = new QVEditorDocumentView(document);
    panel->AddTab("Document", editor);
    editor->Release();
    // The close box of the tab removes its document without a question.
    const std::vector<v::GUIView *> &buttons = panel->tabBar->GetTabButtons();
    if (!buttons.empty()) {
      auto *box = new v::GUICheckbox;
      box->name = "close";
      box->SetChecked(true);
      box->SetFrame({0.0f, 0.0f, 13.0f, 13.0f});
      box->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
      box->SetMargins({0.0f, 0.0f, 5.0f, 5.0f});
      box->SetAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
      box->toggledEvent.AddHandler(
          v::EventHandler<QVRootView, v::VoidEventArg>(mRootView, &QVRootView::OnTabClose));
      buttons.back()->AddView(box);
      box->Release();
    }
  }
  // The first document becomes current; later ones wait for the caller to
  // remove the old one (or to select them).
  const std::size_t tabs =
      mRootView != nullptr ? mRootView->mEditorTabPanel->GetTabCount() : mDocuments.size();
  if (tabs == 1) {
    SelectDocument(0);
    if (mRootView != nullptr)
      mRootView->mEditorTabPanel->SelectTab(0);
  }
  RelinkStages(document);
  // After the editors took the stored text: they show what the user wrote.
  DefineComputeLocalSizes(*document);
  // The editors' texts are good as they are; a project file opened is
  // marked as not drawn until it has drawn.
  if (mDraftKeeper) {
    if (const QVEditorDocumentView *editor = GetDocumentEditor(document))
      mDraftKeeper->Open(*document, *editor, !document->path.empty());
  }
  UpdateWindowTitle();
  poco_debug(mLogger, "AddDocument... DONE!");
}

void Quorvane::OpenDocument(QVDocument *document) {
  if (document == nullptr)
    return;
  AddDocument(document);
  if (mDocuments.size() >= 2)
    RemoveDocument(0);
  // Its stored texts may not compile: that shows once it has drawn, without
  // holding up the frame that shows it.
  mUncheckedDocument = document->GetSerial();
  mUncheckedDocumentDrawn = false;
  mUncheckedAfterSwitch = false;
  mUncheckedDefaultsNoted = false;
}

void Quorvane::RelinkStages(QVDocument *document) {
  // A project file can name any path as a stage's linked file; only a
  // readable text file in the project's own folder is linked again, so
  // opening a project never reads or watches files elsewhere.
  std::string folder;
  if (!document->path.empty()) {
    folder = RealPath(Poco::Path(document->path).parent().toString());
    if (!folder.empty() && folder.back() != '/')
      folder += '/';
  }
  for (QVPass *pass : document->GetPasses()) {
    for (int type = 0; type < v::ShaderStage::kCount; ++type) {
      QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr || !stage->fileWatch)
        continue;
      stage->fileWatch = false;
      const std::string file = RealPath(stage->fileWatchPath);
      std::string bytes;
      const char *refusal = nullptr;
      if (folder.empty())
        refusal = "the project has no folder";
      else if (file.empty() || file.compare(0, folder.size(), folder) != 0)
        refusal = "it is outside the project's folder";
      else if (v::native::ReadRegularFile(file, QVFileWatcher::kMaxFileBytes, bytes) !=
               v::native::ReadFileResult::OK)
        refusal = "it is no readable regular file of at most 4 MiB";
      else if (!IsText(bytes))
        refusal = "it is not text";
      if (refusal != nullptr) {
        poco_warning(mLogger,
                     Poco::format("Stage %d of pass '%s' opens unlinked from '%s': %s", type,
                                  pass->GetName(), stage->fileWatchPath, std::string(refusal)));
        continue;
      }
      pass->SetShaderStageFileWatched(type, true);
    }
  }
}

void Quorvane::RemoveDocument(std::size_t index) {
  poco_debug(mLogger, "RemoveDocument...");
  if (index < mDocuments.size()) {
    // No handler of the panel may run on the document that goes.
    if (QVDialbayPanelView *panel = GetDialbayPanel())
      panel->SetDocument(nullptr);
    // At least one document stays open.
    if (mDocuments.size() == 1)
      AddDocument(QVDocument::CreateDefault());
    const std::size_t current = mCurrentDocumentIndex;
    QVDocument *removed = mDocuments[index];
    if (mUnseenDraftDocument == removed->GetSerial())
      mUnseenDraftDocument = 0;
    // Replaced after "Don't Save": the changes the user dropped go now.
    if (mDroppingDocument == removed->GetSerial()) {
      mDroppingDocument = 0;
      const QVEditorDocumentView *editor = GetDocumentEditor(removed);
      if (mDraftKeeper && editor != nullptr)
        mDraftKeeper->Dropped(*removed, *editor);
    }
    // Closed: its draft stays while it holds unsaved changes the user did
    // not drop, or texts that have not drawn.
    if (mDraftKeeper)
      mDraftKeeper->Close(*removed, GetDocumentEditor(removed));
    if (mHeldDocument == removed->GetSerial())
      mHeldDocument = 0;
    mDocuments.erase(mDocuments.begin() + static_cast<std::ptrdiff_t>(index));
    if (mRootView != nullptr && index < mRootView->mEditorTabPanel->GetTabCount())
      mRootView->mEditorTabPanel->RemoveTab(index);
    // The same document stays current when an earlier one goes; removing
    // the current one makes its predecessor current (its successor when it
    // was the first).
    SelectDocument(current != 0 && current >= index ? current - 1 : current);
    // The mapping engine follows the document that took the place.
    passSelected.Notify(this);
    // Deleted when the event queue delivers, not now.
    mDocumentEvent.Notify(this, removed);
  }
  UpdateWindowTitle();
  poco_debug(mLogger, "RemoveDocument... DONE!");
}

void Quorvane::SelectDocument(std::size_t index) {
  if (index < mDocuments.size()) {
    QVDialbayPanelView *panel = GetDialbayPanel();
    if (panel != nullptr && panel->GetDocument() != mDocuments[index])
      panel->SetDocument(nullptr);
    mCurrentDocumentIndex = index;
    if (panel != nullptr)
      panel->SetDocument(mDocuments[index]);
    if (mRootView != nullptr && index < mRootView->mEditorTabPanel->GetTabCount())
      mRootView->mEditorTabPanel->SelectTab(static_cast<std::int32_t>(index));
    FocusEditor();
    mDocumentsChangedEvent.Notify(this);
  }
  UpdateWindowTitle();
}

void Quorvane::FocusEditor() {
  const QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  // The pass editor shows the selected stage and takes the keys.
  if (QVPass *pass = document->GetSelectedPass())
    pass->selectionChanged.Notify(pass);
}

QVDialbayPanelView *Quorvane::GetDialbayPanel() const {
  return mRootView != nullptr ? mRootView->mDialbayPanel : nullptr;
}

std::int32_t Quorvane::GetSelectedDialbayPanelIndex() const {
  if (const QVDialbayPanelView *panel = GetDialbayPanel())
    return panel->selectedIndex;
  return selectedDialbayPanelIndex_;
}

void Quorvane::SetSelectedDialbayPanelIndex(std::int32_t index) {
  if (index < QVDialbayPanelView::PROJECT_TAB || index > QVDialbayPanelView::SHADER_STAGE_TAB) {
    poco_warning(mLogger, Poco::format("Dialbay panel tab %d ignored: there are three", index));
    return;
  }
  selectedDialbayPanelIndex_ = index;
  if (QVDialbayPanelView *panel = GetDialbayPanel())
    panel->SelectTab(index);
}

bool Quorvane::OnDocumentRemoved(void *, QVDocument *&document) {
  if (document != nullptr) {
    delete document;
    document = nullptr;
  }
  return true;
}

// --- the save question ---------------------------------------------------------------------

void Quorvane::ConfirmIfModified(std::int32_t action, const std::string &path) {
  // An editor's text that did not compile (or is not evaluated yet) is in
  // no stage, so the document does not count it; only a save keeps it.
  // "Don't Save" drops such texts for the action it answered.
  const QVDocument *document = GetCurrentDocument();
  // Nor does it ask again over changes the user chose to drop.
  const bool modified =
      document != nullptr && document->GetSerial() != mDroppingDocument &&
      (document->IsModified() || (!mDropUnstoredTexts && HoldsUnstoredEditorText(*document)));
  // A document a start put back and the user has not touched yet is not
  // asked about when a project is asked for (a second start hands one
  // over): the project opens, and the document's work stays in its draft
  // (it was not dropped), offered in the Drafts box.
  std::string unseenDraft;
  if (modified && action == 3 && mDraftKeeper && mGUI != nullptr &&
      document->GetSerial() == mUnseenDraftDocument &&
      mGUI->GetInputCount() == mUnseenDraftInput) {
    unseenDraft = mDraftKeeper->GetDraftFile(*document);
    if (!unseenDraft.empty()) {
      poco_notice(mLogger, Poco::format("Drafts: '%s' was put back and not yet seen; its draft "
                                        "'%s' stays, offered, as '%s' opens",
                                        document->GetDisplayName(), unseenDraft, path));
    }
  }
  if (modified && unseenDraft.empty() && mGUI != nullptr) {
    mPendingAction = action;
    mPendingPath = path;
    if (mSaveAlert == nullptr) {
      mSaveAlert = new v::GUIDialogAlert;
      mSaveAlert->name = "save_question";
      mSaveAlert->SetTitle(QVText(kWarning));
      mSaveAlert->messageView->SetText(QVText(kProjectModifiedQuestion));
      mSaveAlert->SetButtonTitle(v::GUIDialogButton::OK, QVText(kSaveButton));
      mSaveAlert->SetButtonTitle(v::GUIDialogButton::Cancel, QVText(kCancel));
      mSaveAlert->SetButtonTitle(v::GUIDialogButton::Other, QVText(kDonTSave));
      mSaveAlert->otherButton->SetWidth(80.0f);
      mSaveAlert->resultEvent.AddHandler(v::EventHandler<Quorvane, v::GUIDialogButton::Type>(
          this, &Quorvane::OnSaveQuestionAnswer));
    }
    poco_debug(mLogger, Poco::format("ConfirmIfModified: asking before action %d", action));
    // A question already on screen answers for the new action.
    if (mGUI->GetModalView() != mSaveAlert)
      mGUI->PresentModal(mSaveAlert, false, true);
    return;
  }
  switch (action) {
  case 1:
    PostNotification(new v::QuitNotification(1));
    break;
  case 2:
    RemoveDocument(0);
    break;
  case 3:
    OpenFile(path);
    // Replaced: its draft waits in the Drafts box.
    if (!unseenDraft.empty() && GetCurrentDocument() != document) {
      mDraftsToOffer.push_back(unseenDraft);
      mDraftsReplacedUnseen[unseenDraft] = path;
      mOfferNext = true;
    }
    break;
  case 4:
    LoadStock(path);
    break;
  case 5:
    OpenOfferedDraft(path);
    break;
  default:
    break;
  }
  // An action that did not replace the document (an open that failed)
  // leaves its changes as they were: on screen, unsaved and drafted.
  mDroppingDocument = 0;
  mPendingAction = 0;
  mPendingPath.clear();
  mDropUnstoredTexts = false;
}

bool Quorvane::OnSaveQuestionAnswer(void *, v::GUIDialogButton::Type &button) {
  switch (button) {
  case v::GUIDialogButton::OK: {
    // The waiting action runs once the save is done; a cancelled Save File
    // dialog cancels it.
    QVFileMenuNotification save(2);
    OnFileMenu(&save);
    break;
  }
  case v::GUIDialogButton::Other:
    if (QVDocument *document = GetCurrentDocument()) {
      if (mPendingAction == 1) {
        // A quit replaces nothing: the changes go now, and no draft keeps
        // them.
        document->StoreSavedState(false);
        const QVEditorDocumentView *editor = GetDocumentEditor(document);
        if (mDraftKeeper && editor != nullptr)
          mDraftKeeper->Dropped(*document, *editor);
      } else {
        // Dropped once another document has taken its place: an open
        // that fails must not cost them.
        mDroppingDocument = document->GetSerial();
      }
    }
    mDropUnstoredTexts = true;
    ConfirmIfModified(mPendingAction, mPendingPath);
    break;
  default:
    CancelPendingAction();
    break;
  }
  return true;
}

void Quorvane::CancelPendingAction() {
  // The platform's quit request is waiting for this answer.
  if (mPendingAction == 1)
    PostNotification(new v::QuitNotification(0));
  mPendingAction = 0;
  mPendingPath.clear();
  mDropUnstoredTexts = false;
  mDroppingDocument = 0;
}

// --- saving --------------------------------------------------------------------------------

void Quorvane::OnFileMenu(QVFileMenuNotification *notification) {
  const QVDocument *document = GetCurrentDocument();
  if (notification == nullptr || document == nullptr)
    return;
  const std::int32_t value = notification->value;
  if (value == 2 && !document->path.empty()) {
    SaveProject(document->path);
    return;
  }
  if (value == 2 || value == 3) {
    const std::string name = document->path.empty()
                                 ? std::string("Untitled.qvproj")
                                 : Poco::Path(document->path).getFileName();
    PostNotification(new QVFileNotification(2, name, 2));
  }
}

bool Quorvane::SaveProject(const std::string &path) {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return false;
  // The evaluation below compiles what was saved.
  StoreEditorSources(*document);
  if (!QVLoader::Save(document, path)) {
    // The document keeps its changes and the user is told; nothing that
    // waited for the save runs, a quit least of all.
    AlertWriteFailure(path);
    CancelPendingAction();
    UpdateWindowTitle();
    return false;
  }
  RememberRecentFile(document->path);
  // The file holds the editors' texts now.
  const QVEditorDocumentView *editor = GetDocumentEditor(document);
  if (mDraftKeeper && editor != nullptr)
    mDraftKeeper->Saved(*document, *editor);
  EvaluateShaders();
  document->StoreSavedState(false);
  if (mPendingAction != 0)
    ConfirmIfModified(mPendingAction, mPendingPath);
  UpdateWindowTitle();
  return true;
}

void Quorvane::StoreEditorSources(const QVDocument &document) {
  const QVEditorDocumentView *editor = GetDocumentEditor(&document);
  if (editor == nullptr)
    return;
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      QVEditorShaderStageView *stage = editor->GetStageView(i, type);
      if (stage == nullptr)
        continue;
      // A held text is saved as it is, and still not run.
      const bool held = mDraftKeeper && mDraftKeeper->IsHeld(document, *passes[i], type,
                                                             stage->GetText());
      stage->StoreSource();
      if (!held)
        stage->SetModified(true);
    }
  }
}

bool Quorvane::HoldsUnstoredEditorText(const QVDocument &document) const {
  const std::vector<QVEditorShaderStageView *> stages = GetStageEditors(document);
  return std::any_of(stages.begin(), stages.end(), [](const QVEditorShaderStageView *stage) {
    return stage->HoldsUnstoredText();
  });
}

std::vector<QVEditorShaderStageView *> Quorvane::GetStageEditors(const QVDocument &document) const {
  std::vector<QVEditorShaderStageView *> stages;
  if (mRootView == nullptr)
    return stages;
  const v::GUITabPanel *panel = mRootView->mEditorTabPanel;
  for (std::size_t i = 0; i < panel->GetTabCount(); ++i) {
    const auto *editor = dynamic_cast<QVEditorDocumentView *>(panel->GetTabView(i));
    if (editor == nullptr || editor->mDocument.Get() != &document)
      continue;
    for (std::size_t p = 0; p < document.GetPasses().size(); ++p) {
      for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
        if (QVEditorShaderStageView *stage = editor->GetStageView(p, type))
          stages.push_back(stage);
      }
    }
  }
  return stages;
}

void Quorvane::RememberRecentFile(const std::string &path) {
  if (mRootView && mRootView->mMenubar)
    mRootView->mMenubar->AddRecentFile(path);
}

void Quorvane::AlertWriteFailure(const std::string &path) {
  poco_error(mLogger, Poco::format("Can't write to file: '%s'", path));
  AlertError("The file could not be written:\n" + path);
}

void Quorvane::AlertOpenFailure(const std::string &path) {
  poco_error(mLogger, Poco::format("Can't open project: '%s'", path));
  AlertError("The project could not be opened:\n" + path);
}

void Quorvane::AlertError(const std::string &message) {
  if (v::Platform::ShowMessageBox("Error", message) || mGUI == nullptr)
    return;
  if (mErrorAlert == nullptr) {
    mErrorAlert = new v::GUIDialogAlert;
    mErrorAlert->name = "error_alert";
    mErrorAlert->SetTitle("Error");
    mErrorAlert->cancelButton->SetVisible(false);
    mErrorAlert->otherButton->SetVisible(false);
  }
  mErrorAlert->messageView->SetText(message);
  if (mGUI->GetModalView() != mErrorAlert)
    mGUI->PresentModal(mErrorAlert, false, true);
}

bool Quorvane::SaveCurrentBuffer(const std::string &path) {
  poco_notice(mLogger, Poco::format("SaveCurrentBuffer: '%s'", path));
  const QVEditorShaderStageView *editor = GetCurrentStageView();
  if (editor == nullptr) {
    poco_warning(mLogger, "SaveCurrentBuffer: no stage editor is shown");
    return false;
  }
  std::string error;
  if (!WriteTextReplacing(editor->GetText(), path, error)) {
    poco_error(mLogger, Poco::format("SaveCurrentBuffer: '%s': %s", path, error));
    AlertWriteFailure(path);
    return false;
  }
  return true;
}

bool Quorvane::WriteTextReplacing(const std::string &text, const std::string &path,
                                  std::string &error) {
  // Written beside the target and renamed over it, with its mode: a failed
  // write leaves an earlier file as it was and no half-written one behind. A
  // link is followed, so the file it names is replaced and the link stays.
  std::string target;
  try {
    target = Poco::File(path).exists() ? v::native::ResolveLinks(path) : path;
    if (Poco::File(target).exists() && !v::native::IsWritableRegularFile(target)) {
      error = "not a writable regular file";
      return false;
    }
  } catch (const Poco::Exception &e) {
    error = e.displayText();
    return false;
  }
  return v::native::ReplaceFile(target, v::NativeFileText(text), &error);
}
