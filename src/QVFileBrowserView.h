#pragma once

#include "v/v_FileDialogFilter.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {
class GUIButton;
class GUITextField;
} // namespace v

class QVFileNotification;

// An in-window answer to one open or save request: it lists the files of
// the documents folder that the request's file type accepts, and posts the
// chosen path (or the path to save under) as a QVFileNotification of the
// request's kind and file type on the application's own queue, as the
// platform's dialogs answer the same request. Cancel, and every answer,
// hide it again through the root view.
//
// The root view keeps it hidden; the application answers its requests with
// the platform's dialogs, so only a caller of ShowOpen or ShowSave puts it
// to use. Main thread only.
class QVFileBrowserView : public v::GUIView {
public:
  QVFileBrowserView();
  ~QVFileBrowserView() override;

  // Prepares the browser to answer the request (retained until the next
  // one or the end of the browser) and lists the folder.
  void ShowOpen(std::int32_t fileType, QVFileNotification *request);
  void ShowSave(std::int32_t fileType, const std::string &proposedName,
                QVFileNotification *request);
  // Lists the documents folder's files that pass the filter, by name.
  void Refresh();
  // Handler of every button's clicked event; acts on the release. True.
  bool OnButton(void *sender, bool &pressed);

  v::GUIView *mEntries = nullptr;        // one button per listed file
  v::GUITextField *mNameField = nullptr; // the name to save under
  v::GUIButton *mSaveButton = nullptr;
  v::GUIButton *mCancelButton = nullptr;

private:
  // Posts the answer for the path and closes the browser.
  void Answer(const std::string &path);
  void Close();

  QVFileNotification *mRequest = nullptr; // retained
  std::int32_t mFileType = 0;
  v::FileDialogFilter mFilter;
};
