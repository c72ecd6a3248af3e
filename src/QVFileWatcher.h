#pragma once

#include <Poco/DirectoryWatcher.h>
#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace v {
class NotificationQueue;
}

// Watches the external source files that shader stages are linked to.
//
// Linking a stage reads its file once and posts its text; from then on every
// change the system reports in the file's folder posts the file's text again,
// as a QVFileWatcherNotification (kind 0) on the notification queue. The
// watcher never touches documents: the queue's owner applies the text on its
// own thread.
//
// Rules:
// - A file is linked to at most one stage, and only while it is a regular,
//   readable file of at most kMaxFileBytes; larger files are neither linked
//   nor read.
// - Files are keyed by their absolute path with "." and ".." taken out, so a
//   relative link gets the events the folder reports.
// - One directory watcher serves every linked file of a folder; it exists
//   exactly while at least one linked file lies in that folder.
// - AddWatch and RemoveWatch run on the main thread, OnDirectoryChanged on
//   the directory watchers' threads; one lock serialises them. Directory
//   watchers are stopped only after the lock is released, and notifications
//   are posted outside it, so neither a watcher thread nor a dispatch of the
//   queue can wait on the other.
// - Messages go to "qv.FileWatcher" at debug priority; refusals also say why.
class QVFileWatcher {
public:
  static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

  // Notifications go to `queue`; without one, to the application's own
  // queue at the moment of posting (dropped when there is no application).
  explicit QVFileWatcher(v::NotificationQueue *queue = nullptr);
  // Stops every directory watcher, so that none reports into a dead object.
  ~QVFileWatcher();

  QVFileWatcher(const QVFileWatcher &) = delete;
  QVFileWatcher &operator=(const QVFileWatcher &) = delete;

  // Stages are named by their document's and pass's serials
  // (QVDocument::GetSerial, QVPass::GetSerial) and the stage type; the
  // watcher never holds an address of either.

  // Links the stage to the file and posts the file's text; false when the
  // path is empty, names no readable regular file of the allowed size, is
  // linked already, or its folder cannot be watched.
  bool AddWatch(std::uint64_t document, std::uint64_t pass, std::int32_t stage,
                const std::string &path);
  // Unlinks every file linked to the stage; nothing when none is.
  void RemoveWatch(std::uint64_t document, std::uint64_t pass, std::int32_t stage);
  // Posts the text of the file linked to the stage once more, as a change
  // would; false when the stage is not linked or its file cannot be read
  // now (the stage then keeps its text).
  bool PostAgain(std::uint64_t document, std::uint64_t pass, std::int32_t stage);

  // A directory watcher's report: when the item is a linked file that can
  // still be read, its text is posted for its stage. Other items are only
  // logged.
  void OnDirectoryChanged(const void *sender, const Poco::DirectoryWatcher::DirectoryEvent &event);

  // The key (absolute, normalised path) the stage's file is watched under, or
  // empty.
  std::string GetWatchedPath(std::uint64_t document, std::uint64_t pass, std::int32_t stage) const;
  std::size_t GetWatchCount() const;
  // The number of watched folders, and of linked files in one folder (given
  // as a folder key: absolute, with a trailing separator).
  std::size_t GetFolderCount() const;
  std::int32_t GetFolderFileCount(const std::string &folder) const;

  // The key a path is watched under, and the key of its folder; empty when
  // the path cannot be made absolute.
  static std::string FileKey(const std::string &path);
  static std::string FolderKey(const std::string &fileKey);

private:
  struct Folder {
    std::unique_ptr<Poco::DirectoryWatcher> watcher;
    std::int32_t count = 0;
  };
  struct File {
    std::uint64_t document;
    std::uint64_t pass;
    std::int32_t stage;
  };

  std::unique_ptr<Poco::DirectoryWatcher> CreateWatcher(const std::string &folder);
  v::NotificationQueue *Queue() const;
  void Post(const File &file, const std::string &text);
  // Posts from a directory watcher's thread. The dispatching thread holds the
  // queue's lock for a whole delivery, and an observer that unlinks waits for
  // this thread to end: so it never waits for the lock for good, and gives up
  // once the file is no longer linked.
  void PostFromWatcher(const std::string &key, const File &file, const std::string &text);

  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<std::string, File> files_;
  mutable std::mutex lock_;
  Poco::Logger &logger_;
  v::NotificationQueue *queue_;
};
