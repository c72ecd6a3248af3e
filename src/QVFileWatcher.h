#pragma once

#include <Poco/Logger.h>

#include <map>
#include <string>
#include <tuple>

class QVDocument;
class QVPass;

// Keeps the external source files that shader stages are linked to, one
// entry per (document, pass, stage type). A watch is set up only for a path
// that names an existing regular file.
class QVFileWatcher {
public:
  QVFileWatcher();

  // True when the watch was set up; false (with a log line) otherwise. A
  // second watch for the same stage replaces the first.
  bool AddWatch(QVDocument *document, QVPass *pass, int stageType, const std::string &path);
  void RemoveWatch(QVDocument *document, QVPass *pass, int stageType);

  // The watched path of a stage, or empty.
  std::string GetWatchedPath(QVDocument *document, QVPass *pass, int stageType) const;
  std::size_t GetWatchCount() const { return watches_.size(); }

private:
  using Key = std::tuple<QVDocument *, QVPass *, int>;
  std::map<Key, std::string> watches_;
  Poco::Logger &logger_;
};
