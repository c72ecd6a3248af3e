// Helpers that the text area's source files share: the clock that dates
// edits and input, debug lines, and cutting a row after a count of
// characters.

#pragma once

#include "v/v_Log.h"
#include "v/v_Time.h"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace v::textarea {

inline std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(GetElapsedMilliseconds() * 1000.0);
}

inline void LogDebug(const std::string &text) {
  Poco::Logger &logger = GetFrameworkLogger();
  if (logger.debug())
    logger.debug(text);
}

// The byte length of the first `count` code points (an invalid byte counts as
// one code point, so a cut always makes progress).
inline std::size_t PrefixBytes(const std::string &text, std::size_t count) {
  auto it = text.begin();
  for (std::size_t k = 0; k < count && it != text.end(); ++k) {
    try {
      utf8::next(it, text.end());
    } catch (const utf8::exception &) {
      ++it;
    }
  }
  return static_cast<std::size_t>(it - text.begin());
}

} // namespace v::textarea
