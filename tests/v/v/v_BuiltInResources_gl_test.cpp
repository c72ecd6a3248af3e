// Compiles and links every built-in shader with the real driver, as each GL
// back-end would get it: the stored or generated source for the device's
// profile and shading version, with the back-end's version prefix.

#include "v/v_BuiltInResources.h"

#include "qvtest_Env.h"
#include "qvtest_GLShaderApi.h"
#include "v_BuiltInResourcesTestSupport.h"
#include "v_BuiltInShadersOnDriverSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace builtintest;
using qvtest::GLShaderApi;

// Gives each instance a suffix that has to be unique within its suite: the two GL3 entries become
// GL3_150 and GL3_DriverVersion, while ES2, with neither kind of version, stays ES2.
std::string BackendName(const ::testing::TestParamInfo<Backend> &info) {
  std::string name = info.param.device;
  if (info.param.versionFrom == Backend::kDriver)
    name += "_DriverVersion";
  else if (info.param.versionFrom == Backend::kFixed)
    name += "_" + std::to_string(info.param.version);
  return name;
}

class BuiltInShadersOnDriver : public ::testing::TestWithParam<Backend> {
protected:
  // A fatal failure here skips the test body but not TearDown, which therefore has to cope with a
  // missing window. The GL functions are loaded last, because looking them up needs a context.
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    const Backend &b = GetParam();
    window_ = OpenContext(b, 8);
    ASSERT_NE(window_, nullptr) << "no context for " << b.device;
    ASSERT_TRUE(api_.Load());
  }
  void TearDown() override {
    if (window_ != nullptr)
      glfwDestroyWindow(window_);
    glfwTerminate();
  }

  GLShaderApi api_;
  GLFWwindow *window_ = nullptr;
};

TEST_P(BuiltInShadersOnDriver, EveryShaderCompilesAndLinksWithItsVertexShader) {
  const Backend &b = GetParam();
  // The order matters: the version may come from the driver, so this needs the loaded api_, and
  // the device has to exist before a source is requested, because the source depends on it.
  const std::optional<int> version = DeviceShadingVersion(b, api_);
  NamedDevice device(b.device, version);
  v::LoadBuiltInResources();

  const bool es = b.api == GLFW_OPENGL_ES_API;
  for (const auto &expected : Set()) {
    // Vertex shaders are not built alone; both in the set are covered as partners of fragment
    // shaders. The rectangle copy is left out on ES, which lacks that texture type.
    if (expected.type != v::ShaderResourceType::Fragment || (es && IsRectCopy(expected.id)))
      continue;
    SCOPED_TRACE(expected.id);
    const std::string vertex =
        BackEndText(b.device, R().GetShaderSource(VertexFor(expected.id), ""));
    const std::string fragment = BackEndText(b.device, R().GetShaderSource(expected.id, ""));
    std::string log;
    const GLuint program = api_.Build({vertex, fragment, "", "", "", ""}, log);
    // Not fatal, so one run reports each shader the driver rejects, along with the text it was
    // given.
    EXPECT_NE(program, 0u) << log << "--- vertex\n"
                           << vertex << "\n--- fragment\n"
                           << fragment;
    if (program != 0)
      api_.DeleteProgram(program);
  }
}

// GL3 and ES3 run with fixed versions and with the one the driver reports, as the version decides
// which stored or generated source is used. The kFixed entries carry their version in the last
// field.
INSTANTIATE_TEST_SUITE_P(
    Backends, BuiltInShadersOnDriver,
    ::testing::Values(
        Backend{"GL2", GLFW_OPENGL_API, 2, 1, 0, Backend::kDriver, 0},
        Backend{"GL3", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE, Backend::kFixed, 150},
        Backend{"GL3", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE, Backend::kDriver, 0},
        Backend{"ES2", GLFW_OPENGL_ES_API, 2, 0, 0, Backend::kNone, 0},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 0, 0, Backend::kFixed, 300},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kFixed, 310},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kDriver, 0}),
    BackendName);

// The glyph atlas and other one-channel images are plain red textures on
// OpenGL ES 3, which read back with alpha 1: the coverage shader and the
// alpha-image shader must take their value from red there, or text would be
// drawn as solid boxes.
class OneChannelTexturesOnES3 : public BuiltInShadersOnDriver {};

TEST_P(OneChannelTexturesOnES3, CoverageAndAlphaImageReadTheRedChannel) {
  const Backend &b = GetParam();
  const std::optional<int> version = DeviceShadingVersion(b, api_);
  NamedDevice device(b.device, version);
  v::LoadBuiltInResources();

  constexpr int kSize = 8;
  // Each row is 4 bytes, which fits OpenGL's default unpack alignment of 4. The value 64 is far
  // from 255, so reading alpha instead of red gives a clearly different pixel.
  const unsigned char coverage[16] = {64, 64, 64, 64, 64, 64, 64, 64,
                                      64, 64, 64, 64, 64, 64, 64, 64};
  GLuint texture = 0;
  api_.ActiveTexture(GL_TEXTURE0);
  api_.GenTextures(1, &texture);
  api_.BindTexture(GL_TEXTURE_2D, texture);
  api_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 4, 4, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
  // The default minification filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and would not sample as its contents.
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // x, y, colour as four unnormalised bytes, u, v: two triangles over the
  // window.
  const float quad[] = {-1, -1, 255, 128, 0, 255, 0, 0, 1,  -1, 255, 128, 0, 255, 1, 0,
                        -1, 1,  255, 128, 0, 255, 0, 1, -1, 1,  255, 128, 0, 255, 0, 1,
                        1,  -1, 255, 128, 0, 255, 1, 0, 1,  1,  255, 128, 0, 255, 1, 1};
  GLuint vao = 0, buffer = 0;
  api_.GenVertexArrays(1, &vao);
  api_.BindVertexArray(vao);
  api_.GenBuffers(1, &buffer);
  api_.BindBuffer(GL_ARRAY_BUFFER, buffer);
  api_.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  // Eight floats make 32 bytes per vertex: position at byte 0, colour at 8 and texture coordinates
  // at 24, for attributes 0, 1 and 2.
  const GLsizei stride = 8 * sizeof(float);
  api_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  api_.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void *>(2 * sizeof(float)));
  api_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void *>(6 * sizeof(float)));
  for (GLuint attribute = 0; attribute < 3; ++attribute)
    api_.EnableVertexAttribArray(attribute);

  // Coverage scales the vertex alpha, 255 * 64 / 255 = 64, and keeps the colour. The alpha image
  // puts red into all three colour channels, giving 64, 64, 64 with alpha 255; the vertex colour
  // must not tint it, or green would be about 32.
  const struct {
    const char *id;
    unsigned char rgba[4];
  } cases[] = {
      {"v.Internal.G2D.Shader.Fragment", {255, 128, 0, 64}},
      {"v.Internal.G2D.Shader.Fragment.Image.Alpha", {64, 64, 64, 255}},
  };
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    std::string log;
    const GLuint program =
        api_.Build({R().GetShaderSource("v.Internal.G2D.Shader.Vertex", ""),
                    R().GetShaderSource(c.id, ""), "", "", "", ""},
                   log);
    ASSERT_NE(program, 0u) << log;
    // Uniform calls act on the current program, so this has to come before them. Sampler value 0
    // then selects the texture bound to GL_TEXTURE0.
    api_.UseProgram(program);
    api_.UniformMatrix4fv(api_.GetUniformLocation(program, "vs_pcs.mvp"), 1, GL_FALSE, identity);
    api_.Uniform1i(api_.GetUniformLocation(program, "texture0"), 0);
    api_.Viewport(0, 0, kSize, kSize);
    // Transparent black matches neither expectation, so a draw that covers nothing fails.
    api_.ClearColor(0, 0, 0, 0);
    api_.Clear(GL_COLOR_BUFFER_BIT);
    api_.DrawArrays(GL_TRIANGLES, 0, 6);
    unsigned char pixel[4] = {};
    api_.ReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_NEAR(pixel[channel], c.rgba[channel], 1) << "channel " << channel;
    api_.DeleteProgram(program);
  }
  api_.DeleteBuffers(1, &buffer);
  api_.DeleteVertexArrays(1, &vao);
  api_.DeleteTextures(1, &texture);
}

// A separate fixture type lets this test have its own list, limited to ES3, without repeating the
// compile test.
INSTANTIATE_TEST_SUITE_P(
    Backends, OneChannelTexturesOnES3,
    ::testing::Values(Backend{"ES3", GLFW_OPENGL_ES_API, 3, 0, 0, Backend::kFixed, 300},
                      Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kFixed, 310},
                      Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kDriver, 0}),
    BackendName);

} // namespace
