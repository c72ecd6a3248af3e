/*
 * Tests the GL 2 function table on the live context that GLBackendTest opens for each test, with
 * the shared checks and a list of optional entry points.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "GLBackendChecks.h"

namespace {

using GL2Functions = GLBackendTest;

TEST_F(GL2Functions, VersionMatchesContext) {
  CheckVersionAgreesWithWindowLibrary(mWindow->Get());
}

TEST_F(GL2Functions, ExtensionRecordsMatchContext) {
  CheckExtensionRecordsAgreeWithWindowLibrary();
}

// Entry points with an EXT or ARB suffix follow their extension alone, whatever the version. Those
// without one, glGenSamplers and glDebugMessageCallback, come either with the core version or with
// an extension that uses the same name.
TEST_F(GL2Functions, OptionalEntryPointsFollowTheirExtensions) {
  // Packs the version into one number: a 2.1 context gives 21, so glGenSamplers then needs
  // ARB_sampler_objects, while 3.3 gives 33 and does not.
  const int version = gl::sys::GetMajorVersion() * 10 + gl::sys::GetMinorVersion();
  struct Case {
    const char *name;
    bool loaded;
    bool expected;
  } cases[] = {
      {"glBindFramebufferEXT", bool(gl::BindFramebufferEXT),
       gl::sys::HasExtension(gl::Ext::EXT_framebuffer_object)},
      {"glGenerateMipmapEXT", bool(gl::GenerateMipmapEXT),
       gl::sys::HasExtension(gl::Ext::EXT_framebuffer_object)},
      {"glDrawArraysInstancedARB", bool(gl::DrawArraysInstancedARB),
       gl::sys::HasExtension(gl::Ext::ARB_draw_instanced)},
      {"glGetQueryObjectui64vEXT", bool(gl::GetQueryObjectui64vEXT),
       gl::sys::HasExtension(gl::Ext::EXT_timer_query)},
      {"glGenSamplers", bool(gl::GenSamplers),
       version >= 33 || gl::sys::HasExtension(gl::Ext::ARB_sampler_objects)},
      {"glDebugMessageCallback", bool(gl::DebugMessageCallback),
       version >= 43 || gl::sys::HasExtension(gl::Ext::KHR_debug)},
      {"glInsertEventMarkerEXT", bool(gl::InsertEventMarkerEXT),
       gl::sys::HasExtension(gl::Ext::EXT_debug_marker)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.loaded, c.expected) << c.name;
}

TEST_F(GL2Functions, CountingMatchesCallsMade) {
  CheckCountingMatchesCallsMade();
}

TEST_F(GL2Functions, CountingIsPerThread) {
  CheckCountingIsPerThread(mWindow->Get());
}

TEST_F(GL2Functions, RenderStateValuesAcceptedByDriver) {
  CheckRenderStateValuesAcceptedByDriver();
}

} // namespace
