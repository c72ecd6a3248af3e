#include "v/v_NaturalCompare.h"

#include <cstddef>

namespace v {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs a[ia..] and b[ib..] as numbers and moves both
// indexes past their runs. Leading zeros are skipped; then the longer run is
// the larger number, and equal lengths compare digit by digit.
int CompareDigitRuns(std::string_view a, std::size_t &ia, std::string_view b, std::size_t &ib) {
  while (ia < a.size() && a[ia] == '0' && ia + 1 < a.size() && IsDigit(a[ia + 1]))
    ++ia;
  while (ib < b.size() && b[ib] == '0' && ib + 1 < b.size() && IsDigit(b[ib + 1]))
    ++ib;
  std::size_t ea = ia;
  while (ea < a.size() && IsDigit(a[ea]))
    ++ea;
  std::size_t eb = ib;
  while (eb < b.size() && IsDigit(b[eb]))
    ++eb;
  int result = 0;
  if (ea - ia != eb - ib) {
    result = ea - ia < eb - ib ? -1 : 1;
  } else {
    for (std::size_t k = 0; k < ea - ia; ++k) {
      if (a[ia + k] != b[ib + k]) {
        result = a[ia + k] < b[ib + k] ? -1 : 1;
        break;
      }
    }
  }
  ia = ea;
  ib = eb;
  return result;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t ia = 0;
  std::size_t ib = 0;
  for (;;) {
    if (ia >= a.size())
      return ib >= b.size() ? 0 : -1;
    if (ib >= b.size())
      return 1;
    const bool da = IsDigit(a[ia]);
    const bool db = IsDigit(b[ib]);
    if (da && db) {
      if (const int r = CompareDigitRuns(a, ia, b, ib); r != 0)
        return r;
      continue;
    }
    if (da)
      return -1;
    if (db)
      return 1;
    const auto ca = static_cast<signed char>(a[ia]);
    const auto cb = static_cast<signed char>(b[ib]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
    ++ia;
    ++ib;
  }
}

} // namespace v
