/*
 * Turns the version strings of a GL driver into major and minor pairs or single numbers. The
 * string entry points drop any fixed prefix, cut at the first blank and hand the digits to
 * ParseDriverNumber, whose failure leaves the caller's zero in place. FirstVersionAtOrBelow then
 * picks where a newest-first version list starts.
 */
#include "v_renderer_gl/v_GLVersion.h"

#include <Poco/NumberParser.h>

namespace v::VGL_NAMESPACE {

namespace {

std::string CutAtBlank(const std::string &s) {
  // Without a blank, find gives npos and substr keeps the whole string.
  return s.substr(0, s.find(' '));
}

// "major.minor" or "major.minor.release"; the release is ignored.
GLVersion ParseMajorMinor(const std::string &text) {
  GLVersion v;
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos)
    return v;
  ParseDriverNumber(text.substr(0, dot), v.major);
  const std::size_t end = text.find('.', dot + 1);
  // For "4.5.0" dot is 1 and end is 3, so one character, "5", is parsed; without a second dot the
  // count is npos and the rest is taken.
  ParseDriverNumber(text.substr(dot + 1, end == std::string::npos ? end : end - dot - 1), v.minor);
  return v;
}

} // namespace

bool ParseDriverNumber(const std::string &text, int &value) {
  int parsed = 0;
  if (!Poco::NumberParser::tryParse(text, parsed, ','))
    return false;
  value = parsed;
  return true;
}

std::size_t FirstVersionAtOrBelow(std::span<const GLVersion> versions, GLVersion newest) {
  if (newest.major == 0)
    return 0;
  // With 4.6, 4.5, 3.3 and a newest of 4.5, index 1 is returned.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const GLVersion &v = versions[i];
    if (v.major < newest.major || (v.major == newest.major && v.minor <= newest.minor))
      return i;
  }
  return 0;
}

GLVersion ParseGLVersion(const std::string &version) {
  return ParseMajorMinor(CutAtBlank(version));
}

GLVersion ParseESVersion(const std::string &version) {
  // "OpenGL ES " is ten bytes; anything shorter carries no version.
  constexpr std::size_t kPrefixLength = 10;
  if (version.size() <= kPrefixLength)
    return {};
  return ParseMajorMinor(CutAtBlank(version.substr(kPrefixLength)));
}

int ParseShadingLanguageVersion(const std::string &version) {
  std::string text = CutAtBlank(version);
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos)
    text.erase(dot, 1);
  int number = 0;
  ParseDriverNumber(text, number);
  return number;
}

int ParseESShadingLanguageVersion(const std::string &version) {
  // "OpenGL ES GLSL ES " is eighteen bytes.
  constexpr std::size_t kPrefixLength = 18;
  if (version.size() <= kPrefixLength)
    return 0;
  return ParseShadingLanguageVersion(version.substr(kPrefixLength));
}

} // namespace v::VGL_NAMESPACE
