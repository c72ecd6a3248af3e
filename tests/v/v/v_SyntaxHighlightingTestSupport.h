#pragma once

// Shared by the highlighter tests: the expected markup written out with the
// palette's literal digits (independent of the code under test), and a table
// runner that prints ESC and SUB readably when a row differs.

#include "v/v_SyntaxHighlighting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shtest {

inline std::string Wrap(const char *rrggbbaa, const std::string &text) {
  return std::string("\x1b") + "c" + rrggbbaa + "\x1b" + text + "\x1b" + "c" + "\x1b";
}
inline std::string Keyword(const std::string &text) {
  return Wrap("ffff00ff", text);
}
inline std::string Type(const std::string &text) {
  return Wrap("ee61c9ff", text);
}
inline std::string Comment(const std::string &text) {
  return Wrap("78c76aff", text);
}
inline std::string Builtin(const std::string &text) {
  return Wrap("66D9EFFF", text);
}
inline std::string Number(const std::string &text) {
  return Wrap("AE81FFFF", text);
}

// ESC and SUB spelled out, for failure messages only.
inline std::string Show(const std::string &markup) {
  std::string shown;
  for (char ch : markup) {
    if (ch == '\x1b')
      shown += "<ESC>";
    else if (ch == '\x1a')
      shown += "<SUB>";
    else
      shown += ch;
  }
  return shown;
}

struct HighlightCase {
  const char *name;
  std::string row;
  std::string expected;
};

inline void ExpectHighlighted(v::SyntaxHighlighting &highlighter,
                              const std::vector<HighlightCase> &cases) {
  for (const HighlightCase &c : cases) {
    std::string row = c.row;
    highlighter.Highlight(row);
    EXPECT_EQ(row, c.expected) << c.name << "\n   got: " << Show(row)
                               << "\n  want: " << Show(c.expected);
  }
}

} // namespace shtest
