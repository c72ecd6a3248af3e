// The application's built-in shaders on the real driver: every pipeline the
// application builds compiles and links as each GL back-end gets it, and the
// two fragment templates draw what a new pass shows.

#include "QVBuiltInResources.h"

#include "QVBuiltInResourcesTestSupport.h"
#include "qvtest_Env.h"

#define GLFW_INCLUDE_NONE
#include <GL/glcorearb.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace appshadertest;
using builtintest::NamedDevice;

// The entry points these checks need, from whichever context is current.
struct Api {
#define QV_GL_ENTRY(type, name) type name = nullptr;
#define QV_GL_ENTRIES(X)                                                                           \
  X(PFNGLGETSTRINGPROC, GetString)                                                                 \
  X(PFNGLGETERRORPROC, GetError)                                                                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                                                           \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                           \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                                         \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                             \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                   \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                                           \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                         \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                                           \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                               \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                             \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                           \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                 \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                         \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                               \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                               \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                 \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                 \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                 \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                   \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                               \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                               \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                               \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                         \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                             \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                     \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                             \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                             \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                               \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                       \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                         \
  X(PFNGLVIEWPORTPROC, Viewport)                                                                   \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                               \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                               \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                                               \
  X(PFNGLCLEARPROC, Clear)
  QV_GL_ENTRIES(QV_GL_ENTRY)
  // Present from OpenGL 3 and OpenGL ES 3 on; a core context needs them.
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;

  bool Load() {
    bool ok = true;
    auto load = [&ok](auto &fn, const char *name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(glfwGetProcAddress(name));
      ok = ok && fn != nullptr;
    };
#define QV_GL_LOAD(type, name) load(name, "gl" #name);
    QV_GL_ENTRIES(QV_GL_LOAD)
    GenVertexArrays =
        reinterpret_cast<PFNGLGENVERTEXARRAYSPROC>(glfwGetProcAddress("glGenVertexArrays"));
    BindVertexArray =
        reinterpret_cast<PFNGLBINDVERTEXARRAYPROC>(glfwGetProcAddress("glBindVertexArray"));
    DeleteVertexArrays =
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSPROC>(glfwGetProcAddress("glDeleteVertexArrays"));
    return ok;
  }
#undef QV_GL_LOAD
#undef QV_GL_ENTRY

  // The program, or 0 with the logs in `log`. Attributes are bound to the
  // locations the application's vertex format uses.
  GLuint Build(const std::array<std::string, 6> &sources, std::string &log) const {
    static constexpr GLenum kKinds[6] = {GL_VERTEX_SHADER,       GL_FRAGMENT_SHADER,
                                         GL_GEOMETRY_SHADER,     GL_TESS_CONTROL_SHADER,
                                         GL_TESS_EVALUATION_SHADER, GL_COMPUTE_SHADER};
    std::vector<GLuint> shaders;
    for (std::size_t slot = 0; slot < sources.size(); ++slot) {
      if (sources[slot].empty())
        continue;
      const GLuint shader = CreateShader(kKinds[slot]);
      const GLchar *text = sources[slot].c_str();
      ShaderSource(shader, 1, &text, nullptr);
      CompileShader(shader);
      GLint ok = GL_FALSE;
      GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      if (ok != GL_TRUE) {
        char buffer[4096] = {};
        GetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
        log += "slot " + std::to_string(slot) + ": " + buffer;
      }
      shaders.push_back(shader);
    }
    GLuint program = 0;
    if (log.empty()) {
      program = CreateProgram();
      for (GLuint shader : shaders)
        AttachShader(program, shader);
      BindAttribLocation(program, 0, "a_position");
      BindAttribLocation(program, 1, "a_normal");
      BindAttribLocation(program, 2, "a_texcoord");
      LinkProgram(program);
      GLint ok = GL_FALSE;
      GetProgramiv(program, GL_LINK_STATUS, &ok);
      if (ok != GL_TRUE) {
        char buffer[4096] = {};
        GetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
        log += std::string("link: ") + buffer;
        DeleteProgram(program);
        program = 0;
      }
    }
    for (GLuint shader : shaders)
      DeleteShader(shader);
    return program;
  }
};

// "4.50 ..." or "OpenGL ES GLSL ES 3.20" -> 450 or 320.
int ShadingVersion(const Api &api) {
  std::string text = reinterpret_cast<const char *>(api.GetString(GL_SHADING_LANGUAGE_VERSION));
  const auto digit = text.find_first_of("0123456789");
  text = text.substr(digit, text.find(' ', digit) - digit);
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

std::string BackendName(const ::testing::TestParamInfo<Backend> &info) {
  std::string name = std::string(info.param.device) + "_on_" +
                     (info.param.api == GLFW_OPENGL_ES_API ? "ES" : "GL") +
                     std::to_string(info.param.major) + std::to_string(info.param.minor);
  if (info.param.versionFrom == Backend::kFixed)
    name += "_as_" + std::to_string(info.param.version);
  return name;
}

class QVBuiltInShadersOnDriver : public ::testing::TestWithParam<Backend> {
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
    window_ = glfwCreateWindow(kSize, kSize, "", nullptr, nullptr);
    ASSERT_NE(window_, nullptr) << "no context for " << b.device;
    glfwMakeContextCurrent(window_);
    ASSERT_TRUE(api_.Load());

    std::optional<int> version;
    if (b.versionFrom == Backend::kDriver)
      version = ShadingVersion(api_);
    else if (b.versionFrom == Backend::kFixed)
      version = b.version;
    device_ = Device{b.device, version};
    namedDevice_.emplace(b.device, version);
    QVBuiltInResources::Load();
  }
  void TearDown() override {
    namedDevice_.reset();
    if (window_ != nullptr)
      glfwDestroyWindow(window_);
    glfwTerminate();
  }

  bool Legacy() const {
    return std::string(GetParam().device) == "GL2" || std::string(GetParam().device) == "ES2";
  }

  // Draws a full-window quad with the program (positions in clip space,
  // texture coordinates 0..1) and returns the window's pixels, RGBA bytes,
  // bottom row first.
  std::vector<unsigned char> DrawQuad(GLuint program) {
    const float quad[] = {
        // x, y, z, w, u, v
        -1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 1,
        -1, 1,  0, 1, 0, 1, 1, -1, 0, 1, 1, 0, 1,  1, 0, 1, 1, 1,
    };
    GLuint vao = 0, buffer = 0;
    if (!Legacy() && api_.GenVertexArrays != nullptr) {
      api_.GenVertexArrays(1, &vao);
      api_.BindVertexArray(vao);
    }
    api_.GenBuffers(1, &buffer);
    api_.BindBuffer(GL_ARRAY_BUFFER, buffer);
    api_.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    api_.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    api_.EnableVertexAttribArray(0);
    api_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                             reinterpret_cast<const void *>(4 * sizeof(float)));
    api_.EnableVertexAttribArray(2);

    api_.Viewport(0, 0, kSize, kSize);
    api_.ClearColor(0, 0, 0, 0);
    api_.Clear(GL_COLOR_BUFFER_BIT);
    api_.UseProgram(program);
    api_.DrawArrays(GL_TRIANGLES, 0, 6);
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    api_.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    api_.DeleteBuffers(1, &buffer);
    if (vao != 0)
      api_.DeleteVertexArrays(1, &vao);
    return pixels;
  }

  void SetIdentityMvp(GLuint program) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    api_.UseProgram(program);
    api_.UniformMatrix4fv(api_.GetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
  }

  static constexpr int kSize = 16;
  Api api_;
  GLFWwindow *window_ = nullptr;
  Device device_{"", std::nullopt};
  std::optional<NamedDevice> namedDevice_;
};

TEST_P(QVBuiltInShadersOnDriver, EveryPipelineCompilesAndLinks) {
  for (const Pipeline &pipeline : PipelinesFor(device_)) {
    SCOPED_TRACE(device_.Label() + " " + pipeline.label);
    const auto sources = PipelineSources(pipeline, device_);
    std::string log;
    const GLuint program = api_.Build(sources, log);
    std::string all;
    for (const auto &text : sources)
      all += "\n---\n" + text;
    EXPECT_NE(program, 0u) << log << all;
    if (program != 0)
      api_.DeleteProgram(program);
  }
}

// The first pass's template: with uv = 2 × texcoord − 1, red =
// |sin(cos(time + 3 uv.y) × 2 uv.x + time)|, green = |cos(sin(time + 2 uv.x)
// × 3 uv.y + time)|, blue = spectrum.x × 100, alpha 1.
TEST_P(QVBuiltInShadersOnDriver, FirstPassTemplatePaintsItsPattern) {
  const Pipeline pipeline{"first pass",
                          {R::kVertex, R::kFragment, nullptr, nullptr, nullptr, nullptr}};
  std::string log;
  const GLuint program = api_.Build(PipelineSources(pipeline, device_), log);
  ASSERT_NE(program, 0u) << log;
  SetIdentityMvp(program);
  const float time = 1.25f;
  api_.Uniform1f(api_.GetUniformLocation(program, "time"), time);
  api_.Uniform3f(api_.GetUniformLocation(program, "spectrum"), 0.004f, 0.5f, 0.5f);
  const auto pixels = DrawQuad(program);

  for (int y = 0; y < kSize; y += 5) {
    for (int x = 0; x < kSize; x += 3) {
      const float u = 2 * (static_cast<float>(x) + 0.5f) / kSize - 1;
      const float v = 2 * (static_cast<float>(y) + 0.5f) / kSize - 1;
      const float red = std::fabs(std::sin(std::cos(time + 3 * v) * 2 * u + time));
      const float green = std::fabs(std::cos(std::sin(time + 2 * u) * 3 * v + time));
      const unsigned char *p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_NEAR(p[0] / 255.0f, red, 0.02f);
      EXPECT_NEAR(p[1] / 255.0f, green, 0.02f);
      EXPECT_NEAR(p[2] / 255.0f, 0.4f, 0.02f);
      EXPECT_EQ(p[3], 255);
    }
  }
  api_.DeleteProgram(program);
}

// Later passes' template: the previous pass's image, unchanged.
TEST_P(QVBuiltInShadersOnDriver, LaterPassTemplateShowsThePreviousPass) {
  const Pipeline pipeline{"later pass",
                          {R::kVertex, R::kFragmentPass, nullptr, nullptr, nullptr, nullptr}};
  std::string log;
  const GLuint program = api_.Build(PipelineSources(pipeline, device_), log);
  ASSERT_NE(program, 0u) << log;
  SetIdentityMvp(program);

  // Four texels, bottom row first: each quarter of the window shows one.
  const unsigned char texels[] = {200, 10, 20, 255, 30, 180, 40, 255,
                                  50, 60, 170, 255, 90, 100, 110, 128};
  GLuint texture = 0;
  api_.ActiveTexture(GL_TEXTURE0);
  api_.GenTextures(1, &texture);
  api_.BindTexture(GL_TEXTURE_2D, texture);
  api_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  api_.UseProgram(program);
  api_.Uniform1i(api_.GetUniformLocation(program, "prevPass"), 0);
  const auto pixels = DrawQuad(program);

  const struct {
    int x, y, texel;
  } samples[] = {{2, 2, 0}, {13, 2, 1}, {2, 13, 2}, {13, 13, 3}};
  for (const auto &s : samples) {
    const unsigned char *p = &pixels[static_cast<std::size_t>((s.y * kSize + s.x) * 4)];
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(p[c], texels[s.texel * 4 + c]) << "pixel " << s.x << "," << s.y << " channel " << c;
  }
  api_.DeleteTextures(1, &texture);
  api_.DeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, QVBuiltInShadersOnDriver,
    ::testing::Values(
        Backend{"GL2", GLFW_OPENGL_API, 2, 1, 0, Backend::kNone, 0},
        Backend{"GL3", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE, Backend::kFixed, 150},
        Backend{"GL3", GLFW_OPENGL_API, 4, 5, GLFW_OPENGL_CORE_PROFILE, Backend::kDriver, 0},
        Backend{"ES2", GLFW_OPENGL_ES_API, 2, 0, 0, Backend::kNone, 0},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 0, 0, Backend::kFixed, 300},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kFixed, 310},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kDriver, 0}),
    BackendName);

} // namespace
