#include "QVFileBrowserView.h"

#include "QVFileNotification.h"
#include "QVRootView.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationQueue.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>
#include <vector>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

std::string DocumentsFolder() {
  Quorvane *app = Quorvane::GetInstance();
  std::string folder = app != nullptr ? app->GetDocPath() : std::string();
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

} // namespace

QVFileBrowserView::QVFileBrowserView() {
  name = "fileBrowser";
  backgroundColor = {0.21f, 0.21f, 0.21f, 1.0f};
  SetSizeMode(kFillBoth);
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  SetLayout(column);

  auto *scroll = new v::GUIScrollPanel;
  scroll->SetSizeMode(kFillBoth);
  mEntries = new v::GUIView;
  mEntries->name = "entries";
  mEntries->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *list = new v::GUILayoutVertical;
  list->SetSpacing({0.0f, 1.0f});
  list->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  mEntries->SetLayout(list);
  scroll->SetContentView(mEntries);
  mEntries->Release();
  AddView(scroll);
  scroll->Release();

  auto *row = new v::GUIView;
  row->name = "save";
  auto *line = new v::GUILayoutHorizontal;
  line->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(line);
  row->SetHeight(28.0f);
  mNameField = new v::GUITextField;
  mNameField->name = "name";
  row->AddView(mNameField);
  mNameField->Release();
  mSaveButton = new v::GUIButton;
  mSaveButton->name = "commit";
  mSaveButton->label->SetText("Save");
  mSaveButton->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  mSaveButton->SetWidth(70.0f);
  mSaveButton->clickedEvent.AddHandler(
      v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
  row->AddView(mSaveButton);
  mSaveButton->Release();
  row->SetVisible(false);
  AddView(row);
  row->Release();

  mCancelButton = new v::GUIButton;
  mCancelButton->name = "cancel";
  mCancelButton->label->SetText("Cancel");
  mCancelButton->offBackgroundColor = {0.25f, 0.25f, 0.25f, 1.0f};
  mCancelButton->UpdateColors();
  mCancelButton->SetHeight(28.0f);
  mCancelButton->clickedEvent.AddHandler(
      v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
  AddView(mCancelButton);
  mCancelButton->Release();
}

QVFileBrowserView::~QVFileBrowserView() {
  if (mRequest != nullptr)
    mRequest->Release();
}

void QVFileBrowserView::ShowOpen(std::int32_t fileType, QVFileNotification *request) {
  ShowSave(fileType, "", request);
  mNameField->parent->SetVisible(false);
}

void QVFileBrowserView::ShowSave(std::int32_t fileType, const std::string &proposedName,
                                 QVFileNotification *request) {
  if (request != nullptr)
    request->Retain();
  if (mRequest != nullptr)
    mRequest->Release();
  mRequest = request;
  mFileType = fileType;
  mFilter = QVUtil::GetFileDialogFilter(fileType);
  mNameField->SetText(proposedName);
  mNameField->parent->SetVisible(true);
  Refresh();
}

void QVFileBrowserView::Refresh() {
  mEntries->RemoveAllViews();
  std::vector<std::string> names;
  const std::string folder = DocumentsFolder();
  try {
    if (!folder.empty())
      for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
        if (!it->isFile() || it->isHidden())
          continue;
        const std::string extension = Poco::toLower(Poco::Path(it.name()).getExtension());
        const bool accepted =
            mFilter.types.empty() ||
            std::any_of(mFilter.types.begin(), mFilter.types.end(),
                        [&](const auto &type) { return Poco::toLower(type.first) == extension; });
        if (accepted)
          names.push_back(it.name());
      }
  } catch (const Poco::Exception &) {
    // A folder that cannot be read lists nothing.
  }
  std::sort(names.begin(), names.end());
  for (const std::string &file : names) {
    auto *button = new v::GUIButton;
    button->name = file;
    button->label->SetText(file);
    button->label->textAlignment = {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};
    button->SetHeight(28.0f);
    button->clickedEvent.AddHandler(
        v::EventHandler<QVFileBrowserView, bool>(this, &QVFileBrowserView::OnButton));
    mEntries->AddView(button);
    button->Release();
  }
}

bool QVFileBrowserView::OnButton(void *sender, bool &pressed) {
  if (pressed)
    return true;
  auto *button = static_cast<v::GUIButton *>(sender);
  if (button == mCancelButton) {
    Close();
  } else if (button == mSaveButton) {
    if (!mNameField->GetText().empty())
      Answer(DocumentsFolder() + mNameField->GetText());
  } else if (mNameField->parent->GetFlag(v::GUIViewFlag::Visible)) {
    mNameField->SetText(button->name); // saving: the entry names the file
  } else {
    Answer(DocumentsFolder() + button->name);
  }
  return true;
}

void QVFileBrowserView::Answer(const std::string &path) {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr) {
    const int kind = mRequest != nullptr ? mRequest->GetKind()
                     : mNameField->parent->GetFlag(v::GUIViewFlag::Visible) ? 2
                                                                              : 0;
    auto *answer = new QVFileNotification(kind, path, mFileType);
    if (mRequest != nullptr)
      answer->GetValues() = mRequest->GetValues();
    app->GetNotificationQueue().Post(answer);
  }
  Close();
}

void QVFileBrowserView::Close() {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && app->mRootView != nullptr)
    app->mRootView->ShowFileBrowser(false);
  else
    SetVisible(false);
}
