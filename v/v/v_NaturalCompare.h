#pragma once

#include <string_view>

namespace v {

// Orders texts the way people read them: runs of digits compare as numbers
// (item2 before item10, 007 equal to 7, of any length: no integer overflow),
// a digit sorts before any other character, and other characters compare as
// signed bytes, case-sensitive (B before a; bytes of multi-byte UTF-8 sort
// before ASCII). A text that is a prefix of the other comes first.
//
// Returns exactly -1, 0 or 1, so callers can build a strict weak order from
// "less than 0". Takes std::string and C strings alike.
int NaturalCompare(std::string_view a, std::string_view b);

} // namespace v
