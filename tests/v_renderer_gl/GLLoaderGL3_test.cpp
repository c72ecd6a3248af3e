/*
 * Holds the OpenGL 3 back-end to the shared loader and value checks, which pick up the back-end
 * included before them.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "GLBackendUnitChecks.h"

namespace {

TEST(GL3Loader, FailsAsAWholeWithoutContext) {
  CheckLoadFailsWithoutContext();
}

TEST(GL3Loader, FailureIsFatalWithTheBackendsLine) {
  CheckFatalPath("GL entry point not found: gl[A-Za-z]+");
  // The expected line carries gl::sys::, which the OpenGL ES 3 back-end's does not.
  CheckFatalPath("\\[v\\.test\\] gl::sys::LoadFunctions failed");
}

TEST(GL3Values, OutOfRangeValuesAreInvalid) {
  CheckOutOfRangeValuesAreInvalid();
}

TEST(GL3Values, FrameworkNumberingIsNotGLs) {
  CheckFrameworkNumberingIsNotGLs();
}

// PATCHES draws real patches.
TEST(GL3Values, Patches) {
  EXPECT_EQ(vgl::ToGL(v::PrimitiveType::PATCHES), static_cast<GLenum>(GL_PATCHES));
}

} // namespace
