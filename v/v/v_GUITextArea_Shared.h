// Helpers that the text area's source files share: the clock that dates
// edits and input, debug lines, cutting a row after a count of characters
// and expanding the tabs of inserted text.

#pragma once

#include "v/v_Log.h"
#include "v/v_Time.h"

#include <utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
inline std::size_t PrefixBytes(std::string_view text, std::size_t count) {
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

// Tabs replaced by spaces up to the next multiple of the tab size, the
// column counted in characters (code points) from `column`, back to 0 after
// a line feed. Typed and pasted text lands at a cursor column that counts
// characters, so a tab after an accented letter still reaches the stop the
// cursor shows.
inline std::string ExpandTabsByCharacter(const std::string &text, std::size_t tabSize,
                                         std::uint64_t column) {
  const std::size_t step = std::max<std::size_t>(tabSize, 1);
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch == '\t') {
      const std::size_t spaces = step - column % step;
      out.append(spaces, ' ');
      column += spaces;
      continue;
    }
    out += ch;
    if (ch == '\n')
      column = 0;
    else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
      ++column; // a lead byte or ASCII: one character
  }
  return out;
}

} // namespace v::textarea
