#include "v_renderer_es3/v_ES3.h"

#include "RenderDeviceCapsChecks.h"

namespace {

using v::RenderCaps;

// Flags that one extension alone switches on at 3.0.
const FlagCase kFlags[] = {
    {"GL_EXT_texture_storage", &RenderCaps::TEXTURE_STORAGE, "TEXTURE_STORAGE"},
    {"GL_EXT_geometry_shader", &RenderCaps::SHADER_GEOMETRY, "SHADER_GEOMETRY"},
    {"GL_EXT_tessellation_shader", &RenderCaps::SHADER_TESSELLATION, "SHADER_TESSELLATION"},
    {"GL_EXT_debug_marker", &RenderCaps::DEBUG_MARKER, "DEBUG_MARKER"},
    {"GL_EXT_debug_label", &RenderCaps::DEBUG_LABEL, "DEBUG_LABEL"},
    {"GL_KHR_debug", &RenderCaps::DEBUG_OUTPUT, "DEBUG_OUTPUT"},
};

TEST(ES3Capabilities, FlagsFollowExtensions) {
  CheckFlagsFollowExtensions(kFlags, {3, 0});
  CheckExtensionNamesAreExact(kFlags, {3, 0});
}

// The stages and stores come with the minor version; geometry, tessellation
// and storage also with their extensions at a lower one.
TEST(ES3Capabilities, MinorVersionFlags) {
  struct Case {
    const char *label;
    vgl::GLVersion version;
    vgl::ExtensionSet extensions;
    bool storage;
    bool stores; // texture and buffer shader stores
    bool compute;
    bool geometry;
    bool tessellation;
  } cases[] = {
      {"3.0", {3, 0}, {}, false, false, false, false, false},
      {"3.1", {3, 1}, {}, true, true, true, false, false},
      {"3.2", {3, 2}, {}, true, true, true, true, true},
      {"3.1 with OES geometry", {3, 1}, {"GL_OES_geometry_shader"}, true, true, true, true, false},
      {"3.1 with OES tessellation",
       {3, 1},
       {"GL_OES_tessellation_shader"},
       true,
       true,
       true,
       false,
       true},
      {"3.0 with stage extensions",
       {3, 0},
       {"GL_EXT_geometry_shader", "GL_EXT_tessellation_shader"},
       false,
       false,
       false,
       true,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const RenderCaps caps = FeaturesOf(c.version, c.extensions);
    EXPECT_EQ(caps.TEXTURE_STORAGE, c.storage);
    EXPECT_EQ(caps.TEXTURE_SHADER_STORE, c.stores);
    EXPECT_EQ(caps.BUFFER_SHADER_STORE, c.stores);
    EXPECT_EQ(caps.SHADER_COMPUTE, c.compute);
    EXPECT_EQ(caps.SHADER_GEOMETRY, c.geometry);
    EXPECT_EQ(caps.SHADER_TESSELLATION, c.tessellation);
    // Whatever the version: what every ES 3 context has, and what none has
    // here.
    EXPECT_TRUE(caps.FRAMEBUFFER_OBJECT && caps.TEXTURE_DEPTH && caps.TEXTURE_ARRAY &&
                caps.TEXTURE_SWIZZLE && caps.TEXTURE_SAMPLER && caps.INSTANCING_DRAW);
    EXPECT_FALSE(caps.TIMER_QUERY || caps.SHADER_SPIRV || caps.BUFFER_STORAGE);
  }
  // Extensions whose names the desktop back-ends test mean nothing here.
  const RenderCaps desktop =
      FeaturesOf({3, 0}, {"GL_ARB_timer_query", "GL_EXT_disjoint_timer_query",
                          "GL_ARB_compute_shader", "GL_ARB_gl_spirv"});
  EXPECT_FALSE(desktop.TIMER_QUERY || desktop.SHADER_COMPUTE || desktop.SHADER_SPIRV);
}

// The extensions are the words of the driver's string, exactly as written.
TEST(ES3Capabilities, ExtensionWords) {
  const vgl::ExtensionSet words = vgl::detail::PresentExtensions(
      "  GL_EXT_texture_storage  GL_KHR_debug GL_oes_geometry_shader ");
  EXPECT_EQ(words, (vgl::ExtensionSet{"GL_EXT_texture_storage", "GL_KHR_debug",
                                      "GL_oes_geometry_shader"}));
  const RenderCaps caps = FeaturesOf({3, 0}, words);
  EXPECT_TRUE(caps.TEXTURE_STORAGE);
  EXPECT_TRUE(caps.DEBUG_OUTPUT);
  EXPECT_FALSE(caps.SHADER_GEOMETRY);
}

} // namespace
