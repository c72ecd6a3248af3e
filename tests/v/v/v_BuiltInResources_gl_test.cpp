// Compiles and links every built-in shader with the real driver, as each GL
// back-end would get it: the stored or generated source for the device's
// profile and shading version, with the back-end's version prefix.

#include "v/v_BuiltInResources.h"

#include "qvtest_Env.h"
#include "v_BuiltInResourcesTestSupport.h"

#define GLFW_INCLUDE_NONE
#include <GL/glcorearb.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace builtintest;

// The few entry points a compile-and-link check needs, from whichever context
// is current.
struct ShaderApi {
  PFNGLGETSTRINGPROC GetString = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;

  bool Load() {
    auto load = [](auto &fn, const char *name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(glfwGetProcAddress(name));
      return fn != nullptr;
    };
    return load(GetString, "glGetString") && load(CreateShader, "glCreateShader") &&
           load(ShaderSource, "glShaderSource") && load(CompileShader, "glCompileShader") &&
           load(GetShaderiv, "glGetShaderiv") && load(GetShaderInfoLog, "glGetShaderInfoLog") &&
           load(DeleteShader, "glDeleteShader") && load(CreateProgram, "glCreateProgram") &&
           load(AttachShader, "glAttachShader") && load(LinkProgram, "glLinkProgram") &&
           load(GetProgramiv, "glGetProgramiv") && load(GetProgramInfoLog, "glGetProgramInfoLog") &&
           load(DeleteProgram, "glDeleteProgram");
  }

  GLuint Compile(GLenum kind, const std::string &text, std::string &log) const {
    const GLuint shader = CreateShader(kind);
    const GLchar *source = text.c_str();
    ShaderSource(shader, 1, &source, nullptr);
    CompileShader(shader);
    GLint ok = GL_FALSE;
    GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
      char buffer[4096] = {};
      GetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
      log += std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buffer;
    }
    return shader;
  }

  // Empty when both stages compile and the program links; else the logs.
  std::string Build(const std::string &vertex, const std::string &fragment) const {
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
    if (log.empty()) {
      const GLuint program = CreateProgram();
      AttachShader(program, vs);
      AttachShader(program, fs);
      LinkProgram(program);
      GLint ok = GL_FALSE;
      GetProgramiv(program, GL_LINK_STATUS, &ok);
      if (ok != GL_TRUE) {
        char buffer[4096] = {};
        GetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
        log = std::string("link: ") + buffer + " ";
      }
      DeleteProgram(program);
    }
    DeleteShader(vs);
    DeleteShader(fs);
    return log;
  }
};

// "4.50 ..." -> 450, as the OpenGL back-ends read the driver's version.
int ShadingVersion(const ShaderApi &api) {
  std::string text = reinterpret_cast<const char *>(api.GetString(GL_SHADING_LANGUAGE_VERSION));
  text = text.substr(0, text.find(' '));
  const auto dot = text.find('.');
  if (dot != std::string::npos)
    text.erase(dot, 1);
  return std::stoi(text);
}

struct Backend {
  const char *device;
  int api;
  int major, minor;
  int profile;
  // The device's "shadingversion": none, the driver's, or a fixed one.
  enum { kNone, kDriver, kFixed } versionFrom;
  int version;
};

class BuiltInShadersOnDriver : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    const Backend &b = GetParam();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, b.api);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, b.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, b.minor);
    if (b.profile != 0)
      glfwWindowHint(GLFW_OPENGL_PROFILE, b.profile);
    window_ = glfwCreateWindow(8, 8, "", nullptr, nullptr);
    ASSERT_NE(window_, nullptr) << "no context for " << b.device;
    glfwMakeContextCurrent(window_);
    ASSERT_TRUE(api_.Load());
  }
  void TearDown() override {
    if (window_ != nullptr)
      glfwDestroyWindow(window_);
    glfwTerminate();
  }

  ShaderApi api_;
  GLFWwindow *window_ = nullptr;
};

TEST_P(BuiltInShadersOnDriver, EveryShaderCompilesAndLinksWithItsVertexShader) {
  const Backend &b = GetParam();
  std::optional<int> version;
  if (b.versionFrom == Backend::kDriver)
    version = ShadingVersion(api_);
  else if (b.versionFrom == Backend::kFixed)
    version = b.version;
  NamedDevice device(b.device, version);
  v::LoadBuiltInResources();

  const bool es = b.api == GLFW_OPENGL_ES_API;
  for (const auto &expected : Set()) {
    if (expected.type != v::ShaderResourceType::Fragment || (es && IsRectCopy(expected.id)))
      continue;
    SCOPED_TRACE(expected.id);
    const std::string vertex =
        BackEndText(b.device, R().GetShaderSource(VertexFor(expected.id), ""));
    const std::string fragment = BackEndText(b.device, R().GetShaderSource(expected.id, ""));
    EXPECT_EQ(api_.Build(vertex, fragment), "") << "--- vertex\n"
                                                << vertex << "\n--- fragment\n"
                                                << fragment;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Backends, BuiltInShadersOnDriver,
    ::testing::Values(
        Backend{"GL2", GLFW_OPENGL_API, 2, 1, 0, Backend::kDriver, 0},
        Backend{"GL3", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE, Backend::kFixed, 150},
        Backend{"GL3", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE, Backend::kDriver, 0},
        Backend{"ES2", GLFW_OPENGL_ES_API, 2, 0, 0, Backend::kNone, 0},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 0, 0, Backend::kFixed, 300}),
    [](const ::testing::TestParamInfo<Backend> &info) {
      std::string name = info.param.device;
      if (info.param.versionFrom == Backend::kDriver)
        name += "_DriverVersion";
      else if (info.param.versionFrom == Backend::kFixed)
        name += "_" + std::to_string(info.param.version);
      return name;
    });

} // namespace
