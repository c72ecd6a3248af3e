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

  // The display name of a stage type (v::ShaderStage::Type, 0 vertex to 5
  // compute) in the application's interface language; "" outside 0..5.
  static std::string GetShaderStageName(std::int32_t stageType);

  // Where a file named in a project file is found on this machine. Tries, in
  // order, the path as stored; the project file's folder (`projectPath` is
  // the project file being read, empty for a project from memory) joined
  // with the path, then with its file name alone; the application's
  // documents folder joined with the path, then with the file name. The
  // first candidate under which anything exists wins; without one, and on
  // any file-system error, the path comes back unchanged. The file name is
  // what follows the last '/' or '\', so paths written on either kind of
  // system both give theirs.
  static std::string TransformFileOpenPath(const std::string &path, const std::string &projectPath);
  // The same search with the documents folder given, for callers (and tests)
  // that know it; an empty folder skips its two candidates.
  static std::string TransformFileOpenPath(const std::string &path, const std::string &projectPath,
                                           const std::string &documentsFolder);
  // The path to store in a project file for a file of the model: unchanged.
  static std::string TransformFileSavePath(const std::string &path);
};
