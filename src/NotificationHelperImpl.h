#pragma once

#include "v/v_NotificationHelper.h"

#include <string>

class QVFileImportNotification;
class QVFileNotification;

// The platform request object: answers open and save requests with the
// native file dialogs, puts text on the clipboard and raises the quit flag
// that ends the main loop. Its queue is dispatched by the main loop outside
// the application lock, so modal dialogs do not hold it.
//
// When no dialog can be shown at all (no dialog program), an open request
// and a project save request go to the window's file browser, which
// answers them later; a cancelled dialog still answers with an empty path.
class NotificationHelperImpl : public v::NotificationHelper {
public:
  NotificationHelperImpl();
  ~NotificationHelperImpl() override;

  bool IsQuitRequested() const { return quit_; }

  void OnFile(v::FileNotification *notification) override;
  void OnClipboard(v::ClipboardNotification *notification) override;
  void OnQuit(v::QuitNotification *notification) override;

private:
  void OnFileImport(QVFileImportNotification *) {}
  // Hands the request to the root view's browser; false when there is none
  // or the browser cannot answer this kind of request.
  bool ShowInWindow(QVFileNotification *request, const std::string &proposedName);
  // Posts a dialog's answer to the application's own queue.
  void Answer(v::Notification *answer);

  bool quit_ = false;
};
