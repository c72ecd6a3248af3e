/*
 * Applies the shared device checks to the GL2 back-end and adds the limits expected of a
 * compatibility context. The first test parses the driver's strings again and compares them with
 * the stored properties, then checks that related capabilities agree with each other. The
 * remaining tests pass the fixture's device, and where needed a context from CreateContext, to the
 * shared checks.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "RenderDeviceChecks.h"

namespace {

using GL2Device = RenderDeviceTest;

// The version comes from the compatibility context's version string.
TEST_F(GL2Device, Initialises) {
  CheckDeviceInitialised(*device_);
  const v::VarMap &p = device_->GetProperties();
  const auto &info = device_->GetInfo();
  const vgl::GLVersion parsed = vgl::ParseGLVersion(info.at("VERSION"));
  EXPECT_EQ(p.GetInt("majorversion", -1), parsed.major);
  EXPECT_EQ(p.GetInt("minorversion", -1), parsed.minor);
  // Major and minor fold into one number, so 2.1 gives 21 and passes, 3.0 gives 30 and passes, and
  // 2.0 gives 20 and fails.
  EXPECT_GE(parsed.major * 10 + parsed.minor, 21);
  EXPECT_EQ(p.GetInt("shadingversion", -1),
            vgl::ParseShadingLanguageVersion(info.at("SHADING_LANGUAGE_VERSION")));
  // A compatibility context still returns its extensions as one string, so they are compared
  // whole; a core context would need the indexed query.
  EXPECT_EQ(info.at("EXTENSIONS"), GLText(GL_EXTENSIONS));

  const v::RenderCaps &c = device_->GetCaps();
  EXPECT_EQ(c.FRAMEBUFFER_OBJECT, gl::sys::HasExtension(gl::Ext::EXT_framebuffer_object));
  // Holds in both directions: a layer limit without the flag fails just as the flag without a
  // limit does.
  EXPECT_EQ(c.TEXTURE_ARRAY_MAX_LAYERS > 0, c.TEXTURE_ARRAY);
  EXPECT_GT(c.MAX_SAMPLES, 0);
  EXPECT_FALSE(c.SHADER_GEOMETRY || c.SHADER_TESSELLATION || c.SHADER_COMPUTE);
  EXPECT_EQ(c.MAX_TEXTURE_UNITS_COMPUTE, 0);
}

TEST_F(GL2Device, LogsInitialisation) {
  CheckInitLog(*device_);
}

TEST_F(GL2Device, RenderContextLifecycle) {
  CheckRenderContextLifecycle(*device_, CreateContext({}));
}

TEST_F(GL2Device, ClearsAndPresents) {
  auto context = CreateContext({});
  // Fatal, since the next line dereferences the context.
  ASSERT_NE(context, nullptr);
  CheckClearAndPresent(*device_, *context);
}

TEST_F(GL2Device, OptionsShapeWindow) {
  CheckOptionsShapeWindow(*device_);
}

TEST_F(GL2Device, WindowTitledWithTheApplicationName) {
  CheckWindowTitle(*device_);
}

TEST_F(GL2Device, RefusedContexts) {
  CheckRefusedContexts(*device_);
}

TEST_F(GL2Device, DestroyedBeforeItsContext) {
  CheckDeviceDestroyedFirst(std::move(device_));
}

TEST_F(GL2Device, LendsItsWindowToOneContextAtATime) {
  CheckDeviceWindowLent(*device_);
}

TEST_F(GL2Device, DestroyedWhileItsWindowIsLent) {
  CheckDeviceDestroyedWhileLent(std::move(device_));
}

TEST(GL2NativeContext, WithoutWindow) {
  CheckNativeContextWithoutWindow();
}

} // namespace
