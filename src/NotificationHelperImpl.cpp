#include "NotificationHelperImpl.h"

#include "QVFileImportNotification.h"
#include "QVFileNotification.h"
#include "QVUtil.h"

#include "v/v_App.h"
#include "v/v_FileDialogFilter.h"
#include "v/v_Log.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"

#include <Poco/Path.h>

NotificationHelperImpl::NotificationHelperImpl() {
  GetNotificationQueue().AddObserver(
      v::NotificationHandler<NotificationHelperImpl, QVFileImportNotification>(
          this, &NotificationHelperImpl::OnFileImport));
}

NotificationHelperImpl::~NotificationHelperImpl() {
  GetNotificationQueue().RemoveObserver(
      v::NotificationHandler<NotificationHelperImpl, QVFileImportNotification>(
          this, &NotificationHelperImpl::OnFileImport));
}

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
  std::string chosen;
  if (kind == 0) {
    chosen = v::Platform::OpenFileDialog(QVUtil::GetFileDialogFilter(fileType));
  } else if (kind == 2) {
    const Poco::Path path(request->GetPath(), Poco::Path::PATH_NATIVE);
    v::FileDialogFilter filter;
    filter.defaultFileName = path.getFileName();
    filter.defaultFolder = Poco::Path(path).setFileName("").toString();
    chosen = v::Platform::SaveFileDialog(filter);
  } else {
    return;
  }
  auto *answer = new QVFileNotification(kind, chosen, fileType);
  answer->GetValues() = request->GetValues();
  Answer(answer);
}

void NotificationHelperImpl::OnClipboard(v::ClipboardNotification *notification) {
  if (!notification->GetText().empty())
    v::Platform::SetClipboardText(notification->GetText());
}

void NotificationHelperImpl::OnQuit(v::QuitNotification *notification) {
  quit_ = notification->GetValue() == 1;
}
