#pragma once

#include "v/v_Platform.h"

#include <string>
#include <vector>

namespace qvtest {

// Message boxes the application shows, kept instead of shown: a real one
// would wait for a click that never comes. Each box is answered at once and
// recorded as "title: message"; file dialogs are cancelled.
struct RecordingDialogs : v::Platform::DialogProvider {
  bool ShowMessageBox(const std::string &title, const std::string &message) override {
    boxes.push_back(title + ": " + message);
    return true;
  }
  v::Platform::FileDialogAnswer RunFileDialog(const v::Platform::FileDialogRequest &) override {
    return {};
  }
  std::vector<std::string> boxes;
};

} // namespace qvtest
