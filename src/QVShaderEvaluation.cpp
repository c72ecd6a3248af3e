#include "QVShaderEvaluation.h"

#include <Poco/NumberParser.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <limits>
#include <vector>

namespace QVShaderEvaluation {

namespace {

// Parses a 1-based line number; false when it does not fit an int.
bool ParseLine(const std::string &digits, std::int32_t &line) {
  Poco::UInt64 value = 0;
  if (!Poco::NumberParser::tryParseUnsigned64(digits, value) ||
      value > static_cast<Poco::UInt64>(std::numeric_limits<std::int32_t>::max()))
    return false;
  line = static_cast<std::int32_t>(value);
  return true;
}

// Reads `prefix` then one or more digits at `at`, moving `at` past them.
bool Skip(const std::string &text, std::size_t &at, const char *prefix) {
  if (text.compare(at, std::char_traits<char>::length(prefix), prefix) != 0)
    return false;
  std::size_t end = at + std::char_traits<char>::length(prefix);
  const std::size_t digits = end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9')
    ++end;
  if (end == digits)
    return false;
  at = end;
  return true;
}

} // namespace

std::string InsertLocalSize(const std::string &text, std::uint32_t x, std::uint32_t y,
                            std::uint32_t z) {
  const std::size_t version = text.find("#version");
  if (version == std::string::npos)
    return text;
  std::size_t end = text.find('\n', version);
  if (end == std::string::npos)
    end = text.size();
  // The version line is the user's line n + 1, so the line after it is n + 2.
  std::size_t feeds = 0;
  for (std::size_t i = 0; i < version; ++i)
    feeds += text[i] == '\n' ? 1 : 0;
  std::string result = text.substr(0, end);
  result += "\n#define LOCAL_SIZE_X " + std::to_string(x);
  result += "\n#define LOCAL_SIZE_Y " + std::to_string(y);
  result += "\n#define LOCAL_SIZE_Z " + std::to_string(z);
  result += "\n#line " + std::to_string(feeds + 2);
  result.append(text, end, std::string::npos);
  return result;
}

std::string RemoveLocalSize(const std::string &text) {
  const std::size_t version = text.find("#version");
  if (version == std::string::npos)
    return text;
  const std::size_t end = text.find('\n', version);
  if (end == std::string::npos)
    return text;
  std::size_t feeds = 0;
  for (std::size_t i = 0; i < version; ++i)
    feeds += text[i] == '\n' ? 1 : 0;
  std::size_t at = end;
  const std::size_t number = end;
  if (!Skip(text, at, "\n#define LOCAL_SIZE_X ") || !Skip(text, at, "\n#define LOCAL_SIZE_Y ") ||
      !Skip(text, at, "\n#define LOCAL_SIZE_Z ") || !Skip(text, at, "\n#line "))
    return text;
  // Only the directive that numbers the user's next line as it was.
  const std::size_t digits = text.rfind(' ', at) + 1;
  if (text.compare(digits, at - digits, std::to_string(feeds + 2)) != 0 ||
      (at < text.size() && text[at] != '\n'))
    return text;
  std::string result = text.substr(0, number);
  result.append(text, at, std::string::npos);
  return result;
}

ErrorLine FindErrorLine(const std::string &log, const Poco::RegularExpression &fallback) {
  // Mesa, glslang and the "0(L)" form of other drivers, each at the start.
  static const Poco::RegularExpression known("^(?:0:(\\d+)\\(\\d+\\):|ERROR: 0:(\\d+):|0\\((\\d+)\\))");
  Poco::StringTokenizer lines(log, "\n",
                              Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  for (const std::string &line : lines) {
    if (Poco::toLower(line).find("error") == std::string::npos)
      continue;
    ErrorLine result;
    result.kind = ErrorLine::Kind::Unknown;
    std::vector<std::string> groups;
    std::int32_t number = 0;
    if (known.split(line, groups) > 0) {
      std::string digits;
      for (std::size_t i = 1; i < groups.size() && digits.empty(); ++i)
        digits = groups[i];
      if (ParseLine(digits, number) && number > 0) {
        result.kind = ErrorLine::Kind::Line;
        result.line = number - 1;
      }
      return result;
    }
    groups.clear();
    if (fallback.split(line, groups) > 0) {
      const std::string &digits = groups.size() > 1 ? groups[1] : groups[0];
      if (ParseLine(digits, number) && number > 0) {
        result.kind = ErrorLine::Kind::Line;
        result.line = number - 1;
      }
    }
    return result;
  }
  return {};
}

} // namespace QVShaderEvaluation
