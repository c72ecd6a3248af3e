#pragma once

#include "v/v_GUIDialog.h"

#include <string>

namespace v {
class GUITextArea;
class RenderDevice;
} // namespace v

// The dialog that lists what the render device reports about itself: its
// back-end name, the driver's information (version, vendor, renderer,
// shading-language version, extensions) and its capability record, in a
// read-only text area. The text is made when the dialog is built. Only its
// OK button shows. Main thread only.
class QVDialogRendererInfo : public v::GUIDialog {
public:
  QVDialogRendererInfo();
  ~QVDialogRendererInfo() override;

  // Rebuilds the text from the default render device.
  void UpdateText();
  // The listing for a device: "Renderer: <name>", the information entries
  // in name order, then the capability lines; a line saying so without a
  // device.
  static std::string MakeText(const v::RenderDevice *device);

  v::GUITextArea *textArea = nullptr; // owned by the tree
};
