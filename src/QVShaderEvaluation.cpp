#include "QVShaderEvaluation.h"

#include <Poco/NumberParser.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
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

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Words of the language a body may use freely: built-in types, qualifiers
// and statements. A body's first constructor call or loop changes nothing a
// link sees, so these never count as uses.
bool IsLanguageWord(const std::string &word) {
  static const std::set<std::string> words = {
      "attribute", "bool", "break", "buffer", "bvec2", "bvec3", "bvec4", "case", "centroid",
      "coherent", "const", "continue", "default", "discard", "dmat2", "dmat3", "dmat4", "do",
      "double", "dvec2", "dvec3", "dvec4", "else", "false", "flat", "float", "for", "highp",
      "if", "in", "inout", "int", "invariant", "ivec2", "ivec3", "ivec4", "layout", "lowp",
      "mat2", "mat2x2", "mat2x3", "mat2x4", "mat3", "mat3x2", "mat3x3", "mat3x4", "mat4",
      "mat4x2", "mat4x3", "mat4x4", "mediump", "noperspective", "out", "patch", "precise",
      "precision", "readonly", "restrict", "return", "sample", "shared", "smooth", "struct",
      "switch", "true", "uint", "uniform", "uvec2", "uvec3", "uvec4", "varying", "vec2",
      "vec3", "vec4", "void", "volatile", "while", "writeonly"};
  return words.count(word) != 0;
}

// Past the comment, preprocessor line or name that starts at `at`, or
// `at` itself when none does. A preprocessor line (its continuations too)
// goes to `directives`; a name to `name`.
std::size_t SkipToken(const std::string &text, std::size_t at, bool lineStart,
                      std::string &directives, std::string &name) {
  name.clear();
  if (text.compare(at, 2, "//") == 0) {
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end;
  }
  if (text.compare(at, 2, "/*") == 0) {
    const std::size_t end = text.find("*/", at + 2);
    return end == std::string::npos ? text.size() : end + 2;
  }
  if (lineStart && text[at] == '#') {
    std::size_t end = at;
    while (end < text.size() && (text[end] != '\n' || (end > at && text[end - 1] == '\\')))
      ++end;
    directives.append(text, at, end - at).push_back('\n');
    return end;
  }
  if (IsNameStart(text[at]) && (at == 0 || !IsNameChar(text[at - 1]))) {
    std::size_t end = at;
    while (end < text.size() && IsNameChar(text[end]))
      ++end;
    name.assign(text, at, end - at);
    return end;
  }
  return at;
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

std::string LinkInterface(const std::string &text) {
  // One scan: global text into `global` (white space runs as one blank),
  // the names each function body uses into its own list, preprocessor lines
  // into `directives`. A '{' at global scope right after a ')' opens a
  // function body; any other brace (a block, a struct, an initialiser)
  // belongs to the global text.
  std::string global, directives, name;
  std::vector<std::vector<std::string>> bodies;
  int body = 0;    // brace depth inside a function body
  int braces = 0;  // depth of the other braces
  bool lineStart = true;
  char last = 0;   // the last character of the global text that is no blank
  const auto blank = [&] {
    if (body == 0 && !global.empty() && global.back() != ' ')
      global.push_back(' ');
  };
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t next = SkipToken(text, at, lineStart, directives, name);
    if (next != at) {
      if (name.empty()) {
        blank(); // a comment or a directive parts what it stands between
      } else {
        lineStart = false;
        if (body > 0) {
          bodies.back().push_back(name);
        } else {
          global += name;
          last = name.back();
        }
      }
      at = next;
      continue;
    }
    ++at;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      lineStart = lineStart || c == '\n';
      blank();
      continue;
    }
    lineStart = false;
    if (body > 0) {
      body += c == '{' ? 1 : c == '}' ? -1 : 0;
      continue;
    }
    if (c == '{' && braces == 0 && last == ')') {
      bodies.emplace_back();
      body = 1;
      global += "{}";
      last = '}';
      continue;
    }
    braces += c == '{' ? 1 : c == '}' ? -1 : 0;
    if (braces < 0)
      return text; // a closing brace that nothing opened
    global.push_back(c);
    last = c;
  }
  if (body != 0 || braces != 0)
    return text;

  // The names the global text and the directives declare or mention (a
  // macro may stand for an input), without the language's own words.
  std::string result = global;
  result += "\n";
  result += directives;
  std::set<std::string> declared;
  for (std::size_t at = 0; at < result.size();) {
    if (IsNameStart(result[at]) && (at == 0 || !IsNameChar(result[at - 1]))) {
      std::size_t end = at;
      while (end < result.size() && IsNameChar(result[end]))
        ++end;
      std::string word = result.substr(at, end - at);
      if (!IsLanguageWord(word))
        declared.insert(std::move(word));
      at = end;
    } else {
      ++at;
    }
  }
  for (std::vector<std::string> &body : bodies) {
    std::sort(body.begin(), body.end());
    body.erase(std::unique(body.begin(), body.end()), body.end());
    result += "{";
    for (const std::string &used : body)
      if (declared.count(used) != 0 || used.compare(0, 3, "gl_") == 0)
        result += used + " ";
    result += "}";
  }
  return result;
}

std::int32_t LinkFailureStage(const std::string &log, std::uint32_t stages, std::int32_t shown) {
  // Words by stage index: vertex, tessellation control and evaluation,
  // geometry, fragment.
  static const std::array<const char *, 5> kNames = {
      "vertex shader", "tessellation control shader", "tessellation evaluation shader",
      "geometry shader", "fragment shader"};
  const auto present = [&](std::int32_t type) {
    return type >= 0 && type < 32 && (stages & (1u << type)) != 0;
  };
  const std::string lower = Poco::toLower(log);
  std::int32_t first = -1;
  std::size_t firstAt = std::string::npos;
  bool named = false;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const auto type = static_cast<std::int32_t>(i);
    const std::size_t at = lower.find(kNames[i]);
    if (at == std::string::npos || !present(type))
      continue;
    named = true;
    if (type == shown)
      return shown;
    if (at < firstAt) {
      firstAt = at;
      first = type;
    }
  }
  if (named)
    return first;
  if (present(shown))
    return shown;
  constexpr std::int32_t kFragment = 4;
  if (present(kFragment))
    return kFragment;
  for (std::int32_t type = 0; type < 32; ++type)
    if (present(type))
      return type;
  return -1;
}

} // namespace QVShaderEvaluation
