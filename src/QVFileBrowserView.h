#pragma once

#include "v/v_FileDialogFilter.h"
#include "v/v_GUIDialog.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {
class GUIButton;
class GUIDialogAlert;
class GUILabel;
class GUIMenu;
class GUITextField;
} // namespace v

class QVFileImportNotification;
class QVFileNotification;

// An in-window answer to one open or save request, for desktops where no
// dialog program can be run: it lists the regular, non-hidden files of the
// documents folder that the request's file type accepts and posts the
// chosen path (or the project path to save under) as a QVFileNotification
// on the application's own queue, with a copy of the request's values, as
// the platform's dialogs answer the same request. An open request also
// shows the import buttons, which do nothing (nothing answers their
// request), and, for projects, a new project; a save request a name
// field. Cancel answers with an empty path, as a dismissed dialog does, and
// so does a new request for the one still waiting; Cancel and every answer
// hide the browser again through the root view.
//
// A save name must be a plain file name: anything that would leave the
// documents folder ("..", "a/b") is refused and the browser stays open. An
// existing file is replaced only after the overwrite alert's OK.
//
// Holding an entry longer than 800 ms (measured each frame in Draw on the
// framework clock) opens the actions menu; its actions (Export, Export XML,
// Delete) do nothing: a choice only closes the menu. The release that ends
// such a press does not also open the entry.
//
// Main thread only.
class QVFileBrowserView : public v::GUIView {
public:
  static constexpr double kLongPressMilliseconds = 800.0;

  QVFileBrowserView();
  ~QVFileBrowserView() override;

  // Long-press detection, once per drawn frame.
  void Draw(v::Graphics2D &g) override;
  // Opens the actions menu below the pressed entry once its press has
  // lasted longer than the long-press time; what Draw runs.
  void DetectLongPress();

  // Each takes the request (retained until the next one or the end of the
  // browser), arranges the rows and lists the folder.
  void ShowOpen(std::int32_t fileType, QVFileNotification *request);
  // The name field gets the proposed name, else the current document's
  // display name, else keeps its text.
  void ShowSave(std::int32_t fileType, const std::string &proposedName,
                QVFileNotification *request);
  // Lists the documents folder again: folders first, then files, each in
  // byte order (only files ever make an entry). Without an entry, a line
  // above the list names the folder that holds nothing to list.
  void Refresh();
  // Adds the entry for the folder's item when it is a regular, non-hidden
  // file that the filter accepts.
  void AddEntry(const std::string &folder, const std::string &fileName);
  // Handler of every button's clicked event; a press only notes the entry
  // and its time, the release acts. True.
  bool OnButton(void *sender, bool &pressed);
  // Answers the save request with the selected name (".qvproj" appended
  // unless it ends so), asking first when the file exists. A name that is
  // not a plain file name is refused with a warning line.
  void CommitSave();
  bool OnAlertButton(void *sender, v::GUIDialogButton::Type &type);
  void OnFileImport(QVFileImportNotification *notification);
  bool OnActionChosen(void *sender, v::VoidEventArg &);

  // Whether the name may be joined to the documents folder: not empty, not
  // "." or "..", no "/" and no control bytes.
  static bool IsPlainFileName(const std::string &name);

  v::GUIView *mEntries = nullptr;        // one button per listed file
  v::GUILabel *mEmptyLabel = nullptr;    // shown while there is no entry
  v::GUIView *mSaveRow = nullptr;        // "save"
  v::GUIView *mImportRow = nullptr;      // "import"
  v::GUIView *mNewRow = nullptr;         // "new"
  v::GUITextField *mNameField = nullptr; // the name to save under
  v::GUIButton *mSaveButton = nullptr;   // "save_project"
  v::GUIButton *mCancelButton = nullptr;
  v::GUIMenu *mActionsMenu = nullptr;
  v::GUIDialogAlert *mOverwriteAlert = nullptr; // made on first use
  std::string mSelectedName;

private:
  // Adds the entries of the folder's files (none without a folder).
  void ListFolder(const std::string &folder);
  // Holds the request (the old one let go) and the type's filter.
  void TakeRequest(std::int32_t fileType, QVFileNotification *request);
  // The documents-folder path of the selected name, ".qvproj" appended
  // unless it ends with it.
  std::string SavePath() const;
  void PostSave(const std::string &path);
  // Posts the answer with a copy of the request's values on the
  // application's own queue; the request counts as answered.
  void Answer(int kind, const std::string &path, int fileType);
  void Close();

  QVFileNotification *mRequest = nullptr; // retained
  bool mAnswered = true;                  // false while mRequest waits
  v::FileDialogFilter mFilter;
  double mPressTime = -1.0;
  v::GUIButton *mPressedButton = nullptr; // not retained
  // The entry whose long press opened the menu: its release is swallowed.
  v::GUIButton *mLongPressed = nullptr; // not retained, only compared
};
