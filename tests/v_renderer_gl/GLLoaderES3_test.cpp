/*
 * Runs the shared loader and value checks on the OpenGL ES 3 back-end, whose header comes first so
 * that vgl names it.
 */
#include "v_renderer_es3/v_ES3.h"

#include "GLBackendUnitChecks.h"

namespace {

TEST(ES3Loader, FailsAsAWholeWithoutContext) {
  CheckLoadFailsWithoutContext();
}

TEST(ES3Loader, FailureIsFatalWithTheBackendsLine) {
  // The pattern accepts whichever entry point is reported missing.
  CheckFatalPath("GL entry point not found: gl[A-Za-z]+");
  CheckFatalPath("\\[v\\.test\\] LoadFunctions failed");
}

TEST(ES3Values, OutOfRangeValuesAreInvalid) {
  CheckOutOfRangeValuesAreInvalid();
}

TEST(ES3Values, FrameworkNumberingIsNotGLs) {
  CheckFrameworkNumberingIsNotGLs();
}

TEST(ES3Values, Patches) {
  EXPECT_EQ(vgl::ToGL(v::PrimitiveType::PATCHES), static_cast<GLenum>(GL_PATCHES));
}

} // namespace
