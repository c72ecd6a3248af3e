#include "v/v_Version.h"

#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <limits>

namespace v {

Version Version::Parse(const std::string &text) {
  Version v;
  int *fields[] = {&v.major, &v.minor, &v.patch, &v.build};
  Poco::StringTokenizer pieces(Poco::trim(text), ".");
  for (std::size_t i = 0; i < pieces.count() && i < 4; ++i) {
    unsigned value = 0;
    // A number that fits unsigned but not int, such as 3000000000, counts as unreadable.
    if (Poco::NumberParser::tryParseUnsigned(pieces[i], value, ',') &&
        value <= static_cast<unsigned>(std::numeric_limits<int>::max()))
      *fields[i] = static_cast<int>(value);
  }
  return v;
}

std::string Version::ToString() const {
  return Poco::format("%?d.%?d.%?d.%?d", major, minor, patch, build);
}

} // namespace v
