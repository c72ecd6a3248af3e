/*
 * Tests the GL3 back-end with the shared device checks and with expectations of its own for core
 * contexts. Stored versions and extensions are compared with fresh GL queries, with the attributes
 * of a newly made window and with what the GLX renderer query tells without a context, so that all
 * these sources must agree. Exact versions are demanded of Mesa's llvmpipe alone. One test swaps
 * GLFW's global error callback and puts it back before it asserts.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "RenderDeviceChecks.h"

#include "v/native/v_GLXRendererQuery_LINUX.h"

#include <Poco/StringTokenizer.h>

namespace {

using GL3Device = RenderDeviceTest;

TEST_F(GL3Device, Initialises) {
  CheckDeviceInitialised(*device_);
  const v::VarMap &p = device_->GetProperties();
  const auto &info = device_->GetInfo();
  EXPECT_EQ(p.GetInt("shadingversion", -1),
            vgl::ParseShadingLanguageVersion(info.at("SHADING_LANGUAGE_VERSION")));

  // The indexed names in index order, one blank apart.
  GLint count = 0;
  gl::GetIntegerv(GL_NUM_EXTENSIONS, &count);
  const std::string &extensions = info.at("EXTENSIONS");
  // Must be fatal: front() and back() below are undefined on an empty string.
  ASSERT_FALSE(extensions.empty());
  EXPECT_NE(extensions.front(), ' ');
  EXPECT_NE(extensions.back(), ' ');
  Poco::StringTokenizer words(extensions, " ");
  // Empty tokens are kept, so a doubled blank between names would make this count too high.
  // Stopping here also keeps words[i] within range in the loop.
  ASSERT_EQ(words.count(), static_cast<std::size_t>(count));
  for (GLint i = 0; i < count; ++i)
    EXPECT_EQ(words[i], reinterpret_cast<const char *>(gl::GetStringi(GL_EXTENSIONS, i)));

  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_TRUE(c.SHADER_GEOMETRY);
  EXPECT_GT(c.MAX_TEXTURE_UNITS_GEOMETRY, 0);
  EXPECT_GT(c.TEXTURE_ARRAY_MAX_LAYERS, 0);
  // Compute units and the compute flag must appear together or not at all, whichever version the
  // driver gave.
  EXPECT_EQ(c.MAX_TEXTURE_UNITS_COMPUTE > 0, c.SHADER_COMPUTE);
  // Comes last so that it also covers the extension queries made by this test.
  EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Mesa's software rasteriser: the newest core context it offers.
TEST_F(GL3Device, SoftwareDriverVersionAndStages) {
  if (device_->GetInfo().at("RENDERER").find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "not Mesa llvmpipe";
  const v::VarMap &p = device_->GetProperties();
  EXPECT_EQ(p.GetInt("majorversion", 0), 4);
  EXPECT_EQ(p.GetInt("minorversion", 0), 5);
  // GLSL 4.50 counts as 450, matching the 4.5 context above.
  EXPECT_EQ(p.GetInt("shadingversion", 0), 450);
  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_TRUE(c.SHADER_COMPUTE);
  EXPECT_TRUE(c.SHADER_TESSELLATION);
  EXPECT_TRUE(c.TIMER_QUERY);
  EXPECT_TRUE(c.TEXTURE_SWIZZLE);
  EXPECT_GT(c.MAX_TEXTURE_UNITS_TESS_CONTROL, 0);
}

// Versions newer than the driver's are expected to fail and do not reach the
// window library's error callback.
TEST_F(GL3Device, NewerVersionsFailQuietly) {
  // Static so that the lambda can count without a capture; a capturing lambda would not convert to
  // GLFW's plain function pointer.
  static int errors = 0;
  GLFWerrorfun previous = glfwSetErrorCallback([](int, const char *) { ++errors; });
  auto context = CreateContext({});
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // the counting callback in place for later tests.
  glfwSetErrorCallback(previous);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(errors, 0);
  GLFWwindow *window = AsWindow(context->GetProperties());
  // Both sides fold the version the same way, 4.5 becoming 45, so the new context must match the
  // device's version exactly and not merely reach it.
  const int version = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR) * 10 +
                      glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR);
  EXPECT_EQ(version, device_->GetProperties().GetInt("majorversion", 0) * 10 +
                         device_->GetProperties().GetInt("minorversion", 0));
  EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
}

// The version the driver tells without a context is the one the device's
// context opened with, so starting the attempts there changes nothing but
// the failed windows above it. Mesa's software rasteriser tells all three
// profiles.
TEST_F(GL3Device, TheDriverTellsTheNewestVersionsWithoutAContext) {
  using Query = v::GLXRendererQuery;
  const v::VarMap &p = device_->GetProperties();
  const Query::Version core = Query::NewestContextVersion(Query::Profile::kCore);
  // A major version of 0 stands for no answer. Other drivers may give none and skip, but llvmpipe
  // goes on and fails the comparison below.
  if (device_->GetInfo().at("RENDERER").find("llvmpipe") == std::string::npos && core.major == 0)
    GTEST_SKIP() << "the driver does not tell its versions";
  EXPECT_EQ(core, (Query::Version{p.GetInt("majorversion", 0), p.GetInt("minorversion", 0)}));
  // Other drivers are done once their core version agrees; the compatibility and ES versions below
  // are known for llvmpipe alone.
  if (device_->GetInfo().at("RENDERER").find("llvmpipe") == std::string::npos)
    return;
  EXPECT_EQ(Query::NewestContextVersion(Query::Profile::kCompatibility), (Query::Version{4, 5}));
  EXPECT_EQ(Query::NewestContextVersion(Query::Profile::kES), (Query::Version{3, 2}));
}

TEST_F(GL3Device, LogsInitialisation) {
  CheckInitLog(*device_);
}

TEST_F(GL3Device, RenderContextLifecycle) {
  CheckRenderContextLifecycle(*device_, CreateContext({}));
}

TEST_F(GL3Device, ClearsAndPresents) {
  auto context = CreateContext({});
  // Stops the test before the null context could be dereferenced.
  ASSERT_NE(context, nullptr);
  CheckClearAndPresent(*device_, *context);
}

TEST_F(GL3Device, OptionsShapeWindow) {
  CheckOptionsShapeWindow(*device_);
}

TEST_F(GL3Device, WindowTitledWithTheApplicationName) {
  CheckWindowTitle(*device_);
}

TEST_F(GL3Device, RefusedContexts) {
  CheckRefusedContexts(*device_);
}

TEST_F(GL3Device, DestroyedBeforeItsContext) {
  // The device is moved into the check, which leaves the test nothing to use in device_
  // afterwards.
  CheckDeviceDestroyedFirst(std::move(device_));
}

TEST_F(GL3Device, LendsItsWindowToOneContextAtATime) {
  CheckDeviceWindowLent(*device_);
}

TEST_F(GL3Device, DestroyedWhileItsWindowIsLent) {
  CheckDeviceDestroyedWhileLent(std::move(device_));
}

// A plain TEST without the fixture, so there is no device_ or CreateContext to draw on here.
TEST(GL3NativeContext, WithoutWindow) {
  CheckNativeContextWithoutWindow();
}

} // namespace
