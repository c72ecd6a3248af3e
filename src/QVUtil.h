#pragma once

#include "v/v_FileDialogFilter.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The kinds of file the application opens and saves.
using QVFileType = std::int32_t;

// Services shared by the project files, the file dialogs and the editor
// views.
class QVUtil {
public:
  enum : QVFileType {
    FILE_SHADER = 1,
    FILE_PROJECT = 2,
    FILE_IMAGE = 3,
    FILE_VIDEO = 4,
    FILE_MODEL = 5,
    FILE_AUDIO = 6,
  };

  using FileTypeEntries = std::vector<std::pair<std::string, std::string>>;

  // Every file type with its (extension, description) pairs; extensions are
  // lower case without the dot. Built on first use.
  static const std::map<QVFileType, FileTypeEntries> &GetFileTypes();

  // The dialog filter of a file type: its pairs in table order, no default
  // file name or folder. A type without an entry gives an empty list.
  static v::FileDialogFilter GetFileDialogFilter(QVFileType type);
};
