#pragma once

// Parsers of the version strings a GL driver reports. Pure functions: a string
// that does not parse gives 0, never an error.

#if !defined(VGL_NAMESPACE)
#error                                                                                             \
    "Include v_renderer_gl2/v_GL2.h, v_renderer_gl3/v_GL3.h, v_renderer_es2/v_ES2.h or v_renderer_es3/v_ES3.h"
#endif

#include <cstddef>
#include <span>
#include <string>

namespace v::VGL_NAMESPACE {

struct GLVersion {
  int major = 0;
  int minor = 0;
  bool operator==(const GLVersion &) const = default;
};

// Where a list of context versions, newest first, starts for a driver whose
// newest version is `newest`: at the first version not above it, since the
// ones above would only fail. 0 (every version) when the driver did not tell
// (`newest` is 0.0) or when none is at or below it.
std::size_t FirstVersionAtOrBelow(std::span<const GLVersion> versions, GLVersion newest);

// A desktop GL_VERSION string: "major.minor", optionally ".release", then a
// blank and vendor text, e.g. "4.5 (Core Profile) Mesa 22.3.6" gives 4.5.
GLVersion ParseGLVersion(const std::string &version);

// An OpenGL ES GL_VERSION string, whose form the ES standard fixes:
// "OpenGL ES major.minor vendor text", e.g. "OpenGL ES 3.2 Mesa 22.3.6"
// gives 3.2.
GLVersion ParseESVersion(const std::string &version);

// A desktop GL_SHADING_LANGUAGE_VERSION string as one number: cut at the
// first blank, the first "." removed, so "4.60 NVIDIA" gives 460 and "1.20"
// gives 120; "4.6" gives 46 and "4.60.1" does not parse.
int ParseShadingLanguageVersion(const std::string &version);

// An OpenGL ES GL_SHADING_LANGUAGE_VERSION string as one number, read the way
// ParseShadingLanguageVersion reads the desktop one after the fixed
// "OpenGL ES GLSL ES " prefix: "OpenGL ES GLSL ES 3.10 Mesa" gives 310. A
// string no longer than the prefix gives 0.
int ParseESShadingLanguageVersion(const std::string &version);

// The drivers' number syntax: leading white space, an optional sign, decimal
// digits with commas between them skipped, within the 32-bit range. Leaves
// value untouched and returns false on anything else.
bool ParseDriverNumber(const std::string &text, int &value);

} // namespace v::VGL_NAMESPACE
