#include "QVFileWatcher.h"

#include "QVFileWatcherNotification.h"

#include "v/native/v_RegularFile_LINUX.h"
#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Text.h"

#include <Poco/Delegate.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <utility>
#include <vector>

namespace {

using Reading = v::native::ReadResult;

// The file's text within the size cap, every line ending (CR LF, a lone CR)
// turned into a line feed: the code editor breaks rows at line feeds only,
// and a file saved by another system's editor must not leave a CR at the end
// of each row.
Reading ReadText(const std::string &path, std::string &text) {
  const Reading result = v::native::ReadRegularFile(path, QVFileWatcher::kMaxFileBytes, text);
  if (result == Reading::OK && text.find('\r') != std::string::npos) {
    text = v::ConvertLineEndings(text, "\n");
  }
  return result;
}

const char *Why(Reading result) {
  return result == Reading::TOO_LARGE ? "larger than 4 MiB" : "not a readable regular file";
}

// The log line of a linked file that was not read, and what the stage does.
std::string NotReading(const std::string &path, Reading result) {
  return Poco::format("Not reading '%s': %s", path, std::string(Why(result)));
}

constexpr const char *kKeepsItsText = "; the stage keeps its last text";

} // namespace

QVFileWatcher::QVFileWatcher(v::NotificationQueue *queue)
    : logger_(v::Log::GetLogger("qv.FileWatcher")), queue_(queue) {}

QVFileWatcher::~QVFileWatcher() {
  std::vector<std::unique_ptr<Poco::DirectoryWatcher>> watchers;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto &entry : folders_) {
      watchers.push_back(std::move(entry.second.watcher));
    }
    folders_.clear();
    files_.clear();
  }
  // Each waits for its thread, which may be waiting for the lock above.
  watchers.clear();
}

std::string QVFileWatcher::FileKey(const std::string &path) {
  if (path.empty()) {
    return std::string();
  }
  try {
    Poco::Path absolute(path, Poco::Path::PATH_NATIVE);
    absolute.makeAbsolute();
    return absolute.toString();
  } catch (const std::exception &) {
    // An unparsable path, or a working folder that no longer exists.
    return std::string();
  }
}

std::string QVFileWatcher::FolderKey(const std::string &fileKey) {
  try {
    return Poco::Path(fileKey, Poco::Path::PATH_NATIVE).parent().toString();
  } catch (const std::exception &) {
    return std::string();
  }
}

std::unique_ptr<Poco::DirectoryWatcher> QVFileWatcher::CreateWatcher(const std::string &folder) {
  std::unique_ptr<Poco::DirectoryWatcher> watcher;
  try {
    watcher = std::make_unique<Poco::DirectoryWatcher>(
        folder, Poco::DirectoryWatcher::DW_FILTER_ENABLE_ALL, 5);
  } catch (const Poco::Exception &e) {
    poco_warning(logger_, Poco::format("Cannot watch folder '%s': %s", folder, e.displayText()));
    return nullptr;
  } catch (const std::exception &e) {
    poco_warning(logger_,
                 Poco::format("Cannot watch folder '%s': %s", folder, std::string(e.what())));
    return nullptr;
  }
  auto delegate = Poco::delegate(this, &QVFileWatcher::OnDirectoryChanged);
  watcher->itemAdded += delegate;
  watcher->itemRemoved += delegate;
  watcher->itemModified += delegate;
  watcher->itemMovedFrom += delegate;
  watcher->itemMovedTo += delegate;
  return watcher;
}

bool QVFileWatcher::AddWatch(std::uint64_t document, std::uint64_t pass, std::int32_t stage,
                             const std::string &path) {
  const std::string key = FileKey(path);
  std::string text;
  const Reading read = key.empty() ? Reading::NOT_READABLE : ReadText(key, text);
  if (read != Reading::OK) {
    poco_warning(logger_, Poco::format("Cannot link '%s': %s", path, std::string(Why(read))));
    return false;
  }
  const File file{document, pass, stage};
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (files_.count(key) != 0) {
      poco_warning(logger_, Poco::format("Cannot link '%s': linked already", path));
      return false;
    }
    const std::string folderKey = FolderKey(key);
    auto found = folders_.find(folderKey);
    if (found != folders_.end()) {
      found->second.count += 1;
    } else {
      poco_debug(logger_, Poco::format("Adding watcher for: %s", folderKey));
      std::unique_ptr<Poco::DirectoryWatcher> watcher = CreateWatcher(folderKey);
      if (!watcher) {
        return false;
      }
      folders_.emplace(folderKey, Folder{std::move(watcher), 1});
    }
    files_.emplace(key, file);
  }
  Post(file, text);
  return true;
}

void QVFileWatcher::RemoveWatch(std::uint64_t document, std::uint64_t pass, std::int32_t stage) {
  std::vector<std::unique_ptr<Poco::DirectoryWatcher>> unused;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = files_.begin(); it != files_.end();) {
      const File &file = it->second;
      if (file.document != document || file.pass != pass || file.stage != stage) {
        ++it;
        continue;
      }
      const std::string folderKey = FolderKey(it->first);
      auto folder = folders_.find(folderKey);
      if (folder != folders_.end() && --folder->second.count <= 0) {
        poco_debug(logger_, Poco::format("Deleting watcher for: %s", folderKey));
        unused.push_back(std::move(folder->second.watcher));
        folders_.erase(folder);
      }
      it = files_.erase(it);
    }
  }
  // Stopping a watcher waits for its thread, which may be waiting for the
  // lock in OnDirectoryChanged: only now that it is free.
  unused.clear();
}

bool QVFileWatcher::PostAgain(std::uint64_t document, std::uint64_t pass, std::int32_t stage) {
  const std::string key = GetWatchedPath(document, pass, stage);
  if (key.empty()) {
    return false;
  }
  std::string text;
  const Reading read = ReadText(key, text);
  if (read != Reading::OK) {
    poco_warning(logger_, NotReading(key, read) + kKeepsItsText);
    return false;
  }
  Post(File{document, pass, stage}, text);
  return true;
}

void QVFileWatcher::OnDirectoryChanged(const void *,
                                       const Poco::DirectoryWatcher::DirectoryEvent &event) {
  const std::string &item = event.item.path();
  poco_debug(logger_,
             Poco::format("OnDirectoryChanged: %d: '%s'", static_cast<int>(event.event), item));
  File file{};
  std::string text;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto found = files_.find(item);
    if (found == files_.end()) {
      return;
    }
    const Reading read = ReadText(item, text);
    if (read != Reading::OK) {
      // Gone, replaced by something else, or too large: the stage keeps its
      // last text until a later change makes the file readable again. A
      // file that is gone is the middle of an editor's save by rename; one
      // grown past the cap is the user's own save that the stage does not
      // follow, and they are told.
      if (read == Reading::TOO_LARGE) {
        poco_warning(logger_, NotReading(item, read) + kKeepsItsText);
      } else {
        poco_debug(logger_, NotReading(item, read));
      }
      return;
    }
    file = found->second;
  }
  PostFromWatcher(item, file, text);
}

v::NotificationQueue *QVFileWatcher::Queue() const {
  if (queue_ != nullptr) {
    return queue_;
  }
  v::App *app = v::App::GetInstance();
  return app != nullptr ? &app->GetNotificationQueue() : nullptr;
}

void QVFileWatcher::Post(const File &file, const std::string &text) {
  v::NotificationQueue *queue = Queue();
  if (queue == nullptr) {
    return;
  }
  queue->Post(new QVFileWatcherNotification(file.document, file.pass, file.stage, text,
                                            QVFileWatcherNotification::TEXT));
}

void QVFileWatcher::PostFromWatcher(const std::string &key, const File &file,
                                    const std::string &text) {
  v::NotificationQueue *queue = Queue();
  if (queue == nullptr) {
    return;
  }
  constexpr long kWaitMilliseconds = 50;
  for (;;) {
    // A failed attempt releases the notification: each try gets its own.
    if (queue->PostWithTimeout(new QVFileWatcherNotification(file.document, file.pass, file.stage,
                                                             text,
                                                             QVFileWatcherNotification::TEXT),
                               kWaitMilliseconds)) {
      return;
    }
    std::lock_guard<std::mutex> lock(lock_);
    if (files_.count(key) == 0) {
      poco_debug(logger_, Poco::format("Dropping the change of '%s': unlinked", key));
      return;
    }
  }
}

std::string QVFileWatcher::GetWatchedPath(std::uint64_t document, std::uint64_t pass,
                                          std::int32_t stage) const {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto &entry : files_) {
    const File &file = entry.second;
    if (file.document == document && file.pass == pass && file.stage == stage) {
      return entry.first;
    }
  }
  return std::string();
}

std::size_t QVFileWatcher::GetWatchCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return files_.size();
}

std::size_t QVFileWatcher::GetFolderCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return folders_.size();
}

std::int32_t QVFileWatcher::GetFolderFileCount(const std::string &folder) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto found = folders_.find(folder);
  return found == folders_.end() ? 0 : found->second.count;
}
