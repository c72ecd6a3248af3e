/*
 * Tests the ES 3 function table on the live context that GLBackendTest opens for each test.
 * Besides the shared checks, it compares the loader's version with the parsed version string, and
 * the optional entry points with the minor version or extension that brings them.
 */
#include "v_renderer_es3/v_ES3.h"

#include "GLBackendChecks.h"

#include "v_renderer_gl/v_GLVersion.h"

namespace {

using ES3Functions = GLBackendTest;

TEST_F(ES3Functions, VersionMatchesContext) {
  CheckVersionAgreesWithWindowLibrary(mWindow->Get());
}

TEST_F(ES3Functions, ExtensionRecordsMatchContext) {
  CheckExtensionRecordsAgreeWithWindowLibrary();
}

// The version comes from the fixed form of the ES version string.
TEST_F(ES3Functions, LoaderVersionIsTheVersionString) {
  // GetString returns unsigned bytes, hence the cast for the parser.
  const vgl::GLVersion parsed =
      vgl::ParseESVersion(reinterpret_cast<const char *>(gl::GetString(GL_VERSION)));
  EXPECT_EQ(gl::sys::GetMajorVersion(), parsed.major);
  EXPECT_EQ(gl::sys::GetMinorVersion(), parsed.minor);
  EXPECT_EQ(gl::sys::GetMajorVersion(), 3);
}

// What 3.1 and 3.2 added is kept only on a context of that version; the
// extensions' own entry points only with their extension.
TEST_F(ES3Functions, OptionalEntryPointsFollowVersionOrExtension) {
  // The minor number is enough because the major one is 3, which the test above asserts. On a 3.1
  // context glDispatchCompute is expected and glPatchParameteri is not, while glPatchParameteriOES
  // still depends on its extension alone.
  const int minor = gl::sys::GetMinorVersion();
  auto has = [](gl::Ext e) { return gl::sys::HasExtension(e); };
  struct Case {
    const char *name;
    bool loaded;
    bool expected;
  } cases[] = {
      {"glDispatchCompute", bool(gl::DispatchCompute), minor >= 1},
      {"glBindImageTexture", bool(gl::BindImageTexture), minor >= 1},
      {"glMemoryBarrier", bool(gl::MemoryBarrier), minor >= 1},
      {"glPatchParameteri", bool(gl::PatchParameteri), minor >= 2},
      {"glFramebufferTexture", bool(gl::FramebufferTexture), minor >= 2},
      {"glPatchParameteriOES", bool(gl::PatchParameteriOES), has(gl::Ext::OES_tessellation_shader)},
      {"glFramebufferTextureEXT", bool(gl::FramebufferTextureEXT),
       has(gl::Ext::EXT_geometry_shader)},
      {"glTexStorage2DEXT", bool(gl::TexStorage2DEXT), has(gl::Ext::EXT_texture_storage)},
      {"glPolygonModeNV", bool(gl::PolygonModeNV), has(gl::Ext::NV_polygon_mode)},
      {"glDebugMessageCallbackKHR", bool(gl::DebugMessageCallbackKHR), has(gl::Ext::KHR_debug)},
  };
  // An entry point loaded when it is not expected fails too, so the loader may not keep whatever
  // address the driver hands out.
  for (const Case &c : cases)
    EXPECT_EQ(c.loaded, c.expected) << c.name;
  // Core 3.0 entry points are always there.
  EXPECT_TRUE(gl::GetStringi && gl::GenSamplers && gl::TexStorage2D && gl::DrawArraysInstanced);
}

TEST_F(ES3Functions, CountingMatchesCallsMade) {
  CheckCountingMatchesCallsMade();
}

TEST_F(ES3Functions, CountingIsPerThread) {
  CheckCountingIsPerThread(mWindow->Get());
}

TEST_F(ES3Functions, RenderStateValuesAcceptedByDriver) {
  CheckRenderStateValuesAcceptedByDriver();
}

} // namespace
