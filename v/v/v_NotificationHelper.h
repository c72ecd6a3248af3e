#pragma once

#include "v/v_Notification.h"

#include <memory>

namespace v {

class NotificationQueue;

// Owns a notification queue and turns the fourteen standard notifications
// delivered on it into virtual calls; subclasses override what they handle.
class NotificationHelper {
public:
  NotificationHelper();
  virtual ~NotificationHelper();
  NotificationHelper(const NotificationHelper &) = delete;
  NotificationHelper &operator=(const NotificationHelper &) = delete;

  NotificationQueue &GetNotificationQueue() { return *queue_; }

  virtual void OnAbout(AboutNotification *) {}
  virtual void OnPreferences(PreferencesNotification *) {}
  virtual void OnNew(NewNotification *) {}
  virtual void OnUndo(UndoNotification *) {}
  virtual void OnRedo(RedoNotification *) {}
  virtual void OnSelect(SelectNotification *) {}
  virtual void OnSelectAll(SelectAllNotification *) {}
  virtual void OnDelete(DeleteNotification *) {}
  virtual void OnHelp(HelpNotification *) {}
  virtual void OnFile(FileNotification *) {}
  virtual void OnClipboard(ClipboardNotification *) {}
  virtual void OnConfig(ConfigNotification *) {}
  virtual void OnQuit(QuitNotification *) {}
  virtual void OnContact(ContactNotification *) {}

private:
  // The queue keeps handlers bound to these; each calls the virtual slot, so a
  // subclass's override is what runs.
  void HandleAbout(AboutNotification *n) { OnAbout(n); }
  void HandlePreferences(PreferencesNotification *n) { OnPreferences(n); }
  void HandleNew(NewNotification *n) { OnNew(n); }
  void HandleUndo(UndoNotification *n) { OnUndo(n); }
  void HandleRedo(RedoNotification *n) { OnRedo(n); }
  void HandleSelect(SelectNotification *n) { OnSelect(n); }
  void HandleSelectAll(SelectAllNotification *n) { OnSelectAll(n); }
  void HandleDelete(DeleteNotification *n) { OnDelete(n); }
  void HandleHelp(HelpNotification *n) { OnHelp(n); }
  void HandleFile(FileNotification *n) { OnFile(n); }
  void HandleClipboard(ClipboardNotification *n) { OnClipboard(n); }
  void HandleConfig(ConfigNotification *n) { OnConfig(n); }
  void HandleQuit(QuitNotification *n) { OnQuit(n); }
  void HandleContact(ContactNotification *n) { OnContact(n); }

  std::unique_ptr<NotificationQueue> queue_;
};

} // namespace v
