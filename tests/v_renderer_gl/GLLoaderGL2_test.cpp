/*
 * Applies the shared loader and value checks to the OpenGL 2 back-end, selected by the header
 * included ahead of them.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "GLBackendUnitChecks.h"

namespace {

TEST(GL2Loader, FailsAsAWholeWithoutContext) {
  CheckLoadFailsWithoutContext();
}

TEST(GL2Loader, FailureIsFatalWithTheBackendsLine) {
  CheckFatalPath("GL entry point not found: gl[A-Za-z]+");
  // The escaped brackets match literally; bare ones would form a character class.
  CheckFatalPath("\\[v\\.test\\] gl::sys::LoadFunctions failed");
}

TEST(GL2Values, OutOfRangeValuesAreInvalid) {
  CheckOutOfRangeValuesAreInvalid();
}

TEST(GL2Values, FrameworkNumberingIsNotGLs) {
  CheckFrameworkNumberingIsNotGLs();
}

// PATCHES draws points: OpenGL 2 has no patches.
TEST(GL2Values, Patches) {
  EXPECT_EQ(vgl::ToGL(v::PrimitiveType::PATCHES), static_cast<GLenum>(GL_POINTS));
}

} // namespace
