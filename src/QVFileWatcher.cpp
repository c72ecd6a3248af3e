#include "QVFileWatcher.h"

#include "v/v_Log.h"

#include <Poco/File.h>
#include <Poco/Format.h>

QVFileWatcher::QVFileWatcher() : logger_(v::Log::GetLogger("qv.QVFileWatcher")) {}

bool QVFileWatcher::AddWatch(QVDocument *document, QVPass *pass, int stageType,
                             const std::string &path) {
  bool usable = false;
  try {
    Poco::File file(path);
    usable = !path.empty() && file.exists() && file.isFile();
  } catch (const std::exception &) {
    usable = false;
  }
  if (!usable) {
    poco_warning(logger_, Poco::format("Can't watch file: '%s'", path));
    return false;
  }
  watches_[Key(document, pass, stageType)] = path;
  return true;
}

void QVFileWatcher::RemoveWatch(QVDocument *document, QVPass *pass, int stageType) {
  watches_.erase(Key(document, pass, stageType));
}

std::string QVFileWatcher::GetWatchedPath(QVDocument *document, QVPass *pass, int stageType) const {
  auto it = watches_.find(Key(document, pass, stageType));
  return it == watches_.end() ? std::string() : it->second;
}
