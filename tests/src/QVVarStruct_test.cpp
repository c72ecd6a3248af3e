/*
 * Checks how typed readers turn the members of a JSON object into integers, flags, floats, strings
 * and lists. One JSON text is parsed into a constant that the tests read by key, so they share no
 * changing state and can run in any order. The readers report success through their return value,
 * and the tests fill the output with a known value first to see that a failed read leaves it
 * alone.
 */
#include "QVVarStruct.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// The members of one JSON object as the importer sees them.
QVVarStruct Struct(const std::string &json) {
  // The text must have an object at its top, since extracting the object pointer from another kind
  // of value throws.
  Poco::JSON::Parser parser;
  return Poco::JSON::Object::makeStruct(parser.parse(json).extract<Poco::JSON::Object::Ptr>());
}

// Parsed once, before main runs. Members are named after the case they stand for, and the key
// "missing" used below is deliberately not among them.
const QVVarStruct kValues = Struct(R"({
  "text": "hello", "int": 42, "negative": -7, "intText": " 1,234", "big": 3000000000,
  "float": 2.5, "floatText": "-0.125", "inf": "inf", "nan": "nan", "comma": "1,5x",
  "yes": "YES", "off": "Off", "one": 1, "zero": 0, "true": true, "word": "maybe",
  "null": null, "object": {"a": 1}, "list": [1, "two", 3.5, true], "nullList": [1, null],
  "empty": ""
})");

// The expected result of reading one key in three ways. A value counts only where its ok flag is
// true.
struct Case {
  const char *key;
  bool intOk;
  std::int32_t intValue;
  bool uintOk;
  std::uint32_t uintValue;
  bool boolOk;
  bool boolValue;
};

TEST(VarStruct, NumbersAndFlagsParseFromTheValuesText) {
  // 3000000000 is above the signed limit 2147483647 but below the unsigned 4294967295, so it reads
  // only as unsigned; -7 is the reverse. " 1,234" gives 1234, as a leading space and a thousands
  // comma are accepted. 2.5 fails rather than being cut to 2. A flag is a word such as YES or Off,
  // or a number that fits a signed integer, with nonzero as true: -7 is true, 3000000000 fails.
  const Case cases[] = {
      {"int", true, 42, true, 42u, true, true},
      {"negative", true, -7, false, 0, true, true},
      {"intText", true, 1234, true, 1234u, true, true},
      {"big", false, 0, true, 3000000000u, false, false},
      {"float", false, 0, false, 0, false, false},
      {"text", false, 0, false, 0, false, false},
      {"yes", false, 0, false, 0, true, true},
      {"off", false, 0, false, 0, true, false},
      {"zero", true, 0, true, 0u, true, false},
      {"true", false, 0, false, 0, true, true},
      {"word", false, 0, false, 0, false, false},
      {"null", false, 0, false, 0, false, false},
      {"empty", false, 0, false, 0, false, false},
      {"missing", false, 0, false, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // 99 isn't an expected value in the table, so it still stands only if nothing was written.
    std::int32_t i = 99;
    std::uint32_t u = 99;
    bool b = false;
    bool untouched = true;
    EXPECT_EQ(VarStructGetInt(kValues, c.key, i), c.intOk);
    EXPECT_EQ(i, c.intOk ? c.intValue : 99) << "a failed read leaves the output";
    EXPECT_EQ(VarStructGetUInt(kValues, c.key, u), c.uintOk);
    EXPECT_EQ(u, c.uintOk ? c.uintValue : 99u);
    // Where a failure is expected the output is untouched, which starts as true, so a stray false
    // would show.
    EXPECT_EQ(VarStructGetBool(kValues, c.key, c.boolOk ? b : untouched), c.boolOk);
    if (c.boolOk) {
      EXPECT_EQ(b, c.boolValue);
    } else {
      EXPECT_TRUE(untouched);
    }
  }
}

TEST(VarStruct, FloatsAcceptTextInfinityAndNaNAndNarrow) {
  float f = 9.0f;
  double d = 9.0;
  EXPECT_TRUE(VarStructGetFloat(kValues, "float", f));
  // 2.5 has an exact float form, so narrowing from double loses nothing here.
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(VarStructGetDouble(kValues, "floatText", d));
  EXPECT_EQ(d, -0.125);
  EXPECT_TRUE(VarStructGetFloat(kValues, "inf", f));
  EXPECT_TRUE(std::isinf(f));
  EXPECT_TRUE(VarStructGetDouble(kValues, "nan", d));
  EXPECT_TRUE(std::isnan(d));
  // An integer member is accepted as a floating-point number too.
  EXPECT_TRUE(VarStructGetDouble(kValues, "int", d));
  EXPECT_EQ(d, 42.0);
  // One seed serves the whole loop, since no read in it may change d. The text "1,5x" has to fail
  // as a whole and not yield its leading digits.
  d = 7.0;
  for (const char *bad : {"comma", "text", "null", "missing", "object"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(VarStructGetDouble(kValues, bad, d));
    EXPECT_EQ(d, 7.0);
  }
}

// Numbers and booleans come back as text, 42 as "42". A null counts as having no value, just like
// a missing key.
TEST(VarStruct, StringsAreTheValuesText) {
  std::string s = "kept";
  EXPECT_TRUE(VarStructGetString(kValues, "text", s));
  EXPECT_EQ(s, "hello");
  EXPECT_TRUE(VarStructGetString(kValues, "int", s));
  EXPECT_EQ(s, "42");
  EXPECT_TRUE(VarStructGetString(kValues, "true", s));
  EXPECT_EQ(s, "true");
  // Set again because the successful reads above have overwritten it.
  s = "kept";
  EXPECT_FALSE(VarStructGetString(kValues, "missing", s));
  EXPECT_FALSE(VarStructGetString(kValues, "null", s));
  EXPECT_EQ(s, "kept");
}

TEST(VarStruct, ListsAppendTheTextOfEachElementAndOnlyListsAreLists) {
  // The list starts with an entry to show that the reader appends and doesn't clear.
  std::vector<std::string> out = {"before"};
  EXPECT_TRUE(VarStructGetArray(kValues, "list", out));
  EXPECT_THAT(out, ElementsAre("before", "1", "two", "3.5", "true"));
  // A single text isn't taken as a list of one. In nullList the 1 comes before the null that makes
  // the read fail, and it must not be left in the output: the list is appended whole or not at
  // all.
  for (const char *notList : {"text", "null", "object", "missing", "nullList"}) {
    SCOPED_TRACE(notList);
    std::vector<std::string> kept = {"x"};
    EXPECT_FALSE(VarStructGetArray(kValues, notList, kept));
    EXPECT_THAT(kept, ElementsAre("x"));
  }
}

} // namespace
