#pragma once

#include "v/v_VarMap.h"

#include <Poco/Logger.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Poco::Util {
class AbstractConfiguration;
}

namespace v {

class NotificationQueue;

// Maps a current preference key to the name older files used for it.
using KeyMigrationTable = std::unordered_map<std::string, std::string>;

// The process-wide store of typed preferences. A value that really changes
// posts one ConfigNotification naming the key to every registered queue.
// Loading converts the file's text to the type the key already has, so only
// keys that exist in the store are ever loaded; whatever Save writes loads
// back, the infinities and NaN ("inf", "-inf", "nan") included. Every
// operation takes one recursive lock.
class Config {
public:
  Config();
  Config(const Config &) = delete;
  Config &operator=(const Config &) = delete;

  // Queues are not owned; owners unregister before they are destroyed.
  void AddNotificationQueue(NotificationQueue *queue);
  void RemoveNotificationQueue(NotificationQueue *queue);

  void SetNotifying(bool notifying);
  bool IsNotifying() const;

  bool Contains(const std::string &key) const;
  // Erases the key; posts nothing.
  void Remove(const std::string &key);

  // Typed reads: the default for an absent key; a stored value of another
  // type is converted (a failed conversion throws); an empty value throws
  // Poco::InvalidAccessException.
  int GetInt(const std::string &key, int defaultValue) const;
  unsigned int GetUInt(const std::string &key, unsigned int defaultValue) const;
  bool GetBool(const std::string &key, bool defaultValue) const;
  double GetDouble(const std::string &key, double defaultValue) const;
  std::string GetString(const std::string &key, const std::string &defaultValue) const;

  // Setters store and notify only when the value differs from the stored one
  // converted to the new type; an equal value keeps the stored type. NaN never
  // equals anything, so it always counts as a change.
  void SetInt(const std::string &key, int value);
  void SetUInt(const std::string &key, unsigned int value);
  void SetDouble(const std::string &key, double value);
  void SetString(const std::string &key, const std::string &value);
  void SetBool(const std::string &key, bool value);

  // Posts a ConfigNotification for the key to every queue, whatever the
  // notifying flag says.
  void NotifyChanged(const std::string &key);

  void LoadFile(const std::string &path, const KeyMigrationTable &migration);
  void LoadString(const std::string &text, const KeyMigrationTable &migration);
  void ApplyProperties(const Poco::Util::AbstractConfiguration &properties,
                       const KeyMigrationTable &migration);

  // Writes exactly the store's keys, sorted, one "key: value" line each with
  // CR LF. The file is replaced only once the new one is completely written
  // and flushed to the disk, and the folder is flushed after the rename, so
  // even a power loss leaves the old file or the new one.
  void Save(const std::string &path);

  // A snapshot of the keys and values, for inspection.
  VarMap GetValues() const;
  // Holds the store's lock for a read followed by a write that depends on
  // it; other threads' reads and writes wait until it is released.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(lock_); }

private:
  template <class T> void Set(const std::string &key, const T &value);
  static std::string SaveText(const VarMap &values);

  VarMap values_;
  std::vector<NotificationQueue *> queues_;
  bool notifying_ = true;
  mutable std::recursive_mutex lock_;
  Poco::Logger &logger_;
};

} // namespace v
