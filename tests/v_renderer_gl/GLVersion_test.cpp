// The parsers are one source compiled into every GL back-end; the OpenGL 3
// copy stands for all four.
#include "v_renderer_gl3/v_GL3.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using v::gl3::GLVersion;

struct VersionCase {
  const char *text;
  GLVersion expected;
};

TEST(GLVersion, DesktopVersionStrings) {
  const VersionCase cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", {4, 5}},
      {"4.5 (Core Profile) Mesa 22.3.6", {4, 5}},
      {"2.1 Mesa 10.0", {2, 1}},
      {"3.3.0 NVIDIA 535.54.03", {3, 3}}, // major.minor.release
      {"4.6.0 Build 31.0.101.2111", {4, 6}},
      {"10.12", {10, 12}},
      {"4", {0, 0}},
      {"", {0, 0}},
      {"OpenGL ES 3.2 Mesa 22.3.6", {0, 0}},
      {"x.y", {0, 0}},
      {"4.x (Core)", {4, 0}},
      {"99999999999.1", {0, 1}}, // out of range: the major stays 0
  };
  for (const VersionCase &c : cases)
    EXPECT_EQ(v::gl3::ParseGLVersion(c.text), c.expected) << '"' << c.text << '"';
}

TEST(GLVersion, ESVersionStrings) {
  const VersionCase cases[] = {
      {"OpenGL ES 2.0 Mesa 22.3.6", {2, 0}},
      {"OpenGL ES 3.2 Mesa 22.3.6", {3, 2}},
      {"OpenGL ES 3.1 build 1.8@4443006", {3, 1}},
      {"OpenGL ES 3.0 V@415.0 (GIT@a8cb0f7)", {3, 0}},
      {"OpenGL ES 2.0", {2, 0}},
      {"OpenGL ES-CM 1.1 Mesa", {0, 0}}, // not the ES 2 form
      {"OpenGL ES", {0, 0}},
      {"OpenGL", {0, 0}},
      {"", {0, 0}},
      {"4.5 (Core Profile) Mesa 22.3.6", {0, 0}},
  };
  for (const VersionCase &c : cases)
    EXPECT_EQ(v::gl3::ParseESVersion(c.text), c.expected) << '"' << c.text << '"';
}

TEST(GLVersion, ShadingLanguageVersionStrings) {
  const struct {
    const char *text;
    int expected;
  } cases[] = {
      {"4.50", 450},
      {"4.60 NVIDIA", 460},
      {"1.20", 120},
      {"1.30 Mesa", 130},
      {"4.6", 46},
      {"4.60.1", 0},
      {"OpenGL ES GLSL ES 3.20", 0}, // the ES form is not a desktop version
      {"", 0},
      {"garbage", 0},
      {"4.5x", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::gl3::ParseShadingLanguageVersion(c.text), c.expected) << '"' << c.text << '"';
}

// After the fixed "OpenGL ES GLSL ES " prefix, read as the desktop form.
TEST(GLVersion, ESShadingLanguageVersionStrings) {
  const struct {
    const char *text;
    int expected;
  } cases[] = {
      {"OpenGL ES GLSL ES 3.10 and more text", 310},
      {"OpenGL ES GLSL ES 3.20", 320},
      {"OpenGL ES GLSL ES 3.00", 300},
      {"OpenGL ES GLSL ES 1.0.17", 0}, // a release part does not parse
      {"OpenGL ES GLSL ES ", 0},
      {"OpenGL ES GLSL ES", 0},
      {"4.50", 0}, // the desktop form is not an ES version
      {"", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::gl3::ParseESShadingLanguageVersion(c.text), c.expected) << '"' << c.text << '"';
}

// The GL 3 back-end's list, newest first, and where a driver that tells its
// newest version lets the attempts start.
TEST(GLVersion, FirstContextVersionToTry) {
  const GLVersion versions[] = {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2},
                                {4, 1}, {4, 0}, {3, 3}, {3, 2}};
  const struct {
    GLVersion newest;
    std::size_t first;
  } cases[] = {
      {{4, 6}, 0}, {{4, 5}, 1}, {{4, 0}, 6},
      {{3, 3}, 7}, {{3, 9}, 7}, // between two listed versions: the older one
      {{5, 0}, 0},              // newer than the list
      {{3, 1}, 0},              // older than all: every version is still tried
      {{0, 0}, 0},              // the driver did not tell
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::gl3::FirstVersionAtOrBelow(versions, c.newest), c.first)
        << c.newest.major << '.' << c.newest.minor;
}

TEST(GLVersion, DriverNumberSyntax) {
  const struct {
    const char *text;
    bool ok;
    int value;
  } cases[] = {
      {"42", true, 42},         {"  7", true, 7},
      {"+3", true, 3},          {"-12", true, -12},
      {"1,024", true, 1024},    {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {"", false, 0},           {"4 ", false, 0},
      {"4.5", false, 0},        {"0x10", false, 0},
  };
  for (const auto &c : cases) {
    int value = -99;
    EXPECT_EQ(v::gl3::ParseDriverNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -99) << "a failed parse leaves the value: " << c.text;
  }
}

} // namespace
