/*
 * Turns queued requests for files, clipboard text and quitting into calls on the platform. A file
 * request is narrowed to the application's own type, put to the user in a native dialog and
 * answered by a new notification posted to the application's queue. If the platform reports that
 * no dialog is available, the request itself goes to the root view's browser and nothing is posted
 * here.
 */
#include "NotificationHelperImpl.h"

#include "QVFileImportNotification.h"
#include "QVFileNotification.h"
#include "QVRootView.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_App.h"
#include "v/v_FileDialogFilter.h"
#include "v/v_Log.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"

#include <Poco/Path.h>

#include <mutex>

NotificationHelperImpl::NotificationHelperImpl() {
  GetNotificationQueue().AddObserver(
      v::NotificationHandler<NotificationHelperImpl, QVFileImportNotification>(
          this, &NotificationHelperImpl::OnFileImport));
}

NotificationHelperImpl::~NotificationHelperImpl() {
  // The observer registered in the constructor points at this object, so it has to leave the queue
  // before the object goes.
  GetNotificationQueue().RemoveObserver(
      v::NotificationHandler<NotificationHelperImpl, QVFileImportNotification>(
          this, &NotificationHelperImpl::OnFileImport));
}

// Takes over the caller's reference: without an application it is released here, otherwise it goes
// to the queue with the post. The caller must not touch the answer afterwards.
void NotificationHelperImpl::Answer(v::Notification *answer) {
  v::App *app = v::App::GetInstance();
  if (app == nullptr) {
    answer->Release();
    return;
  }
  // Post waits for the queue's lock instead of giving up after a time-out,
  // so the user's choice is never silently dropped.
  app->GetNotificationQueue().Post(answer);
}

void NotificationHelperImpl::OnFile(v::FileNotification *notification) {
  auto *request = dynamic_cast<QVFileNotification *>(notification);
  if (request == nullptr)
    return;
  const int kind = request->GetKind();
  const int fileType = request->GetFileType();
  v::Platform::FileDialogAnswer chosen;
  std::string proposedName;
  if (kind == 0) {
    chosen = v::Platform::OpenFileDialog(QVUtil::GetFileDialogFilter(fileType));
  } else if (kind == 2) {
    // The asker's path is split for the dialog: "/home/me/a.txt" proposes "a.txt" in the folder
    // "/home/me/". The copy is needed because setFileName changes the path it is called on.
    const Poco::Path path(request->GetPath(), Poco::Path::PATH_NATIVE);
    v::FileDialogFilter filter;
    filter.defaultFileName = path.getFileName();
    filter.defaultFolder = Poco::Path(path).setFileName("").toString();
    proposedName = filter.defaultFileName;
    chosen = v::Platform::SaveFileDialog(filter);
  } else {
    // Other kinds get no answer.
    return;
  }
  // The browser is tried only when the status is Unavailable; if it refuses, the code below still
  // answers, so the asker is not left waiting.
  if (chosen.status == v::Platform::FileDialogAnswer::Unavailable && ShowInWindow(request, proposedName))
    return;
  auto *answer = new QVFileNotification(kind, chosen.path, fileType);
  answer->GetValues() = request->GetValues();
  Answer(answer);
}

bool NotificationHelperImpl::ShowInWindow(QVFileNotification *request,
                                          const std::string &proposedName) {
  Quorvane *app = Quorvane::GetInstance();
  QVRootView *root = app != nullptr ? app->mRootView : nullptr;
  // The browser saves projects only: another kind of file saved through it
  // would become a project under that name.
  const bool save = request->GetKind() == 2;
  if (root == nullptr || (save && request->GetFileType() != QVUtil::FILE_PROJECT)) {
    poco_warning(v::Log::GetLogger("qv"),
                 "No file dialog can be shown and the window has no browser for this request");
    return false;
  }
  poco_information(v::Log::GetLogger("qv"),
                   "No file dialog can be shown: the request goes to the window's file browser");
  // The queue is dispatched outside the application lock; the views are
  // the application's.
  std::lock_guard<std::recursive_mutex> guard(app->GetLock());
  if (save)
    root->ShowFileSave(request->GetFileType(), proposedName, request);
  else
    root->ShowFileOpen(request->GetFileType(), request);
  return true;
}

void NotificationHelperImpl::OnClipboard(v::ClipboardNotification *notification) {
  // An empty text leaves the clipboard as it is instead of clearing it.
  if (!notification->GetText().empty())
    v::Platform::SetClipboardText(notification->GetText());
}

void NotificationHelperImpl::OnQuit(v::QuitNotification *notification) {
  // Each notification overwrites the flag, so a later value other than 1 withdraws a quit not yet
  // acted on.
  quit_ = notification->GetValue() == 1;
}
