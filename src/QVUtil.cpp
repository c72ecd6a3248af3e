/*
 * Answers questions about files and shader stages from fixed tables, and finds the files that a
 * project names on the current machine. The search builds a list of candidate paths from the
 * stored path, the project's folder and the documents folder, then takes the first that exists.
 * Apart from the constant tables, the state kept between calls is the documents folder, which a
 * mutex guards. Failed lookups come back as an empty result or the unchanged path, not as an
 * exception.
 */
#include "QVUtil.h"

#include "Quorvane.h"

#include "v/v_App.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <array>
#include <mutex>

const std::map<QVFileType, QVUtil::FileTypeEntries> &QVUtil::GetFileTypes() {
  static const std::map<QVFileType, FileTypeEntries> table = {
      {FILE_SHADER,
       {{"txt", ""},
        {"glsl", ""},
        {"fs", ""},
        {"fsh", ""},
        {"fragment", ""},
        {"frag", ""},
        {"vs", ""},
        {"vsh", ""},
        {"vertex", ""},
        {"vert", ""}}},
      {FILE_PROJECT, {{"qvproj", "Quorvane Project"}, {"xml", "Quorvane XML Project"}}},
      {FILE_IMAGE,
       {{"jpg", ""},
        {"jpeg", ""},
        {"png", ""},
        {"tga", ""},
        {"bmp", ""},
        {"psd", ""},
        {"gif", ""},
        {"hdr", ""},
        {"pic", ""}}},
      {FILE_VIDEO, {{"avi", ""}, {"mp4", ""}, {"m4v", ""}, {"mov", ""}, {"mpg", ""}, {"mpeg", ""}}},
      {FILE_MODEL,
       {{"fbx", ""}, {"dae", ""}, {"gltf", ""}, {"glb", ""}, {"obj", ""}, {"ply", ""}, {"x", ""}}},
      {FILE_AUDIO,
       {{"wav", ""}, {"aif", ""}, {"aiff", ""}, {"flac", ""}, {"ogg", ""}, {"mp3", ""}}},
  };
  return table;
}

v::FileDialogFilter QVUtil::GetFileDialogFilter(QVFileType type) {
  v::FileDialogFilter filter;
  const auto &table = GetFileTypes();
  if (auto it = table.find(type); it != table.end()) {
    filter.types = it->second;
  }
  return filter;
}

std::string QVUtil::GetShaderStageName(std::int32_t stageType) {
  // English, then Japanese, for each stage type.
  static const std::array<std::array<const char *, 2>, 6> kNames = {{
      {"Vertex", "頂点"},
      {"Tess.Control", "テッセ‥制御"},
      {"Tess.Eval", "テッセ‥評価"},
      {"Geometry", "ジオメトリー"},
      {"Fragment", "フラグメント"},
      {"Compute", "コンピュート"},
  }};
  // Checked while still signed: a negative type cast to an index would become huge and read far
  // outside the table.
  if (stageType < 0 || stageType >= static_cast<std::int32_t>(kNames.size())) {
    return std::string();
  }
  // Any language other than 1 falls back to English, so the second index stays within the two
  // columns.
  const std::int32_t language = Quorvane::GetLanguage() == 1 ? 1 : 0;
  return kNames[static_cast<std::size_t>(stageType)][static_cast<std::size_t>(language)];
}

namespace {

// The application's documents folder, known only once the application has
// started; read from it the first time it is known and kept from then on.
std::string DocumentsFolder() {
  static std::mutex lock;
  static std::string folder;
  std::lock_guard<std::mutex> guard(lock);
  // An empty answer is not kept, so a call made before the application exists does not block a
  // later one from finding the folder.
  if (folder.empty()) {
    if (const v::App *app = v::App::GetInstance()) {
      folder = app->GetDocPath();
    }
  }
  return folder;
}

// What follows the last separator of either kind.
std::string FileNameOf(const std::string &path) {
  // Both "C:\art\a.png" and "/art/a.png" give "a.png"; a path that ends in a separator gives an
  // empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stored path's folders and file name below `folder`.
std::string Join(const Poco::Path &folder, const std::string &path) {
  Poco::Path joined(folder);
  // Appending takes over only folders and file name, not a drive or a leading root: "C:\art\a.png"
  // below "/p/" becomes "/p/art/a.png".
  joined.append(Poco::Path(path, Poco::Path::PATH_GUESS));
  return joined.toString();
}

std::string WithFileName(const Poco::Path &folder, const std::string &fileName) {
  Poco::Path joined(folder);
  joined.setFileName(fileName);
  return joined.toString();
}

bool Exists(const std::string &candidate) {
  return !candidate.empty() && Poco::File(candidate).exists();
}

} // namespace

std::string QVUtil::TransformFileOpenPath(const std::string &path, const std::string &projectPath) {
  return TransformFileOpenPath(path, projectPath, DocumentsFolder());
}

std::string QVUtil::TransformFileOpenPath(const std::string &path, const std::string &projectPath,
                                          const std::string &documentsFolder) {
  Poco::Logger &logger = v::GetFrameworkLogger();
  poco_debug(logger, Poco::format("TransformFileOpenPath: < '%s'", path));
  std::string result = path;
  // An empty path names nothing; joined onto a folder it would name the
  // folder itself.
  if (!path.empty()) {
    try {
      const std::string fileName = FileNameOf(path);
      // Order is priority. For "tex/a.png" with project "/p/x.qvproj" and documents folder "/d",
      // the list is "tex/a.png", "/p/tex/a.png", "/p/a.png", "/d/tex/a.png", "/d/a.png".
      std::vector<std::string> candidates{path};
      if (!projectPath.empty()) {
        const Poco::Path folder = Poco::Path(projectPath).parent();
        candidates.push_back(Join(folder, path));
        // Without a file name this candidate would be the folder itself, which usually exists and
        // would win wrongly.
        if (!fileName.empty()) {
          candidates.push_back(WithFileName(folder, fileName));
        }
      }
      if (!documentsFolder.empty()) {
        // Marks the last element as a folder even without a closing separator; otherwise
        // WithFileName would replace "docs" in "/home/docs" instead of adding to it.
        const Poco::Path folder = Poco::Path::forDirectory(documentsFolder);
        candidates.push_back(Join(folder, path));
        if (!fileName.empty()) {
          candidates.push_back(WithFileName(folder, fileName));
        }
      }
      for (const std::string &candidate : candidates) {
        if (Exists(candidate)) {
          result = candidate;
          break;
        }
      }
    } catch (const Poco::Exception &) {
      // A malformed path or a failed disk query ends the whole search; the remaining candidates
      // are not tried.
      result = path;
    } catch (const std::exception &) {
      result = path;
    }
  }
  poco_debug(logger, Poco::format("TransformFileOpenPath: > '%s'", result));
  return result;
}

std::string QVUtil::TransformFileSavePath(const std::string &path) {
  Poco::Logger &logger = v::GetFrameworkLogger();
  poco_debug(logger, Poco::format("TransformFileSavePath: < '%s'", path));
  poco_debug(logger, Poco::format("TransformFileSavePath: > '%s'", path));
  return path;
}
