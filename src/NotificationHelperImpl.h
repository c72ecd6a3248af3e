#pragma once

#include "v/v_NotificationHelper.h"

class QVFileImportNotification;

// The platform request object: answers open and save requests with the
// native file dialogs, puts text on the clipboard and raises the quit flag
// that ends the main loop. Its queue is dispatched by the main loop outside
// the application lock, so modal dialogs do not hold it.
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
  // Posts a dialog's answer to the application's own queue.
  void Answer(v::Notification *answer);

  bool quit_ = false;
};
