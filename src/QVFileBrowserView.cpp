/*
 * Lists the files of the documents folder in a pane and answers an open or save request from it.
 * ShowOpen and ShowSave take the request with its filter and call Refresh, which builds one button
 * for each accepted file. The pane's buttons report to OnButton, once pressed and once released;
 * the release acts, by way of Answer or CommitSave, and Close hides the pane. Draw times a held
 * press and opens the actions menu. The request, the selected name and the pending press are
 * members, because they have to last from one of these calls to the next.
 */
#include "QVFileBrowserView.h"

#include "QVDocument.h"
#include "QVFileImportNotification.h"
#include "QVFileNotification.h"
#include "QVRootView.h"
#include "QVStrings.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Log.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Time.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>
#include <vector>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};
constexpr glm::vec4 kButtonColor{0.25f, 0.25f, 0.25f, 1.0f};
constexpr float kRowHeight = 28.0f;
const std::string kProjectSuffix = ".qvproj";

const char *const kGlyphFile = "\xEE\xA4\xA4";    // U+E924
const char *const kGlyphImage = "\xEE\xA4\xA7";   // U+E927
const char *const kGlyphSave = "\xEE\xA8\x90";    // U+EA10

// Ends in a slash unless it is empty, so callers append a bare file name. It is empty without an
// application or a documents path, and ListFolder then lists nothing.
std::string DocumentsFolder() {
  Quorvane *app = Quorvane::GetInstance();
  std::string folder = app != nullptr ? app->GetDocPath() : std::string();
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

// A negative value means there is no icon font; callers test for it and leave the label's own font
// in place.
std::int32_t IconFont() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->mFontIcons : -1;
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending. Case counts: "a.QVPROJ" does not end with ".qvproj".
bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text after the last dot, ASCII capitals made small; empty without a
// dot.
std::string LowerExtension(const std::string &name) {
  // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz"; "README" and "notes." both give the empty
  // string. Only A to Z are changed, so the bytes of UTF-8 letters stay whole.
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char &c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// The row starts hidden, since ShowOpen and ShowSave decide which rows show. The caller owns the
// reference from new and releases it after AddView.
v::GUIView *NewRow(const std::string &rowName) {
  auto *row = new v::GUIView;
  row->name = rowName;
  auto *line = new v::GUILayoutHorizontal;
  line->SetDefaultSizeMode(kFillBoth);
  line->SetSpacing({1.0f, 0.0f});
  row->SetLayout(line);
  row->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  row->SetHeight(kRowHeight);
  row->SetVisible(false);
  return row;
}

} // namespace

QVFileBrowserView::QVFileBrowserView() {
  name = "fileBrowser";
  backgroundColor = {0.21f, 0.21f, 0.21f, 1.0f};
  SetSizeMode(kFillBoth);
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetPadding({0.0f, 0.0f, 1.0f, 0.0f});
  SetLayout(column);

  // Says so, and where it looked, while nothing is listed.
  mEmptyLabel = new v::GUILabel;
  mEmptyLabel->name = "empty";
  mEmptyLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mEmptyLabel->padding.left = 8.0f;
  // A deep documents folder is wider than the pane: show that it goes on.
  mEmptyLabel->ellipsis = true;
  mEmptyLabel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  mEmptyLabel->SetHeight(kRowHeight);
  mEmptyLabel->SetVisible(false);
  AddView(mEmptyLabel);
  // The parent holds the label from here on, so the reference from new is given up. The member is
  // a plain pointer, good as long as the label stays a child; the other children below follow the
  // same pattern.
  mEmptyLabel->Release();

  auto *scroll = new v::GUIScrollPanel;
  scroll->SetSizeMode(kFillBoth);
  mEntries = new v::GUIView;
  mEntries->name = "entries";
  mEntries->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *list = new v::GUILayoutVertical;
  list->SetSpacing({0.0f, 1.0f});
  list->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  mEntries->SetLayout(list);
  scroll->SetContentView(mEntries);
  mEntries->Release();
  AddView(scroll);
  scroll->Release();

  // An icon button is fixed at the row height in width, which makes it square; a text button is
  // given no size mode here and is left to the row's default.
  const auto addButton = [this](v::GUIView *row, const std::string &buttonName,
                                const std::string &text, bool icon) {
    auto *button = new v::GUIButton;
    button->name = buttonName;
    button->offBackgroundColor = kButtonColor;
    button->UpdateColors();
    if (icon) {
      button->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::NONE, 1.0f, 1.0f});
      button->SetWidth(kRowHeight);
      if (IconFont() >= 0)
        button->label->font = IconFont();
    }
    button->label->SetText(text);
    button->clickedEvent.AddHandler(
        v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
    row->AddView(button);
    button->Release();
    return button;
  };

  mSaveRow = NewRow("save");
  mNameField = new v::GUITextField;
  mNameField->name = "name";
  mNameField->SetText("Untitled");
  mSaveRow->AddView(mNameField);
  mNameField->Release();
  mSaveButton = addButton(mSaveRow, "save_project", kGlyphSave, true);
  AddView(mSaveRow);
  mSaveRow->Release();

  mImportRow = NewRow("import");
  addButton(mImportRow, "import_file", std::string(QVText(kImport)) + "...", false);
  // Has the same name as the text button before it, so both end in the same branch of OnButton.
  addButton(mImportRow, "import_file", kGlyphFile, true);
  addButton(mImportRow, "import_image", kGlyphImage, true);
  AddView(mImportRow);
  mImportRow->Release();

  mNewRow = NewRow("new");
  addButton(mNewRow, "new_project", QVText(kNewProject), false);
  AddView(mNewRow);
  mNewRow->Release();

  mCancelButton = new v::GUIButton;
  mCancelButton->name = "cancel";
  mCancelButton->label->SetText(QVText(kCancel));
  mCancelButton->offBackgroundColor = kButtonColor;
  mCancelButton->UpdateColors();
  mCancelButton->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  mCancelButton->SetHeight(kRowHeight);
  mCancelButton->clickedEvent.AddHandler(
      v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
  AddView(mCancelButton);
  mCancelButton->Release();

  // The menu is a child of no view: the reference from new is kept for the life of the pane and
  // released in the destructor.
  mActionsMenu = new v::GUIMenu;
  mActionsMenu->name = "fileActions";
  mActionsMenu->SetWidth(247.0f);
  // Item 0 serves as a heading and is disabled so that it cannot be chosen. The last argument is
  // the key an item is found by, as DetectLongPress does with "export_xml".
  mActionsMenu->AddItem(std::string(QVText(kActions)) + "...", "", "");
  mActionsMenu->SetItemEnabled(0, false);
  mActionsMenu->AddSeparator("");
  mActionsMenu->AddItem(QVText(kExport), "", "export");
  mActionsMenu->AddItem(QVText(kExportXML), "", "export_xml");
  mActionsMenu->AddItem(QVText(kDelete), "", "delete");
  mActionsMenu->itemChosenEvent.AddHandler(v::EventHandler<QVFileBrowserView, v::VoidEventArg>(
      this, &QVFileBrowserView::OnActionChosen));

  // The handler holds this view's address, so the destructor has to remove an equal one before the
  // view goes.
  if (Quorvane *app = Quorvane::GetInstance())
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVFileBrowserView, QVFileImportNotification>(
            this, &QVFileBrowserView::OnFileImport));
}

QVFileBrowserView::~QVFileBrowserView() {
  if (Quorvane *app = Quorvane::GetInstance())
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVFileBrowserView, QVFileImportNotification>(
            this, &QVFileBrowserView::OnFileImport));
  if (mRequest != nullptr)
    mRequest->Release();
  // The handlers come off before the release: should something else still hold the menu or the
  // alert, it would otherwise call into a destroyed view.
  mActionsMenu->itemChosenEvent.RemoveAllHandlers();
  mActionsMenu->Release();
  if (mOverwriteAlert != nullptr) {
    mOverwriteAlert->resultEvent.RemoveAllHandlers();
    mOverwriteAlert->Release();
  }
}

// --- requests -----------------------------------------------------------------------------

void QVFileBrowserView::TakeRequest(std::int32_t fileType, QVFileNotification *request) {
  // A request still waiting is let go as a dismissed dialog would be.
  if (mRequest != nullptr && !mAnswered)
    Answer(mRequest->GetKind(), "", mRequest->GetFileType());
  // No request counts as answered, so the next TakeRequest has nothing to call off.
  mAnswered = request == nullptr;
  // The new request is retained before the old one is released, since both may be the same object
  // and its last reference could be the one given up.
  if (request != nullptr)
    request->Retain();
  if (mRequest != nullptr)
    mRequest->Release();
  mRequest = request;
  // Has to be set before Refresh, because AddEntry reads it for each name.
  mFilter = QVUtil::GetFileDialogFilter(fileType);
}

// The request may be null: the pane then only browses, and a click on a listed file posts nothing.
// fileType picks the filter and whether a new project is offered; the answer carries the request's
// own file type instead.
void QVFileBrowserView::ShowOpen(std::int32_t fileType, QVFileNotification *request) {
  TakeRequest(fileType, request);
  mImportRow->SetVisible(true);
  mNewRow->SetVisible(fileType == 0 || fileType == QVUtil::FILE_PROJECT);
  mSaveRow->SetVisible(false);
  Refresh();
}

void QVFileBrowserView::ShowSave(std::int32_t fileType, const std::string &proposedName,
                                 QVFileNotification *request) {
  TakeRequest(fileType, request);
  // A proposed name wins over the current document's display name. With neither, the field keeps
  // what it last held, "Untitled" at first.
  if (!proposedName.empty()) {
    mNameField->SetText(proposedName);
  } else if (Quorvane *app = Quorvane::GetInstance()) {
    if (const QVDocument *document = app->GetCurrentDocument())
      mNameField->SetText(document->GetDisplayName());
  }
  mImportRow->SetVisible(false);
  mNewRow->SetVisible(false);
  mSaveRow->SetVisible(true);
  Refresh();
}

// --- the listing ----------------------------------------------------------------------------

void QVFileBrowserView::Refresh() {
  // The pending press may be on an entry that goes now.
  mPressTime = -1.0;
  mPressedButton = nullptr;
  mLongPressed = nullptr;
  mEntries->RemoveAllViews();
  const std::string folder = DocumentsFolder();
  ListFolder(folder);
  mEmptyLabel->SetText(Poco::format(QVText(kNoFilesIn), folder));
  // Tests the buttons made and not the folder, so the label also shows when the filter turned
  // every file away or the listing failed.
  mEmptyLabel->SetVisible(mEntries->children.empty());
}

void QVFileBrowserView::ListFolder(const std::string &folder) {
  if (folder.empty())
    return;
  // Only files are ever listed, so byte order of the names is the order of
  // a folders-first sorted walk.
  std::vector<std::string> names;
  // The names are gathered before any button is made, so a walk that fails halfway lists nothing
  // instead of a part of the folder.
  try {
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it)
      names.push_back(it.name());
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVFileBrowserView: cannot list '%s': %s", folder, e.displayText()));
    return;
  }
  // Bytes are compared, so "Zebra" comes before "apple".
  std::sort(names.begin(), names.end());
  for (const std::string &entry : names)
    AddEntry(folder, entry);
}

void QVFileBrowserView::AddEntry(const std::string &folder, const std::string &fileName) {
  if (fileName.empty() || fileName.front() == '.')
    return; // hidden
  // A filter without types accepts every extension. Otherwise the extension arrives in small
  // letters, so an entry of the filter has to be in small letters to match. A name without a dot
  // passes only if the filter has an empty entry.
  if (!mFilter.types.empty()) {
    const std::string extension = LowerExtension(fileName);
    if (std::none_of(mFilter.types.begin(), mFilter.types.end(),
                     [&](const auto &type) { return type.first == extension; }))
      return;
  }
  // Regular files only: a folder is not entered, and a pipe or device would
  // block whoever reads it. A link that leads nowhere is skipped.
  try {
    if (!Poco::File(folder + fileName).isFile())
      return;
  } catch (const Poco::Exception &) {
    return;
  }

  auto *button = new v::GUIButton;
  auto *row = new v::GUILayoutHorizontal;
  row->SetDefaultSizeMode(kFillBoth);
  button->SetLayout(row);
  button->SetHeight(kRowHeight);
  button->label->textAlignment = {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};
  // A name too long for the pane ends in "…", so a cut name is not taken
  // for another file's whole one.
  button->label->ellipsis = true;
  button->label->SetText(fileName);
  button->name = fileName;
  button->clickedEvent.AddHandler(
      v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
  mEntries->AddView(button);

  auto *icon = new v::GUILabel;
  icon->name = "icon";
  if (IconFont() >= 0)
    icon->font = IconFont();
  icon->textAlignment = {v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE};
  icon->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  icon->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  icon->SetWidth(kRowHeight);
  icon->SetText(kGlyphFile);
  // Goes in front of the label the button already has, so the icon stands at the left of the name.
  button->AddViewFirst(icon);
  icon->Release();
  button->Release();
}

// --- buttons --------------------------------------------------------------------------------

bool QVFileBrowserView::OnButton(void *sender, bool &pressed) {
  auto *button = static_cast<v::GUIButton *>(sender);
  // Press and release both end the pending press, and only a press starts a new one. After a quick
  // click DetectLongPress therefore finds nothing to time.
  mPressTime = -1.0;
  mPressedButton = nullptr;
  if (pressed) {
    // A mark left by a long press whose release never arrived must not swallow the release of this
    // press.
    mLongPressed = nullptr;
    mPressTime = v::GetElapsedMilliseconds();
    mPressedButton = button;
    // Taken from whichever button is pressed, the fixed ones included, so the save branches below
    // set it again before CommitSave.
    mSelectedName = button->name;
    return true;
  }
  if (button == mLongPressed) {
    // The release that ends a long press belongs to the actions menu.
    mLongPressed = nullptr;
    return true;
  }
  Quorvane *app = Quorvane::GetInstance();
  // For a listed file this is the file name, for a fixed button the name given in the constructor.
  // Cancel and save are told by their pointers, the others by this name.
  const std::string &action = button->name;
  if (button == mCancelButton) {
    // As a dismissed dialog does: an empty path, so whatever waited on the
    // answer (a quit behind the save question) is called off rather than
    // run by some later save.
    if (mRequest != nullptr)
      Answer(mRequest->GetKind(), "", mRequest->GetFileType());
    Close();
  } else if (action == "import_file" || action == "import_image") {
    if (app != nullptr)
      app->PostNotification(new QVFileImportNotification(action == "import_file" ? 0 : 3));
  } else if (action == "new_project") {
    if (app != nullptr)
      app->GetNotificationQueue().Post(new v::NewNotification);
    // Settles the request without posting an answer, so the next TakeRequest does not send an
    // empty one for it.
    mAnswered = true;
    Close();
  } else if (button == mSaveButton) {
    // With an empty field nothing is posted and the pane stays open.
    if (!mNameField->GetText().empty()) {
      mSelectedName = mNameField->GetText();
      CommitSave();
    }
  } else if (mRequest != nullptr) {
    // What is left is a listed file. Kind 0 answers with its path at once. Kind 2 takes it as the
    // save target: "a.qvproj" keeps its name, is found to exist and brings up the overwrite
    // question. Any other kind is left alone.
    if (mRequest->GetKind() == 0) {
      Answer(0, DocumentsFolder() + action, mRequest->GetFileType());
      Close();
    } else if (mRequest->GetKind() == 2) {
      mSelectedName = action;
      CommitSave();
    }
  }
  return true;
}

// Keeps a save inside the documents folder, as the name is simply appended to the folder's path.
// "demo" passes; "..", "a/b" and a name with a line break do not.
bool QVFileBrowserView::IsPlainFileName(const std::string &name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return false;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
  // be taken for a control character.
  if (std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
      }))
    return false;
  // The name must come back unchanged as the file part of a Unix path.
  return Poco::Path(name, Poco::Path::PATH_UNIX).getFileName() == name;
}

// "demo" becomes "demo.qvproj", while "demo.qvproj" stays as it is. The name is used unchecked, so
// callers test it with IsPlainFileName first.
std::string QVFileBrowserView::SavePath() const {
  std::string path = DocumentsFolder() + mSelectedName;
  if (!EndsWith(path, kProjectSuffix))
    path += kProjectSuffix;
  return path;
}

// Saves under mSelectedName, which the caller has set. A free path goes to PostSave at once; for a
// taken one the name waits in the member until OnAlertButton hears the user's choice. An empty or
// refused name posts nothing and leaves the pane open.
void QVFileBrowserView::CommitSave() {
  if (mSelectedName.empty())
    return;
  if (!IsPlainFileName(mSelectedName)) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVFileBrowserView: refused to save under '%s': not a plain file "
                              "name in the documents folder",
                              mSelectedName));
    return;
  }
  const std::string path = SavePath();
  bool exists = false;
  try {
    exists = Poco::File(path).exists();
  } catch (const Poco::Exception &) {
    exists = true; // what cannot be looked at is not replaced unasked
  }
  if (!exists) {
    PostSave(path);
    return;
  }
  // Built at the first need and then kept, so its handler is added only once; later questions
  // change just the message.
  if (mOverwriteAlert == nullptr) {
    mOverwriteAlert = new v::GUIDialogAlert;
    mOverwriteAlert->name = "overwrite_question";
    mOverwriteAlert->otherButton->SetVisible(false);
    mOverwriteAlert->SetButtonTitle(v::GUIDialogButton::Cancel, QVText(kCancel));
    mOverwriteAlert->SetButtonTitle(v::GUIDialogButton::OK, QVText(kOverwrite));
    mOverwriteAlert->SetTitle("Overwrite File");
    mOverwriteAlert->contentView->SetHeight(85.0f);
    mOverwriteAlert->resultEvent.AddHandler(
        v::EventHandler<QVFileBrowserView, v::GUIDialogButton::Type>(
            this, &QVFileBrowserView::OnAlertButton));
  }
  mOverwriteAlert->messageView->SetText(
      Poco::format(std::string(QVText(kConfirmOverwrite)), mSelectedName));
  Quorvane *app = Quorvane::GetInstance();
  // Without a GUI the question cannot be asked, and the existing file is left alone.
  if (app != nullptr && app->mGUI != nullptr)
    app->mGUI->PresentModal(mOverwriteAlert, false, true);
}

// The path is built anew from mSelectedName, not remembered from the question, which is why the
// name is checked again. Any button but OK saves nothing and leaves the pane open with its request
// still waiting.
bool QVFileBrowserView::OnAlertButton(void *sender, v::GUIDialogButton::Type &type) {
  if (sender == mOverwriteAlert && type == v::GUIDialogButton::OK &&
      IsPlainFileName(mSelectedName))
    PostSave(SavePath());
  return true;
}

// Also works without a request: the answer then carries no values. The type is the project type
// whatever the request asked for, in keeping with the suffix SavePath adds.
void QVFileBrowserView::PostSave(const std::string &path) {
  Answer(2, path, QVUtil::FILE_PROJECT);
  Close();
}

void QVFileBrowserView::Answer(int kind, const std::string &path, int fileType) {
  // Set before the application is looked up, so the request counts as settled even when there is
  // no queue to post to.
  mAnswered = true;
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return;
  auto *answer = new QVFileNotification(kind, path, fileType);
  // The values that came with the request go back with the answer, so whoever asked finds them
  // there again.
  if (mRequest != nullptr)
    answer->GetValues() = mRequest->GetValues();
  app->GetNotificationQueue().Post(answer);
}

// The notification itself is not read: the whole list is rebuilt, which also drops a pending
// press.
void QVFileBrowserView::OnFileImport(QVFileImportNotification *) {
  Refresh();
}

bool QVFileBrowserView::OnActionChosen(void *, v::VoidEventArg &) {
  // Export, Export XML and Delete are offered and do nothing.
  return true;
}

// --- long press -----------------------------------------------------------------------------

void QVFileBrowserView::Draw(v::Graphics2D &g) {
  // OnButton hears only the press and the release, so the time between them is measured here, once
  // per draw.
  v::GUIView::Draw(g);
  DetectLongPress();
}

// Opens the actions menu for a button held longer than kLongPressMilliseconds. mPressTime is -1
// while no press is pending, and it is reset before the menu opens, so one press opens it at most
// once.
void QVFileBrowserView::DetectLongPress() {
  if (mPressTime <= 0.0)
    return;
  // A button that is no longer on ends the timing, even if no release reached OnButton.
  if (mPressedButton == nullptr || !mPressedButton->on) {
    mPressTime = -1.0;
    return;
  }
  if (v::GetElapsedMilliseconds() - mPressTime <= kLongPressMilliseconds)
    return;
  mPressTime = -1.0;
  v::GUIButton *button = mPressedButton;
  // All buttons share one menu, so the item is shown or hidden anew for each long press.
  mActionsMenu->SetItemVisible("export_xml", EndsWith(button->name, kProjectSuffix));
  v::GUI *gui = GetGUI();
  if (gui == nullptr)
    return;
  // Set only past the GUI test: when no menu can open, the release still acts as an ordinary
  // click.
  mLongPressed = button;
  const glm::vec2 origin = button->ConvertPointToRoot({button->frame.x, button->frame.y});
  gui->ShowPopup(mActionsMenu, this, {origin.x + 1.0f, origin.y, 0.0f, 0.0f}, v::GUI::kPlaceBelow,
                 true);
}

// Only hides the pane and answers nothing, so callers settle a waiting request first, with Answer
// or mAnswered. Without a root view the pane hides itself.
void QVFileBrowserView::Close() {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && app->mRootView != nullptr)
    app->mRootView->ShowFileBrowser(false);
  else
    SetVisible(false);
}
