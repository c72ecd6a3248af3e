/*
 * Reads members of a parsed JSON object as plain C++ types. The scalar readers first get the
 * member's text through one helper, then parse it into a local and assign the output only on
 * success, so a caller can preset a default and ignore the result. Lists take their own route,
 * converting element by element.
 */
#include "QVVarStruct.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <limits>
#include <typeinfo>

namespace {

// The member's text; false for a missing key or a value without text.
bool Text(const QVVarStruct &s, const std::string &key, std::string &text) {
  const auto it = s.find(key);
  // Only a value that holds nothing stops here. An empty string passes as text, so the string
  // reader succeeds with it while the number readers refuse it.
  if (it == s.end() || it->second.isEmpty()) {
    return false;
  }
  try {
    text = it->second.convert<std::string>();
    return true;
  } catch (const Poco::Exception &) {
    return false;
  }
}

// The parser may write its output even when it fails, so it writes a local.
bool ParseDouble(const QVVarStruct &s, const std::string &key, double &out) {
  std::string text;
  double value = 0.0;
  if (!Text(s, key, text)) {
    return false;
  }
  if (!Poco::NumberParser::tryParseFloat(text, value, '.', ',')) {
    // This build of the number parser refuses the words for infinity and
    // not-a-number, which the format allows.
    const std::string word = Poco::toLower(Poco::trim(text));
    if (word == "inf" || word == "+inf") {
      value = std::numeric_limits<double>::infinity();
    } else if (word == "-inf") {
      value = -std::numeric_limits<double>::infinity();
    } else if (word == "nan") {
      value = std::numeric_limits<double>::quiet_NaN();
    } else {
      return false;
    }
  }
  out = value;
  return true;
}

} // namespace

bool VarStructGetString(const QVVarStruct &s, const std::string &key, std::string &out) {
  return Text(s, key, out);
}

bool VarStructGetInt(const QVVarStruct &s, const std::string &key, std::int32_t &out) {
  std::string text;
  int value = 0;
  // Text runs first and short-circuits, so the parser never sees a missing member.
  if (!Text(s, key, text) || !Poco::NumberParser::tryParse(text, value, ',')) {
    return false;
  }
  out = value;
  return true;
}

bool VarStructGetUInt(const QVVarStruct &s, const std::string &key, std::uint32_t &out) {
  std::string text;
  unsigned value = 0;
  if (!Text(s, key, text) || !Poco::NumberParser::tryParseUnsigned(text, value, ',')) {
    return false;
  }
  out = value;
  return true;
}

bool VarStructGetFloat(const QVVarStruct &s, const std::string &key, float &out) {
  double value = 0.0;
  if (!ParseDouble(s, key, value)) {
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool VarStructGetDouble(const QVVarStruct &s, const std::string &key, double &out) {
  return ParseDouble(s, key, out);
}

bool VarStructGetBool(const QVVarStruct &s, const std::string &key, bool &out) {
  std::string text;
  bool value = false;
  if (!Text(s, key, text) || !Poco::NumberParser::tryParseBool(text, value)) {
    return false;
  }
  out = value;
  return true;
}

bool VarStructGetArray(const QVVarStruct &s, const std::string &key,
                       std::vector<std::string> &out) {
  const auto it = s.find(key);
  if (it == s.end()) {
    return false;
  }
  const Poco::Dynamic::Var &value = it->second;
  // Kinds that are not lists are turned away before any element is indexed.
  if (value.isEmpty() || value.isString() || value.isStruct() || !value.isArray()) {
    return false;
  }
  // Collected apart from the output, so a null in second place of ["a", null] throws away the "a"
  // too.
  std::vector<std::string> items;
  try {
    for (std::size_t i = 0; i < value.size(); ++i) {
      items.push_back(value[i].convert<std::string>());
    }
  } catch (const Poco::Exception &) {
    return false;
  }
  // Existing entries stay in front: "x" followed by the list [1, "b"] becomes "x", "1", "b". An
  // empty list adds nothing yet still returns true.
  out.insert(out.end(), items.begin(), items.end());
  return true;
}
