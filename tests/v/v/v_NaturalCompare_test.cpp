// Natural text order: digit runs as numbers of any length, digits first,
// other characters as signed bytes; results are exactly -1, 0 or 1.

#include "v/v_NaturalCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using v::NaturalCompare;

struct Case {
  const char *a;
  const char *b;
  int expected;
};

TEST(NaturalCompare, OrdersByTheTable) {
  const Case cases[] = {
      {"item2", "item10", -1},
      {"item10", "item2", 1},
      {"007", "7", 0},
      {"a007b", "a7b", 0},
      {"a007c", "a7b", 1},
      {"x0", "x00", 0},
      {"1", "a", -1},   // digits before letters
      {"a", "1", 1},
      {"9", " ", -1},   // and before punctuation
      {"B", "a", -1},   // case-sensitive bytes
      {"", "", 0},
      {"", "a", -1},
      {"abc", "ab", 1}, // a prefix comes first
      {"\xc3\xa9", "z", -1}, // UTF-8 lead bytes are negative
      // Runs too long for 32 or 64 bits still compare as numbers.
      {"n12345678901234567890", "n12345678901234567891", -1},
      {"n99999999999999999999", "n100000000000000000000", -1},
      {"n4294967296", "n1", 1},     // wraps to 0 in 32 bits
      {"n2147483648", "n0", 1},     // and its difference overflows
      {"v1.10", "v1.9", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NaturalCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(NaturalCompare(std::string(c.b), std::string(c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

// std::sort needs a strict weak order; a comparison that overflows breaks it
// and reads out of bounds, which the sanitizers catch.
TEST(NaturalCompare, SortsAShuffledSetIntoNaturalOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i)
    expected.push_back("item" + std::to_string(i));
  expected.push_back("item4294967296");
  expected.push_back("item99999999999999999999");
  std::vector<std::string> shuffled = expected;
  std::mt19937 random(45);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string &a, const std::string &b) { return NaturalCompare(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
}

} // namespace
