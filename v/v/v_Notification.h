#pragma once

#include "v/v_Link.h"
#include "v/v_RefCounted.h"
#include "v/v_VarMap.h"

#include <string>

namespace v {

class GUITextResponder;
class GUIView;

// A reference-counted message, identified by its class, that is posted to a
// NotificationQueue and delivered to the queue's observers. Create it on the
// heap; posting hands the creator's reference to the queue.
class Notification : public RefCounted {
public:
  Notification();
  ~Notification() override;

  // Named values that posters may fill and observers read or copy.
  VarMap &GetValues() { return values_; }
  const VarMap &GetValues() const { return values_; }

private:
  VarMap values_;
};

// Show the about dialog.
class AboutNotification : public Notification {};
// Show the preferences dialog, at the page of that view name; an empty name
// leaves the page shown last.
class PreferencesNotification : public Notification {
public:
  explicit PreferencesNotification(const std::string &pageName = "") : pageName_(pageName) {}

  const std::string &GetPageName() const { return pageName_; }

private:
  std::string pageName_;
};
// Make a new document.
class NewNotification : public Notification {};
// An edit command for a text view. Posted, it is handled a frame or more
// later, when a click may have moved the keys elsewhere. A poster that aims
// it names the view that had the keys when the command was given; the
// command then acts on that view, or on none if that view was no text or is
// gone. A command not aimed acts on the text that has the keys when it is
// handled.
class EditNotification : public Notification {
public:
  // The view may be null (nothing had the keys).
  void AimAt(GUIView *view);
  bool IsAimed() const { return aimed_; }
  // The text it is aimed at; null when that is no text or gone.
  GUITextResponder *GetAim() const { return aim_.Get(); }

private:
  bool aimed_ = false;
  Link<GUITextResponder> aim_; // weak: the view may die before the command is handled
};

class UndoNotification : public EditNotification {};
class RedoNotification : public EditNotification {};
class SelectNotification : public EditNotification {};
class SelectAllNotification : public EditNotification {};
// Delete the selection.
class DeleteNotification : public EditNotification {};
// Open the help.
class HelpNotification : public Notification {};

// A file request or a file result. On the platform request queue kind 0 asks
// for an open dialog and kind 2 for a save dialog; the application defines its
// own kinds on its own queue.
class FileNotification : public Notification {
public:
  FileNotification(int kind, const std::string &path) : kind_(kind), path_(path) {}

  int GetKind() const { return kind_; }
  const std::string &GetPath() const { return path_; }

private:
  int kind_;
  std::string path_;
};

// A clipboard operation: action 0 copy, 1 paste (the text is what to paste),
// 2 cut.
class ClipboardNotification : public EditNotification {
public:
  ClipboardNotification(int action, const std::string &text) : action_(action), text_(text) {}

  int GetAction() const { return action_; }
  const std::string &GetText() const { return text_; }

private:
  int action_;
  std::string text_;
};

// A preference changed.
class ConfigNotification : public Notification {
public:
  explicit ConfigNotification(const std::string &key) : key_(key) {}

  const std::string &GetKey() const { return key_; }

private:
  std::string key_;
};

// A quit request; value 1 is the final one.
class QuitNotification : public Notification {
public:
  explicit QuitNotification(int value) : value_(value) {}

  int GetValue() const { return value_; }

private:
  int value_;
};

// Open the maker's contact page with a message.
class ContactNotification : public Notification {
public:
  explicit ContactNotification(const std::string &message) : message_(message) {}

  const std::string &GetMessage() const { return message_; }

private:
  std::string message_;
};

} // namespace v
