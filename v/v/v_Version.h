#pragma once

#include <string>

namespace v {

// A four-part program version: major.minor.patch.build.
struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
  int build = 1;

  // Reads up to four dot-separated unsigned numbers (leading blanks, one plus
  // sign and "," thousands separators allowed); a piece that does not read
  // leaves its field at the default.
  static Version Parse(const std::string &text);
  std::string ToString() const;

  bool operator==(const Version &) const = default;
};

} // namespace v
