/*
 * Hashes the keys of a map of dynamic values and reads its entries as typed values. The public
 * getters differ just in the type they pass to the Read template, which looks the key up and then
 * returns the default, throws or converts, so the rules for absent and empty entries live in one
 * place.
 */
#include "v/v_VarMap.h"

#include <Poco/Exception.h>

#include <cstdint>

namespace v {

std::size_t VarMapHash::operator()(const std::string &key) const noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  // Unsigned, so that a byte above 127 is not sign-extended into the upper bits before the XOR.
  // The multiplication below wraps modulo 2^64.
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

template <class R> R VarMap::Read(const std::string &key, const R &defaultValue) const {
  // operator[] would insert an empty entry for an absent key; find leaves the map as it is.
  auto it = find(key);
  if (it == end()) {
    return defaultValue;
  }
  if (it->second.isEmpty()) {
    throw Poco::InvalidAccessException("Can not convert empty value.");
  }
  return it->second.convert<R>();
}

bool VarMap::GetBool(const std::string &key, bool defaultValue) const {
  return Read(key, defaultValue);
}

int VarMap::GetInt(const std::string &key, int defaultValue) const {
  return Read(key, defaultValue);
}

unsigned int VarMap::GetUInt(const std::string &key, unsigned int defaultValue) const {
  return Read(key, defaultValue);
}

Poco::Int64 VarMap::GetInt64(const std::string &key, Poco::Int64 defaultValue) const {
  return Read(key, defaultValue);
}

Poco::UInt64 VarMap::GetUInt64(const std::string &key, Poco::UInt64 defaultValue) const {
  return Read(key, defaultValue);
}

double VarMap::GetDouble(const std::string &key, double defaultValue) const {
  return Read(key, defaultValue);
}

std::string VarMap::GetString(const std::string &key, const std::string &defaultValue) const {
  return Read(key, defaultValue);
}

Poco::Int64 VarMap::GetPointer(const std::string &key, Poco::Int64 defaultValue) const {
  return Read(key, defaultValue);
}

} // namespace v
