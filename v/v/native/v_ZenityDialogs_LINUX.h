#pragma once

#include "v/v_Platform.h"

#include <string>
#include <vector>

namespace v {

// The desktop's modal dialogs through the zenity program (kdialog for the
// message box when zenity is missing). Without an X or Wayland display, or
// without either program, the message box text goes to standard error and
// file dialogs answer Unavailable.
class ZenityDialogs : public Platform::DialogProvider {
public:
  // zenity's error box, else kdialog's; false, with the text on stderr, when
  // neither can be started or there is no display.
  bool ShowMessageBox(const std::string &title, const std::string &message) override;
  Platform::FileDialogAnswer RunFileDialog(const Platform::FileDialogRequest &request) override;

  // zenity's arguments for the request. Patterns with white space cannot be
  // expressed in zenity's filter syntax and are left out (with a warning).
  static std::vector<std::string> BuildFileDialogArgs(const Platform::FileDialogRequest &request);
  static std::vector<std::string> BuildMessageBoxArgs(const std::string &title,
                                                      const std::string &message);

  // The answer from zenity's exit status (-1: it could not be started) and
  // output: Unavailable for -1, Chosen with the path (its trailing line end
  // removed) for 0 and a non-empty path, else Cancelled.
  static Platform::FileDialogAnswer ParseFileDialogResult(int status, const std::string &output);
};

} // namespace v
