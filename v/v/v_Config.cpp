#include "v/v_Config.h"

#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationQueue.h"
#include "v/native/v_FileSync_LINUX.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/Path.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace v {

namespace {

// Equality under the change rule: the stored value converted to the new
// value's type. Doubles compare by value, so NaN is never equal. A stored
// value that does not convert (a hand-edited "tall" under a number's key)
// differs from any new one, which replaces it.
template <class T> bool StoredEquals(const Poco::Dynamic::Var &stored, const T &value) {
  try {
    return stored.convert<T>() == value;
  } catch (const Poco::Exception &) {
    return false;
  }
}

std::string Escape(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The text a value is saved as. Throws for a value whose concrete type is not
// the one its kind implies (the save then fails as a whole).
std::string ValueText(const Poco::Dynamic::Var &value, bool &skip) {
  skip = false;
  if (value.isEmpty()) {
    skip = true;
    return {};
  }
  if (value.type() == typeid(bool))
    return value.extract<bool>() ? "true" : "false";
  if (value.isString())
    return value.extract<std::string>();
  if (value.isInteger()) {
    if (value.isSigned())
      return Poco::NumberFormatter::format(value.extract<Poco::Int32>());
    return Poco::NumberFormatter::format(value.extract<Poco::UInt32>());
  }
  if (value.isNumeric()) {
    const double d = value.extract<double>();
    // Shortest text that reads back to the same double, plain between 1e-15
    // and 1e15, "inf"/"nan" otherwise; negative zero is written as "0".
    if (d == 0.0)
      return "0";
    return Poco::NumberFormatter::format(d);
  }
  skip = true;
  return {};
}

// A double as Save writes it. The number parser refuses the infinities and
// NaN, which Save writes as "inf", "-inf" and "nan": those are read here so
// that every saved value loads again (and a command line may give them).
// Anything else goes to the parser, which throws for text that is no number.
double ParseDouble(const std::string &text) {
  const std::string trimmed = Poco::trim(text);
  if (Poco::icompare(trimmed, "nan") == 0)
    return std::numeric_limits<double>::quiet_NaN();
  if (Poco::icompare(trimmed, "inf") == 0 || Poco::icompare(trimmed, "+inf") == 0)
    return std::numeric_limits<double>::infinity();
  if (Poco::icompare(trimmed, "-inf") == 0)
    return -std::numeric_limits<double>::infinity();
  return Poco::NumberParser::parseFloat(trimmed, '.', ',');
}

} // namespace

Config::Config() : logger_(Log::GetLogger("v.Config")) {}

void Config::AddNotificationQueue(NotificationQueue *queue) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  queues_.push_back(queue);
}

void Config::RemoveNotificationQueue(NotificationQueue *queue) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = std::find(queues_.begin(), queues_.end(), queue);
  if (it != queues_.end())
    queues_.erase(it);
}

void Config::SetNotifying(bool notifying) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  notifying_ = notifying;
}

bool Config::IsNotifying() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return notifying_;
}

bool Config::Contains(const std::string &key) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.Contains(key);
}

void Config::Remove(const std::string &key) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  values_.erase(key);
}

int Config::GetInt(const std::string &key, int defaultValue) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.GetInt(key, defaultValue);
}

unsigned int Config::GetUInt(const std::string &key, unsigned int defaultValue) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.GetUInt(key, defaultValue);
}

bool Config::GetBool(const std::string &key, bool defaultValue) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.GetBool(key, defaultValue);
}

double Config::GetDouble(const std::string &key, double defaultValue) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.GetDouble(key, defaultValue);
}

std::string Config::GetString(const std::string &key, const std::string &defaultValue) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_.GetString(key, defaultValue);
}

template <class T> void Config::Set(const std::string &key, const T &value) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = values_.find(key);
  if (it != values_.end() && !it->second.isEmpty() && StoredEquals(it->second, value))
    return;
  values_[key] = value;
  if (notifying_)
    NotifyChanged(key);
}

void Config::SetInt(const std::string &key, int value) {
  Set(key, value);
}
void Config::SetUInt(const std::string &key, unsigned int value) {
  Set(key, value);
}
void Config::SetDouble(const std::string &key, double value) {
  Set(key, value);
}
void Config::SetString(const std::string &key, const std::string &value) {
  Set(key, value);
}
void Config::SetBool(const std::string &key, bool value) {
  Set(key, value);
}

void Config::NotifyChanged(const std::string &key) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (NotificationQueue *queue : queues_)
    queue->Post(new ConfigNotification(key));
}

void Config::LoadFile(const std::string &path, const KeyMigrationTable &migration) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  poco_notice(logger_, Poco::format("Loading Config: '%s'...", path));
  try {
    if (!Poco::File(path).exists()) {
      poco_notice(logger_, "File does not exist... bailing!");
      return;
    }
    Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> properties(
        new Poco::Util::PropertyFileConfiguration(path));
    ApplyProperties(*properties, migration);
  } catch (const std::exception &e) {
    poco_error(logger_, Poco::format("Loading Config: FAILED: '%s'", std::string(e.what())));
  }
  poco_notice(logger_, "Loading Config: DONE!");
}

void Config::LoadString(const std::string &text, const KeyMigrationTable &migration) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  poco_notice(logger_, "Loading Config from string: ...");
  try {
    std::istringstream in(text);
    Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> properties(
        new Poco::Util::PropertyFileConfiguration(in));
    ApplyProperties(*properties, migration);
  } catch (const std::exception &e) {
    poco_error(logger_, Poco::format("Loading Config: FAILED: '%s'", std::string(e.what())));
  }
  poco_notice(logger_, "Loading Config from string: DONE!");
}

void Config::ApplyProperties(const Poco::Util::AbstractConfiguration &properties,
                             const KeyMigrationTable &migration) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Setters may change values of existing keys but never add keys, so the
  // iteration stays valid; collect the keys first all the same.
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto &entry : values_)
    keys.push_back(entry.first);
  for (const std::string &key : keys) {
    std::string name = key;
    if (!properties.hasProperty(name)) {
      auto old = migration.find(key);
      if (old != migration.end())
        name = old->second;
    }
    if (!properties.hasProperty(name))
      continue;
    const Poco::Dynamic::Var &stored = values_[key];
    try {
      if (stored.isEmpty())
        continue;
      if (stored.type() == typeid(bool))
        Set(key, properties.getBool(name));
      else if (stored.isString())
        Set(key, properties.getString(name));
      else if (stored.isInteger() && stored.isSigned())
        Set(key, properties.getInt(name));
      else if (stored.isInteger())
        Set(key, properties.getUInt(name));
      else if (stored.isNumeric())
        Set(key, ParseDouble(properties.getString(name)));
    } catch (const Poco::Exception &e) {
      poco_error(logger_,
                 Poco::format("Processing Config: FAILED: '%s': %s", name, e.displayText()));
    } catch (const std::exception &e) {
      poco_error(logger_,
                 Poco::format("Processing Config: FAILED: '%s': %s", name, std::string(e.what())));
    }
  }
}

std::string Config::SaveText(const VarMap &values) {
  std::vector<const VarMap::value_type *> entries;
  entries.reserve(values.size());
  for (const auto &entry : values)
    entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const auto *a, const auto *b) { return a->first < b->first; });
  std::string text;
  for (const auto *entry : entries) {
    bool skip = false;
    const std::string value = ValueText(entry->second, skip);
    if (skip)
      continue;
    text += entry->first;
    text += ": ";
    text += Escape(value);
    text += "\r\n";
  }
  return text;
}

void Config::Save(const std::string &path) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  poco_notice(logger_, Poco::format("Saving Config: '%s'...", path));
  // Written beside the target, flushed to the disk and renamed over it, so a
  // crash, a full disk or a power loss while saving leaves the previous file
  // or the new one, never an empty one.
  std::string error;
  std::string folderError;
  if (!native::ReplaceFile(path, SaveText(values_), &error, &folderError)) {
    poco_error(logger_, Poco::format("Saving Config: FAILED: '%s'", error));
  } else if (!folderError.empty()) {
    poco_warning(logger_, Poco::format("Saving Config: the folder of '%s' was not flushed: %s",
                                       path, folderError));
  }
  poco_notice(logger_, "Saving Config: DONE!");
}

VarMap Config::GetValues() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return values_;
}

} // namespace v
