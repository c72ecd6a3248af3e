#pragma once

#include <string>
#include <utility>
#include <vector>

namespace v {

// What an open or save dialog offers: the file types as (extension without
// the dot, description) pairs, shown as the patterns "*.<extension>" in list
// order, plus the file name and folder the dialog starts with.
struct FileDialogFilter {
  // Whether files, and whether folders, may be chosen. The platform dialogs
  // always choose files; the flags are carried for the views that browse.
  bool chooseFiles = true;
  bool chooseFolders = false;
  std::vector<std::pair<std::string, std::string>> types;
  std::string defaultFileName;
  std::string defaultFolder;
};

} // namespace v
