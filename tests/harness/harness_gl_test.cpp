// Proves the GL test environment: a hidden window with a real context from
// Mesa, a clear and a read-back, for desktop GL and for OpenGL ES.
#include "qvtest_Env.h"

#include <GLFW/glfw3.h>

#include <array>
#include <string>

namespace {

// One context to test. The name prints the case and ends its test name; profile 0 means the hint
// is left at GLFW's default.
struct ContextCase {
  const char *name;
  int api;
  int major;
  int minor;
  int profile;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would show the
// parameter as raw bytes.
void PrintTo(const ContextCase &c, std::ostream *os) {
  *os << c.name;
}

class GLHarness : public ::testing::TestWithParam<ContextCase> {};

TEST_P(GLHarness, ClearAndReadBack) {
  QVTEST_REQUIRE_DISPLAY();
  const ContextCase &c = GetParam();
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CLIENT_API, c.api);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, c.major);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, c.minor);
  // A profile can only be requested from OpenGL 3.2 on, so the 2.1 and ES cases pass 0.
  if (c.profile != 0)
    glfwWindowHint(GLFW_OPENGL_PROFILE, c.profile);
  if (c.api == GLFW_OPENGL_ES_API)
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
  GLFWwindow *w = glfwCreateWindow(8, 8, "harness", nullptr, nullptr);
  ASSERT_NE(w, nullptr) << "no " << c.name << " context";
  glfwMakeContextCurrent(w);

  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void *);
  using GetString = const unsigned char *(*)(unsigned);
  // glfwGetProcAddress needs a current context, so the lookups come after glfwMakeContextCurrent.
  auto clearColor = reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(glfwGetProcAddress("glClear"));
  auto readPixels = reinterpret_cast<ReadPixels>(glfwGetProcAddress("glReadPixels"));
  auto getString = reinterpret_cast<GetString>(glfwGetProcAddress("glGetString"));
  ASSERT_TRUE(clearColor && clear && readPixels && getString);

  // An ES context's version string starts with "OpenGL ES" and a desktop one's does not, so the
  // two sides must agree in each case.
  const std::string version = reinterpret_cast<const char *>(getString(0x1F02 /*GL_VERSION*/));
  EXPECT_EQ(version.rfind("OpenGL ES", 0) == 0, c.api == GLFW_OPENGL_ES_API) << version;

  clearColor(0.25f, 0.5f, 0.75f, 1.0f);
  clear(0x4000 /*GL_COLOR_BUFFER_BIT*/);
  std::array<unsigned char, 4> px{};
  readPixels(0, 0, 1, 1, 0x1908 /*GL_RGBA*/, 0x1401 /*GL_UNSIGNED_BYTE*/, px.data());
  // Channels are scaled by 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75 gives 191.25. The
  // tolerance of 1 allows either rounding.
  EXPECT_NEAR(px[0], 64, 1);
  EXPECT_NEAR(px[1], 128, 1);
  EXPECT_NEAR(px[2], 191, 1);
  EXPECT_EQ(px[3], 255);

  // Terminating GLFW also drops the window hints, so the next case's glfwInit starts from the
  // defaults.
  glfwDestroyWindow(w);
  glfwTerminate();
}

INSTANTIATE_TEST_SUITE_P(Contexts, GLHarness,
                         ::testing::Values(ContextCase{"GL33Core", GLFW_OPENGL_API, 3, 3,
                                                       GLFW_OPENGL_CORE_PROFILE},
                                           ContextCase{"GL21", GLFW_OPENGL_API, 2, 1, 0},
                                           ContextCase{"ES20", GLFW_OPENGL_ES_API, 2, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
