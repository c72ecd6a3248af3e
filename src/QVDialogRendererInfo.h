#pragma once

#include "v/v_Event.h"
#include "v/v_GUIDialog.h"

#include <string>

namespace v {
class ConfigNotification;
class GUIButton;
class GUITextArea;
class NotificationQueue;
class RenderDevice;
} // namespace v

// The dialog that lists what the render device reports about itself (its
// information map: adapter, versions, extensions, ...) in a read-only
// monospace text area, with a button that copies the list as plain text.
// Only OK and the copy button show. Main thread only.
//
// Rules:
// - Each entry is the key in dimmed white (the colour code ESC "cffffff77"
//   ESC, then ESC "c" ESC), a line feed, the value and two line feeds; the
//   keys in descending byte order (ascending for a "MTL" device);
//   "EXTENSIONS" lists one extension a line.
// - The text is made when the dialog is built and again at every change of
//   "general.renderer", shown or not: it follows a switch of back-end. It
//   observes the application's notification queue from construction to
//   destruction.
// - The copy puts the text without its colour codes on the clipboard; the
//   dialog stays open.
class QVDialogRendererInfo : public v::GUIDialog {
public:
  QVDialogRendererInfo();
  ~QVDialogRendererInfo() override;

  // Rebuilds the text from the default render device.
  void UpdateText();
  // The listing of a device; empty without one.
  static std::string MakeText(const v::RenderDevice *device);
  // The text without its colour codes.
  static std::string PlainText(std::string text);

  void OnConfigChanged(v::ConfigNotification *notification);
  bool OnCopyClicked(void *sender, bool &pressed);
  bool OnButtonClicked(v::GUIView *sender, bool pressed) override;

  v::GUITextArea *textArea = nullptr; // owned by the tree
  v::GUIButton *copyButton = nullptr; // owned by the tree

private:
  v::NotificationQueue *queue_ = nullptr; // observed; the application's
};
