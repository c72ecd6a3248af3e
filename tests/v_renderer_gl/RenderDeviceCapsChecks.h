#pragma once

// Checks of the capability flags that a back-end derives from its context
// version and extensions, without a GL context. Each file includes its
// back-end's header first, which fixes VGL_NAMESPACE.

#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <gtest/gtest.h>

#include <span>

namespace {

namespace vgl = v::VGL_NAMESPACE;

// A flag that one extension alone switches on.
struct FlagCase {
  const char *extension;
  bool v::RenderCaps::*flag;
  const char *label;
};

v::RenderCaps FeaturesOf(const vgl::GLVersion &version, const vgl::ExtensionSet &extensions) {
  v::RenderCaps caps;
  vgl::detail::SetFeatures(caps, version, extensions);
  return caps;
}

// Without extensions every flag of the table is off; each extension alone
// switches on its own flag and none of the others.
void CheckFlagsFollowExtensions(std::span<const FlagCase> cases, const vgl::GLVersion &version) {
  const v::RenderCaps none = FeaturesOf(version, {});
  for (const FlagCase &c : cases)
    EXPECT_FALSE(none.*c.flag) << c.label << " without extensions";

  for (const FlagCase &on : cases) {
    const v::RenderCaps caps = FeaturesOf(version, {on.extension});
    for (const FlagCase &c : cases)
      EXPECT_EQ(caps.*c.flag, &c == &on) << c.label << " with " << on.extension;
  }
}

// Names are compared exactly: another case or a longer name is not the
// extension.
void CheckExtensionNamesAreExact(std::span<const FlagCase> cases, const vgl::GLVersion &version) {
  for (const FlagCase &c : cases) {
    std::string lower = c.extension;
    for (char &ch : lower)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const v::RenderCaps caps = FeaturesOf(version, {lower, std::string(c.extension) + "_2"});
    EXPECT_FALSE(caps.*c.flag) << c.label;
  }
}

} // namespace
