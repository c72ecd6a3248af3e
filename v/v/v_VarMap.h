#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/Types.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace v {

// 64-bit FNV-1a over the key's bytes.
struct VarMapHash {
  std::size_t operator()(const std::string &key) const noexcept;
};

// Named dynamic values: preferences, notification payloads, view user data,
// creation options. No lock of its own; users that share a map lock it.
//
// The typed reads give the default for an absent key, convert a stored value
// of another type with the dynamic value's own conversion (a failed or
// out-of-range conversion throws the value library's exception) and throw
// Poco::InvalidAccessException "Can not convert empty value." for a key that
// holds an empty value. A read never changes the stored value.
class VarMap : public std::unordered_map<std::string, Poco::Dynamic::Var, VarMapHash> {
public:
  using std::unordered_map<std::string, Poco::Dynamic::Var, VarMapHash>::unordered_map;

  bool Contains(const std::string &key) const { return find(key) != end(); }

  bool GetBool(const std::string &key, bool defaultValue) const;
  int GetInt(const std::string &key, int defaultValue) const;
  unsigned int GetUInt(const std::string &key, unsigned int defaultValue) const;
  Poco::Int64 GetInt64(const std::string &key, Poco::Int64 defaultValue) const;
  Poco::UInt64 GetUInt64(const std::string &key, Poco::UInt64 defaultValue) const;
  double GetDouble(const std::string &key, double defaultValue) const;
  std::string GetString(const std::string &key, const std::string &defaultValue) const;

  // A native handle stored as a signed 64-bit integer (the window library's
  // window under "window", for instance).
  Poco::Int64 GetPointer(const std::string &key, Poco::Int64 defaultValue) const;

  // Stores a bool, creating the entry or replacing a value of any type.
  void SetBool(const std::string &key, bool value) { (*this)[key] = value; }

private:
  template <class R> R Read(const std::string &key, const R &defaultValue) const;
};

} // namespace v
