/*
 * Tests the GL 3 function table on the live context that GLBackendTest opens for each test.
 * Besides the shared checks, it compares the loader's major version with the driver's integer
 * query, and the optional entry points with the version or extension that brings them.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "GLBackendChecks.h"

namespace {

using GL3Functions = GLBackendTest;

TEST_F(GL3Functions, VersionMatchesContext) {
  CheckVersionAgreesWithWindowLibrary(mWindow->Get());
}

TEST_F(GL3Functions, ExtensionRecordsMatchContext) {
  CheckExtensionRecordsAgreeWithWindowLibrary();
}

TEST_F(GL3Functions, OptionalEntryPointsFollowVersionOrExtension) {
  // Packs the version for the comparisons below: on 4.1 it is 41, so glPatchParameteri is expected
  // outright, but glTexStorage2D only with ARB_texture_storage.
  const int version = gl::sys::GetMajorVersion() * 10 + gl::sys::GetMinorVersion();
  auto has = [](gl::Ext e) { return gl::sys::HasExtension(e); };
  struct Case {
    const char *name;
    bool loaded;
    bool expected;
  } cases[] = {
      {"glQueryCounter", bool(gl::QueryCounter), version >= 33 || has(gl::Ext::ARB_timer_query)},
      {"glPatchParameteri", bool(gl::PatchParameteri),
       version >= 40 || has(gl::Ext::ARB_tessellation_shader)},
      {"glTexStorage2D", bool(gl::TexStorage2D),
       version >= 42 || has(gl::Ext::ARB_texture_storage)},
      {"glBindImageTexture", bool(gl::BindImageTexture),
       version >= 42 || has(gl::Ext::ARB_shader_image_load_store)},
      {"glDispatchCompute", bool(gl::DispatchCompute),
       version >= 43 || has(gl::Ext::ARB_compute_shader)},
      {"glInvalidateBufferData", bool(gl::InvalidateBufferData),
       version >= 43 || has(gl::Ext::ARB_invalidate_subdata)},
      {"glBufferStorage", bool(gl::BufferStorage),
       version >= 44 || has(gl::Ext::ARB_buffer_storage)},
      {"glPushGroupMarkerEXT", bool(gl::PushGroupMarkerEXT), has(gl::Ext::EXT_debug_marker)},
  };
  // Both directions count: an entry point loaded without its version or extension fails as well.
  for (const Case &c : cases)
    EXPECT_EQ(c.loaded, c.expected) << c.name;
}

TEST_F(GL3Functions, LoaderVersionIsTheIntegerQuery) {
  // 0 is no real major version, so a query that writes nothing cannot match a loaded table.
  GLint major = 0;
  gl::GetIntegerv(GL_MAJOR_VERSION, &major);
  EXPECT_EQ(gl::sys::GetMajorVersion(), major);
}

TEST_F(GL3Functions, CountingMatchesCallsMade) {
  CheckCountingMatchesCallsMade();
}

TEST_F(GL3Functions, CountingIsPerThread) {
  CheckCountingIsPerThread(mWindow->Get());
}

TEST_F(GL3Functions, RenderStateValuesAcceptedByDriver) {
  CheckRenderStateValuesAcceptedByDriver();
}

} // namespace
