/*
 * Tests the ES 2 function table on the live context that GLBackendTest opens for each test. The
 * shared checks cover version, extensions, call counting and render-state values; the optional
 * entry points are compared here with the extensions that bring them.
 */
#include "v_renderer_es2/v_ES2.h"

#include "GLBackendChecks.h"

namespace {

using ES2Functions = GLBackendTest;

TEST_F(ES2Functions, VersionMatchesContext) {
  CheckVersionAgreesWithWindowLibrary(mWindow->Get());
}

TEST_F(ES2Functions, ExtensionRecordsMatchContext) {
  CheckExtensionRecordsAgreeWithWindowLibrary();
}

// Suffixed entry points exist only with their extension: the context's
// version never makes them core.
TEST_F(ES2Functions, OptionalEntryPointsFollowTheirExtensions) {
  // Asks the loader's own records, which ExtensionRecordsMatchContext compares with GLFW.
  auto has = [](gl::Ext e) { return gl::sys::HasExtension(e); };
  struct Case {
    const char *name;
    bool loaded;
    bool expected;
  } cases[] = {
      {"glDrawArraysInstancedEXT", bool(gl::DrawArraysInstancedEXT),
       has(gl::Ext::EXT_draw_instanced)},
      {"glRenderbufferStorageMultisampleAPPLE", bool(gl::RenderbufferStorageMultisampleAPPLE),
       has(gl::Ext::APPLE_framebuffer_multisample)},
      {"glDiscardFramebufferEXT", bool(gl::DiscardFramebufferEXT),
       has(gl::Ext::EXT_discard_framebuffer)},
      {"glTexStorage2DEXT", bool(gl::TexStorage2DEXT), has(gl::Ext::EXT_texture_storage)},
      {"glDebugMessageCallbackKHR", bool(gl::DebugMessageCallbackKHR), has(gl::Ext::KHR_debug)},
  };
  // Equality works both ways: an entry point kept without its extension fails just like one not
  // loaded despite it. The name tells which case failed.
  for (const Case &c : cases)
    EXPECT_EQ(c.loaded, c.expected) << c.name;
}

TEST_F(ES2Functions, CountingMatchesCallsMade) {
  CheckCountingMatchesCallsMade();
}

TEST_F(ES2Functions, CountingIsPerThread) {
  CheckCountingIsPerThread(mWindow->Get());
}

TEST_F(ES2Functions, RenderStateValuesAcceptedByDriver) {
  CheckRenderStateValuesAcceptedByDriver();
}

} // namespace
