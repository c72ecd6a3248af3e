/*
 * Runs the shared render device checks against the ES2 back-end and adds what is particular to it.
 * Each fixture test starts from the device in device_ and either passes it to a Check function or
 * compares its properties, info strings and capabilities with what GL and GLFW report directly.
 * Tests that need a context make it with CreateContext, and the two destruction tests give the
 * device away.
 */
#include "v_renderer_es2/v_ES2.h"

#include "RenderDeviceChecks.h"

#include <algorithm>

namespace {

using ES2Device = RenderDeviceTest;

// The version comes from the ES version string; there is no shading version.
TEST_F(ES2Device, Initialises) {
  CheckDeviceInitialised(*device_);
  const v::VarMap &p = device_->GetProperties();
  const auto &info = device_->GetInfo();
  const vgl::GLVersion parsed = vgl::ParseESVersion(info.at("VERSION"));
  EXPECT_EQ(p.GetInt("majorversion", -1), parsed.major);
  EXPECT_EQ(p.GetInt("minorversion", -1), parsed.minor);
  EXPECT_GE(parsed.major, 2);
  EXPECT_FALSE(p.Contains("shadingversion"));
  EXPECT_EQ(info.at("EXTENSIONS"), GLText(GL_EXTENSIONS));

  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_EQ(c.MAX_TEXTURE_UNITS, c.MAX_TEXTURE_UNITS_FRAGMENT);
  EXPECT_EQ(c.MAX_DRAW_BUFFERS, 1);
  EXPECT_EQ(c.MAX_SAMPLES, 0);
  // glfwExtensionSupported asks the current context, so the device's context has to be current at
  // this point.
  EXPECT_EQ(c.TEXTURE_DEPTH, glfwExtensionSupported("GL_OES_depth_texture") == GLFW_TRUE);
  EXPECT_FALSE(c.TEXTURE_ARRAY || c.SHADER_GEOMETRY || c.SHADER_COMPUTE || c.TIMER_QUERY);
}

// Every extension word on a line of its own between separators.
TEST_F(ES2Device, LogsInitialisation) {
  CheckInitLog(*device_);
  const std::string &extensions = device_->GetInfo().at("EXTENSIONS");
  // With a single extension find returns npos, and substr then yields the whole string.
  const std::string first = extensions.substr(0, extensions.find(' '));
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  EXPECT_TRUE(log.Contains("[v.es2.PdrRenderDevice] OpenGL ES Extensions:"));
  const auto lines = log.Lines();
  const std::string line = "[v.es2.PdrRenderDevice] " + first;
  // Matching the end of the line, tag included, tolerates anything logged before the tag but needs
  // the word to be the entire message.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&line](const std::string &l) { return l.ends_with(line); }),
            lines.end())
      << first;
}

TEST_F(ES2Device, RenderContextLifecycle) {
  CheckRenderContextLifecycle(*device_, CreateContext({}));
}

TEST_F(ES2Device, ClearsAndPresents) {
  auto context = CreateContext({});
  ASSERT_NE(context, nullptr);
  CheckClearAndPresent(*device_, *context);
}

TEST_F(ES2Device, OptionsShapeWindow) {
  CheckOptionsShapeWindow(*device_);
}

TEST_F(ES2Device, WindowTitledWithTheApplicationName) {
  CheckWindowTitle(*device_);
}

TEST_F(ES2Device, RefusedContexts) {
  CheckRefusedContexts(*device_);
}

TEST_F(ES2Device, DestroyedBeforeItsContext) {
  CheckDeviceDestroyedFirst(std::move(device_));
}

TEST_F(ES2Device, LendsItsWindowToOneContextAtATime) {
  CheckDeviceWindowLent(*device_);
}

TEST_F(ES2Device, DestroyedWhileItsWindowIsLent) {
  // Ownership passes to the check here, so nothing after this may use device_.
  CheckDeviceDestroyedWhileLent(std::move(device_));
}

TEST(ES2NativeContext, WithoutWindow) {
  CheckNativeContextWithoutWindow();
}

} // namespace
