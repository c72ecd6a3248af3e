/*
 * Tests the ES 2 loader's failure path and the enumeration tables, all without a GL context.
 */
#include "v_renderer_es2/v_ES2.h"

#include "GLBackendUnitChecks.h"

namespace {

TEST(ES2Loader, FailsAsAWholeWithoutContext) {
  CheckLoadFailsWithoutContext();
}

TEST(ES2Loader, FailureIsFatalWithTheBackendsLine) {
  // Each call runs the failing load in its own child process and looks for one of the expected
  // lines.
  CheckFatalPath("GL entry point not found: gl[A-Za-z]+");
  CheckFatalPath("\\[v\\.test\\] LoadFunctions failed");
}

TEST(ES2Values, OutOfRangeValuesAreInvalid) {
  CheckOutOfRangeValuesAreInvalid();
}

TEST(ES2Values, FrameworkNumberingIsNotGLs) {
  CheckFrameworkNumberingIsNotGLs();
}

// PATCHES draws points: OpenGL ES 2 has no patches.
TEST(ES2Values, Patches) {
  EXPECT_EQ(vgl::ToGL(v::PrimitiveType::PATCHES), static_cast<GLenum>(GL_POINTS));
}

} // namespace
