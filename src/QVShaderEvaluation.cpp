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

// --- link failures ---------------------------------------------------------------------------

namespace {

// The text's lines without their line ends.
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A line's code: without a "//" comment, trimmed.
std::string Code(const std::string &line) {
  return Poco::trim(line.substr(0, line.find("//")));
}

// The words (names and numbers) of a code line, in order.
std::vector<std::string> Words(const std::string &code) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < code.size();) {
    if (IsNameChar(code[at])) {
      std::size_t end = at;
      while (end < code.size() && IsNameChar(code[end]))
        ++end;
      words.push_back(code.substr(at, end - at));
      at = end;
    } else {
      ++at;
    }
  }
  return words;
}

// The uniforms a log names in quotes after the word "uniform" (Mesa writes
// `name' or `name`), each once, in the order named.
std::vector<std::string> NamedUniforms(const std::string &log) {
  static const Poco::RegularExpression named(
      "uniform(?: block)?\\s+[`'\"]([A-Za-z_][A-Za-z0-9_]*)[`'\"]");
  std::vector<std::string> names;
  Poco::RegularExpression::MatchVec match;
  for (std::size_t at = 0; at < log.size() && named.match(log, at, match) > 1;) {
    const std::string name = log.substr(match[1].offset, match[1].length);
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    at = match[0].offset + match[0].length;
  }
  return names;
}

bool SpeaksOfVersion(const std::string &log) {
  return Poco::toLower(log).find("version") != std::string::npos;
}

// The line (from 0) that declares the uniform `name` at global scope
// ("uniform", after a layout qualifier, then the name before the ';' or a
// block's '{'); -1 when none does.
std::int32_t FindUniform(const std::vector<std::string> &lines, const std::string &name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string code = Code(lines[i]);
    if (code.compare(0, 6, "layout") == 0) {
      const std::size_t close = code.find(')');
      code = close == std::string::npos ? std::string() : Poco::trim(code.substr(close + 1));
    }
    if (code.compare(0, 7, "uniform") != 0 || (code.size() > 7 && IsNameChar(code[7])))
      continue;
    const std::vector<std::string> words = Words(code.substr(0, code.find_first_of(";{")));
    if (std::find(words.begin(), words.end(), name) != words.end())
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The "#version" line (from 0); -1 when there is none.
std::int32_t FindVersion(const std::vector<std::string> &lines) {
  static const Poco::RegularExpression version("^#\\s*version\\b");
  Poco::RegularExpression::Match found;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (version.match(Code(lines[i]), 0, found) > 0)
      return static_cast<std::int32_t>(i);
  return -1;
}

bool IsPrecision(const std::string &word) {
  return word == "highp" || word == "mediump" || word == "lowp";
}

// The precision the uniform declared on `line` has in an OpenGL ES text of
// the stage `type`, and where it comes from: written in the declaration,
// the last default precision statement before it for its type, or the
// language's default for the stage. Empty for a type without precision.
std::string PrecisionOf(const std::vector<std::string> &lines, std::size_t line,
                        std::int32_t type) {
  const std::vector<std::string> words = Words(Code(lines[line]));
  std::string basic;
  bool afterUniform = false;
  for (const std::string &word : words) {
    if (word == "uniform") {
      afterUniform = true;
    } else if (afterUniform && IsPrecision(word)) {
      return word + ", as written";
    } else if (afterUniform) {
      basic = word;
      break;
    }
  }
  // Default precisions are set per basic type: float for its vectors and
  // matrices, int for the integer ones, each sampler type for itself.
  std::string kind;
  if (basic == "float" || basic.compare(0, 3, "vec") == 0 || basic.compare(0, 3, "mat") == 0)
    kind = "float";
  else if (basic == "int" || basic == "uint" || basic.compare(0, 4, "ivec") == 0 ||
           basic.compare(0, 4, "uvec") == 0)
    kind = "int";
  else if (basic.find("sampler") != std::string::npos || basic.find("image") != std::string::npos)
    kind = basic;
  if (kind.empty())
    return std::string();
  static const Poco::RegularExpression statement(
      "^precision\\s+(highp|mediump|lowp)\\s+(\\w+)\\s*;");
  for (std::size_t i = line; i-- > 0;) {
    std::vector<std::string> groups;
    const std::string code = Code(lines[i]);
    if (statement.split(code, groups) == 3 && groups[2] == kind)
      return groups[1] + ", by \"" + code + "\" on line " + std::to_string(i + 1);
  }
  constexpr std::int32_t kFragment = 4;
  if (kind == "sampler2D" || kind == "samplerCube")
    return "lowp, the stage's default";
  if (kind == "int" && type == kFragment)
    return "mediump, the stage's default";
  if ((kind == "int" || kind == "float") && type != kFragment)
    return "highp, the stage's default";
  return "no precision: the stage has no default for " + kind;
}

bool IsES(const std::vector<std::string> &lines, std::int32_t version) {
  if (version < 0)
    return false;
  const std::vector<std::string> words = Words(Code(lines[static_cast<std::size_t>(version)]));
  return std::find(words.begin(), words.end(), "es") != words.end();
}

} // namespace

std::string DescribeLinkFailure(const std::string &log, const std::array<std::string, 6> &texts,
                                const std::array<std::string, 6> &names) {
  std::array<std::vector<std::string>, 6> lines;
  std::string linked;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty())
      continue;
    lines[i] = SplitLines(texts[i]);
    linked += (linked.empty() ? "" : ", ") + names[i];
  }
  std::string note = "Stages linked: " + linked + ".\n";
  for (const std::string &name : NamedUniforms(log)) {
    std::string declared;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::int32_t at = lines[i].empty() ? -1 : FindUniform(lines[i], name);
      if (at < 0)
        continue;
      const auto line = static_cast<std::size_t>(at);
      declared +=
          "  " + names[i] + " tab, line " + std::to_string(line + 1) + ": " + Code(lines[i][line]);
      const std::string precision = IsES(lines[i], FindVersion(lines[i]))
                                        ? PrecisionOf(lines[i], line, static_cast<std::int32_t>(i))
                                        : std::string();
      declared += precision.empty() ? "\n" : " (" + precision + ")\n";
    }
    if (!declared.empty())
      note += "uniform `" + name + "`:\n" + declared;
  }
  if (SpeaksOfVersion(log)) {
    note += "Versions:\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (lines[i].empty())
        continue;
      const std::int32_t at = FindVersion(lines[i]);
      note += "  " + names[i] + " tab" +
              (at < 0 ? std::string(": no #version line")
                      : ", line " + std::to_string(at + 1) + ": " +
                            Code(lines[i][static_cast<std::size_t>(at)])) +
              "\n";
    }
  }
  return note;
}

std::int32_t LinkDeclarationLine(const std::string &log, const std::string &text) {
  Poco::StringTokenizer logLines(
      log, "\n", Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  for (const std::string &line : logLines) {
    if (Poco::toLower(line).find("error") == std::string::npos)
      continue;
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<std::string> uniforms = NamedUniforms(line);
    if (!uniforms.empty())
      return FindUniform(lines, uniforms.front());
    return SpeaksOfVersion(line) ? FindVersion(lines) : -1;
  }
  return -1;
}

std::uint32_t LinkDeclaringStages(const std::string &log, const std::array<std::string, 6> &texts,
                                  std::uint32_t stages) {
  Poco::StringTokenizer logLines(
      log, "\n", Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  for (const std::string &line : logLines) {
    if (Poco::toLower(line).find("error") == std::string::npos)
      continue;
    const std::vector<std::string> uniforms = NamedUniforms(line);
    if (uniforms.empty())
      return 0;
    std::uint32_t declaring = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if ((stages & (1u << i)) != 0 && !texts[i].empty() &&
          FindUniform(SplitLines(texts[i]), uniforms.front()) >= 0)
        declaring |= 1u << i;
    }
    return declaring;
  }
  return 0;
}

namespace {

// "a, b and c".
std::string Enumerate(const std::vector<std::string> &names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

} // namespace

std::string UnfedInputWarnings(const std::vector<std::string> &inputs,
                               const std::vector<std::string> &fed, const std::string &what) {
  std::string warnings;
  for (const std::string &input : inputs) {
    if (std::find(fed.begin(), fed.end(), input) != fed.end())
      continue;
    warnings += "warning: vertex input `" + input +
                "` is fed by no attribute, so it reads (0, 0, 0, 1) at every vertex: " + what +
                (fed.empty() ? " feeds no inputs" : " feeds inputs named " + Enumerate(fed)) +
                "\n";
  }
  return warnings;
}

std::string UniformBlockWarnings(const std::vector<std::string> &blocks) {
  std::string warnings;
  for (const std::string &block : blocks)
    warnings += "warning: uniform block `" + block +
                "` is not fed: parameters set plain uniforms (`uniform mat4 view;`), never the "
                "members of a block, so they read zero\n";
  return warnings;
}

} // namespace QVShaderEvaluation
