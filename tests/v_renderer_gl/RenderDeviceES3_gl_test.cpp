/*
 * Holds the ES3 back-end to the shared device checks and to its own expectations about versions,
 * extensions, capabilities and log order. Values the device stored when it was set up are compared
 * with fresh GL queries and with a second parse of the info strings, so the two must agree. Exact
 * versions and optional stages are pinned just for Mesa's llvmpipe, while other drivers meet
 * looser bounds. Contexts come from CreateContext and are looked at through their GLFW window.
 */
#include "v_renderer_es3/v_ES3.h"

#include "RenderDeviceChecks.h"

#include <Poco/StringTokenizer.h>

#include <algorithm>

namespace {

using ES3Device = RenderDeviceTest;

// Version and shading version from the ES strings' fixed forms; the
// extensions by index, one blank apart.
TEST_F(ES3Device, Initialises) {
  CheckDeviceInitialised(*device_);
  const v::VarMap &p = device_->GetProperties();
  const auto &info = device_->GetInfo();
  const vgl::GLVersion parsed = vgl::ParseESVersion(info.at("VERSION"));
  EXPECT_EQ(p.GetInt("majorversion", -1), parsed.major);
  EXPECT_EQ(p.GetInt("minorversion", -1), parsed.minor);
  EXPECT_EQ(parsed.major, 3);
  EXPECT_EQ(p.GetInt("shadingversion", -1),
            vgl::ParseESShadingLanguageVersion(info.at("SHADING_LANGUAGE_VERSION")));
  // GLSL ES 3.00 counts as 300, the lowest shading version an ES 3 context can have.
  EXPECT_GE(p.GetInt("shadingversion", -1), 300);

  GLint count = 0;
  gl::GetIntegerv(GL_NUM_EXTENSIONS, &count);
  // Without options the tokenizer keeps empty tokens, so a doubled, leading or trailing blank
  // raises the count: "a  b" gives three words, not two.
  Poco::StringTokenizer words(info.at("EXTENSIONS"), " ");
  // Fatal on a mismatch, because the loop below indexes words by the driver's count and would run
  // past its end.
  ASSERT_EQ(words.count(), static_cast<std::size_t>(count));
  for (GLint i = 0; i < count; ++i)
    EXPECT_EQ(words[i], reinterpret_cast<const char *>(gl::GetStringi(GL_EXTENSIONS, i)));

  // Contexts size their unit tables from the fragment stage's units.
  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_EQ(c.MAX_TEXTURE_UNITS, c.MAX_TEXTURE_UNITS_FRAGMENT);
  EXPECT_GT(c.TEXTURE_ARRAY_MAX_LAYERS, 0);
  EXPECT_TRUE(c.TEXTURE_SAMPLER && c.TEXTURE_SWIZZLE && c.TEXTURE_DEPTH && c.INSTANCING_DRAW);
  EXPECT_FALSE(c.TIMER_QUERY);
  EXPECT_FALSE(c.BUFFER_STORAGE);
  // The stage limits the driver refused leave no error behind.
  EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Mesa's software rasteriser offers ES 3.2: every stage, no timer queries.
TEST_F(ES3Device, SoftwareDriverVersionAndStages) {
  // The exact numbers below describe this one driver, so the test skips on others instead of
  // failing.
  if (device_->GetInfo().at("RENDERER").find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "not Mesa llvmpipe";
  const v::VarMap &p = device_->GetProperties();
  EXPECT_EQ(p.GetInt("majorversion", 0), 3);
  EXPECT_EQ(p.GetInt("minorversion", 0), 2);
  EXPECT_EQ(p.GetInt("shadingversion", 0), 320);
  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_TRUE(c.SHADER_COMPUTE);
  EXPECT_TRUE(c.SHADER_GEOMETRY);
  EXPECT_TRUE(c.SHADER_TESSELLATION);
  EXPECT_TRUE(c.TEXTURE_STORAGE);
  EXPECT_TRUE(c.TEXTURE_SHADER_STORE && c.BUFFER_SHADER_STORE);
  EXPECT_FALSE(c.TIMER_QUERY);
  EXPECT_FALSE(c.SHADER_SPIRV);
  EXPECT_GT(c.MAX_TEXTURE_UNITS_TESS_CONTROL, 0);
  EXPECT_GT(c.MAX_TEXTURE_UNITS_GEOMETRY, 0);
  EXPECT_GT(c.MAX_TEXTURE_UNITS_COMPUTE, 0);
}

// The driver lines, then every extension word on a line of its own between
// separators, then the capabilities.
TEST_F(ES3Device, LogsInitialisation) {
  CheckInitLog(*device_);
  const std::string &extensions = device_->GetInfo().at("EXTENSIONS");
  // With one extension rfind returns npos, and adding 1 wraps it to 0, so the whole string is
  // taken.
  const std::string last = extensions.substr(extensions.rfind(' ') + 1);
  // A single snapshot of the log: the iterators found below can be compared just because they all
  // point into this vector.
  const auto lines = qvtest::LogCapture::Get().Lines();
  // Gives the first line that ends with the tag and text, or lines.end() when there is none.
  auto find = [&lines](const std::string &text) {
    return std::find_if(lines.begin(), lines.end(), [&text](const std::string &l) {
      return l.ends_with("[v.es3.PdrRenderDevice] " + text);
    });
  };
  const auto heading = find("OpenGL ES Extensions:");
  const auto word = find(last);
  // The name is padded to 31 columns and %b prints 0 or 1, so the line sought is TIMER_QUERY, 20
  // blanks and ": 0". The name is wrapped because %s expects a std::string.
  const auto capabilities = find(Poco::format("%-31s: %b", std::string("TIMER_QUERY"), false));
  EXPECT_NE(heading, lines.end());
  EXPECT_NE(word, lines.end()) << last;
  EXPECT_NE(capabilities, lines.end());
  // Vector iterators order by position, so these two comparisons prove the sequence heading, last
  // extension, capabilities.
  EXPECT_LT(heading, word);
  EXPECT_LT(word, capabilities);
}

TEST_F(ES3Device, RenderContextLifecycle) {
  CheckRenderContextLifecycle(*device_, CreateContext({}));
}

TEST_F(ES3Device, ClearsAndPresents) {
  auto context = CreateContext({});
  ASSERT_NE(context, nullptr);
  CheckClearAndPresent(*device_, *context);
}

// An OpenGL ES context of 3.0 or newer, without a profile.
TEST_F(ES3Device, ContextsAreOpenGLES3) {
  auto context = CreateContext({});
  ASSERT_NE(context, nullptr);
  // Checks the device's own window as well as the new context's; context stays in scope so that
  // its window lives through the loop.
  for (GLFWwindow *window : {DeviceWindow(), AsWindow(context->GetProperties())}) {
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_CLIENT_API), GLFW_OPENGL_ES_API);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR), 3);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_ANY_PROFILE);
  }
}

TEST_F(ES3Device, OptionsShapeWindow) {
  CheckOptionsShapeWindow(*device_);
}

TEST_F(ES3Device, RefusedContexts) {
  CheckRefusedContexts(*device_);
}

TEST_F(ES3Device, DestroyedBeforeItsContext) {
  CheckDeviceDestroyedFirst(std::move(device_));
}

TEST_F(ES3Device, LendsItsWindowToOneContextAtATime) {
  CheckDeviceWindowLent(*device_);
}

TEST_F(ES3Device, DestroyedWhileItsWindowIsLent) {
  // The check takes over the device, so the test must not touch device_ after this call.
  CheckDeviceDestroyedWhileLent(std::move(device_));
}

TEST(ES3NativeContext, WithoutWindow) {
  CheckNativeContextWithoutWindow();
}

} // namespace
