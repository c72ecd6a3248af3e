// The application's built-in shaders on the real driver: every pipeline the
// application builds compiles and links as each GL back-end gets it, the two
// fragment templates draw what a new pass shows, and the anti-aliasing
// softens edges.

#include "QVBuiltInResources.h"

#include "QVBuiltInResourcesTestSupport.h"
#include "../v/v/v_BuiltInShadersOnDriverSupport.h"
#include "qvtest_Env.h"
#include "qvtest_GLShaderApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace appshadertest;
using builtintest::Backend;
using builtintest::DeviceShadingVersion;
using builtintest::NamedDevice;
using builtintest::OpenContext;
using qvtest::GLShaderApi;

// Builds the readable suffix of each test's name from letters, digits and underscores, which gtest
// requires along with uniqueness. GL3 on a 3.2 context with fixed version 150 becomes
// "GL3_on_GL32_as_150". The version part keeps the two ES3 entries on ES 3.2 apart:
// "ES3_on_ES32_as_310" and "ES3_on_ES32".
std::string BackendName(const ::testing::TestParamInfo<Backend> &info) {
  std::string name = std::string(info.param.device) + "_on_" +
                     (info.param.api == GLFW_OPENGL_ES_API ? "ES" : "GL") +
                     std::to_string(info.param.major) + std::to_string(info.param.minor);
  if (info.param.versionFrom == Backend::kFixed)
    name += "_as_" + std::to_string(info.param.version);
  return name;
}

// Gives each test its own window, GL function table and device for one Backend. The tests build a
// program, set its uniforms and textures, then call DrawQuad, which leaves those settings alone
// and returns the pixels to check.
class QVBuiltInShadersOnDriver : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    const Backend &b = GetParam();
    window_ = OpenContext(b, kSize);
    ASSERT_NE(window_, nullptr) << "no context for " << b.device;
    ASSERT_TRUE(api_.Load());

    // Takes the loaded function table, so it has to follow Load(). The resulting version decides
    // which pipelines PipelinesFor offers.
    const std::optional<int> version = DeviceShadingVersion(b, api_);
    device_ = Device{b.device, version};
    namedDevice_.emplace(b.device, version);
    QVBuiltInResources::Load();
  }
  // gtest calls this even when SetUp stopped at a failed assertion, so the window may still be
  // null and the named device unset; both cases pass through harmlessly. The window goes before
  // glfwTerminate, which ends the library.
  void TearDown() override {
    namedDevice_.reset();
    if (window_ != nullptr)
      glfwDestroyWindow(window_);
    glfwTerminate();
  }

  // Marks the back-ends whose API versions have no vertex array objects in core, so DrawQuad does
  // without one there, even if the driver offers the function.
  bool Legacy() const {
    return std::string(GetParam().device) == "GL2" || std::string(GetParam().device) == "ES2";
  }

  // Draws a full-window quad with the program (positions in clip space,
  // texture coordinates 0..1) and returns the window's pixels, RGBA bytes,
  // bottom row first.
  std::vector<unsigned char> DrawQuad(GLuint program) {
    // Two triangles of six floats per vertex: the stride is 24 bytes and the texture coordinates
    // start at byte 16.
    const float quad[] = {
        // x, y, z, w, u, v
        -1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 1,
        -1, 1,  0, 1, 0, 1, 1, -1, 0, 1, 1, 0, 1,  1, 0, 1, 1, 1,
    };
    GLuint vao = 0, buffer = 0;
    // A core profile context refuses to draw without a bound vertex array object, so it must be
    // bound before the attributes are set up.
    if (!Legacy() && api_.GenVertexArrays != nullptr) {
      api_.GenVertexArrays(1, &vao);
      api_.BindVertexArray(vao);
    }
    api_.GenBuffers(1, &buffer);
    api_.BindBuffer(GL_ARRAY_BUFFER, buffer);
    api_.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // Where the linker put them: the generated shaders fix their own
    // locations, the hand-written ones take those bound before linking.
    const GLint position = api_.GetAttribLocation(program, "a_position");
    const GLint texcoord = api_.GetAttribLocation(program, "a_texcoord");
    // These are EXPECT checks because ASSERT cannot be used in a function that returns a value.
    // The guards below then keep a location of -1 from being cast to a huge attribute index.
    EXPECT_GE(position, 0);
    EXPECT_GE(texcoord, 0);
    if (position >= 0) {
      api_.VertexAttribPointer(static_cast<GLuint>(position), 4, GL_FLOAT, GL_FALSE,
                               6 * sizeof(float), nullptr);
      api_.EnableVertexAttribArray(static_cast<GLuint>(position));
    }
    if (texcoord >= 0) {
      api_.VertexAttribPointer(static_cast<GLuint>(texcoord), 2, GL_FLOAT, GL_FALSE,
                               6 * sizeof(float), reinterpret_cast<const void *>(4 * sizeof(float)));
      api_.EnableVertexAttribArray(static_cast<GLuint>(texcoord));
    }

    api_.Viewport(0, 0, kSize, kSize);
    // Transparent black makes a pixel the quad missed stand out, since the tests expect a non-zero
    // alpha everywhere they look.
    api_.ClearColor(0, 0, 0, 0);
    api_.Clear(GL_COLOR_BUFFER_BIT);
    api_.UseProgram(program);
    api_.DrawArrays(GL_TRIANGLES, 0, 6);
    // 16 × 16 × 4 = 1024 bytes. A row is 64 bytes, a multiple of GL's default pack alignment of 4,
    // so rows follow each other without padding.
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    api_.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    api_.DeleteBuffers(1, &buffer);
    if (vao != 0)
      api_.DeleteVertexArrays(1, &vao);
    return pixels;
  }

  // Leaves the quad's clip-space positions unchanged and the program in use, so callers can set
  // more uniforms straight after it. It fits only programs whose matrix is a plain "mvp"; GL
  // silently ignores an unknown name, and the matrix would stay zero.
  void SetIdentityMvp(GLuint program) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    api_.UseProgram(program);
    api_.UniformMatrix4fv(api_.GetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
  }

  // Side of the square window, viewport and read-back in pixels. The sample positions in the tests
  // are chosen for 16.
  static constexpr int kSize = 16;
  GLShaderApi api_;
  GLFWwindow *window_ = nullptr;
  Device device_{"", std::nullopt};
  // Optional because it needs the version found in SetUp, and so that TearDown can end it before
  // the window.
  std::optional<NamedDevice> namedDevice_;
};

TEST_P(QVBuiltInShadersOnDriver, EveryPipelineCompilesAndLinks) {
  // The list depends on the device: GL3 at version 150 gets six pipelines, ES3 at 310 gets nine,
  // with geometry, tessellation and compute.
  for (const Pipeline &pipeline : PipelinesFor(device_)) {
    SCOPED_TRACE(device_.Label() + " " + pipeline.label);
    const auto sources = PipelineSources(pipeline, device_);
    std::string log;
    const GLuint program = api_.Build(sources, log);
    std::string all;
    for (const auto &text : sources)
      all += "\n---\n" + text;
    // Not an ASSERT, so one broken pipeline does not hide the others. The message carries the log
    // and all stage texts in slot order, with absent stages as empty sections.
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
  // Only x reaches the picture: 0.004 × 100 gives the blue of 0.4 expected below.
  api_.Uniform3f(api_.GetUniformLocation(program, "spectrum"), 0.004f, 0.5f, 0.5f);
  const auto pixels = DrawQuad(program);

  for (int y = 0; y < kSize; y += 5) {
    for (int x = 0; x < kSize; x += 3) {
      // The shader runs at pixel centres, hence the half: x = 0 gives 2 × 0.5 / 16 − 1 = −0.9375
      // and x = 15 gives 0.9375. Row 0 is the bottom one, so v grows upwards like the texture
      // coordinate.
      const float u = 2 * (static_cast<float>(x) + 0.5f) / kSize - 1;
      const float v = 2 * (static_cast<float>(y) + 0.5f) / kSize - 1;
      const float red = std::fabs(std::sin(std::cos(time + 3 * v) * 2 * u + time));
      const float green = std::fabs(std::cos(std::sin(time + 2 * u) * 3 * v + time));
      const unsigned char *p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      // The tolerance of 0.02 is about five steps of 255, room for 8-bit rounding and the driver's
      // shader precision.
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
  // Nearest filtering returns texels unmixed, which the exact comparison needs. The default
  // minifying filter would also expect mipmaps, and only level 0 exists.
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  api_.UseProgram(program);
  // The value is the texture unit, matching GL_TEXTURE0 above, not the texture's name.
  api_.Uniform1i(api_.GetUniformLocation(program, "prevPass"), 0);
  const auto pixels = DrawQuad(program);

  // Each sample lies well inside its quarter: pixel 2 has coordinate 2.5 / 16 ≈ 0.16, in the first
  // texel, and pixel 13 has 13.5 / 16 ≈ 0.84, in the second. Texel 3 has alpha 128, so the test
  // also shows that alpha passes through.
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

// The output anti-aliasing: flat areas keep their colour, a slanted edge is
// softened, and the result is opaque whatever the image's alpha.
TEST_P(QVBuiltInShadersOnDriver, FxaaSoftensSlantedEdgesOnly) {
  const Pipeline pipeline{"fxaa",
                          {R::kVertexCopy, R::kFragmentFXAA, nullptr, nullptr, nullptr, nullptr}};
  std::string log;
  const GLuint program = api_.Build(PipelineSources(pipeline, device_), log);
  ASSERT_NE(program, 0u) << log;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  api_.UseProgram(program);
  // The copy vertex shader keeps its matrix under "vs_pcs.mvp", so SetIdentityMvp does not serve
  // here.
  api_.UniformMatrix4fv(api_.GetUniformLocation(program, "vs_pcs.mvp"), 1, GL_FALSE, identity);
  api_.Uniform1i(api_.GetUniformLocation(program, "texture0"), 0);
  const GLint resolution = api_.GetUniformLocation(program, "fs_pcs.resolution");
  // Checked because setting a uniform at location -1 does nothing and raises no error.
  ASSERT_GE(resolution, 0);
  api_.Uniform2f(resolution, kSize, kSize);

  // White above the diagonal x > y, black below, all transparent.
  std::vector<unsigned char> image(kSize * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Image and read-back both start with the bottom row and match pixel for pixel, so the same
      // x and y serve in the checks below. The diagonal itself is black.
      if (x > y) {
        for (int c = 0; c < 3; ++c)
          image[static_cast<std::size_t>((y * kSize + x) * 4 + c)] = 255;
      }
    }
  }
  GLuint texture = 0;
  api_.ActiveTexture(GL_TEXTURE0);
  api_.GenTextures(1, &texture);
  api_.BindTexture(GL_TEXTURE_2D, texture);
  api_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.data());
  // Linear filtering lets a lookup between two texels return a blend of them, which FXAA relies on
  // to soften an edge.
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeating would bring colours from the opposite border into lookups just outside the image.
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const auto pixels = DrawQuad(program);

  int softened = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const unsigned char *p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      // Three or more pixels from the diagonal counts as flat and must stay exact: (10, 4) is 255
      // and (4, 10) is 0. Nearer pixels may keep their colour or be mixed; only clear greys are
      // counted.
      if (std::abs(x - y) >= 3) {
        EXPECT_EQ(p[0], x > y ? 255 : 0);
      } else if (p[0] > 10 && p[0] < 245) {
        ++softened;
      }
    }
  }
  // Most pixels along the edge take a mix of both sides.
  EXPECT_GE(softened, kSize);
  api_.DeleteTextures(1, &texture);
  api_.DeleteProgram(program);
}

// The last two values choose where the shading version comes from and give it when fixed. The ES
// 3.2 context runs twice, as version 310 and with the driver's own, to cover both sets of sources.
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
