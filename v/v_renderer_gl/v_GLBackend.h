#pragma once

// What tells the four GL back-ends apart outside their GL headers: names,
// the probe's window hints, the versions their contexts ask for and how the
// device reads its driver's strings. Internal to the back-end libraries and
// their tests.

#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLVersion.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>
#include <span>

namespace v::VGL_NAMESPACE {

using GLContextVersion = GLVersion;

struct GLBackend {
  // The namespace as it appears in log channels: "gl2", "gl3", "es2", "es3".
  const char *space;
  // The registry and device name: "GL2", "GL3", "ES2", "ES3".
  const char *deviceName;
  // The device property "api".
  const char *api;
  // The window library's client API for every context of the back-end.
  int clientApi;
  // The OpenGL profile hint, or -1 when none is set (OpenGL ES).
  int profile;
  // The probe asks for the lowest version the back-end needs, under this
  // window title.
  GLContextVersion probeVersion;
  const char *probeTitle;
  // Native contexts try these versions in order and keep the first that opens.
  std::span<const GLContextVersion> contextVersions;
  // How GL_SHADING_LANGUAGE_VERSION is read into the device property
  // "shadingversion"; kNone where the device has no such property.
  enum class ShadingVersion { kNone, kDesktop, kES } shadingVersion;
  // Whether the device logs the driver's extensions, one a line.
  bool logExtensions;
};

#if VGL_GL2
inline constexpr std::array<GLContextVersion, 1> kContextVersions{{{2, 1}}};
inline constexpr GLBackend kBackend{"gl2",
                                    "GL2",
                                    "GL",
                                    GLFW_OPENGL_API,
                                    GLFW_OPENGL_ANY_PROFILE,
                                    {2, 1},
                                    "v",
                                    kContextVersions,
                                    GLBackend::ShadingVersion::kDesktop,
                                    false};
#elif VGL_GL3
inline constexpr std::array<GLContextVersion, 9> kContextVersions{
    {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {3, 3}, {3, 2}}};
inline constexpr GLBackend kBackend{"gl3",
                                    "GL3",
                                    "GL",
                                    GLFW_OPENGL_API,
                                    GLFW_OPENGL_CORE_PROFILE,
                                    {3, 2},
                                    "",
                                    kContextVersions,
                                    GLBackend::ShadingVersion::kDesktop,
                                    false};
#elif VGL_ES2
inline constexpr std::array<GLContextVersion, 1> kContextVersions{{{2, 0}}};
inline constexpr GLBackend kBackend{"es2",
                                    "ES2",
                                    "ES",
                                    GLFW_OPENGL_ES_API,
                                    -1,
                                    {2, 0},
                                    "",
                                    kContextVersions,
                                    GLBackend::ShadingVersion::kNone,
                                    true};
#elif VGL_ES3
// A driver asked for 3.0 gives the newest version it has (3.1 and 3.2 are
// compatible with 3.0); the device reads which from the version string.
inline constexpr std::array<GLContextVersion, 1> kContextVersions{{{3, 0}}};
inline constexpr GLBackend kBackend{"es3",
                                    "ES3",
                                    "ES",
                                    GLFW_OPENGL_ES_API,
                                    -1,
                                    {3, 0},
                                    "",
                                    kContextVersions,
                                    GLBackend::ShadingVersion::kES,
                                    true};
#endif

// Starts the window hints of a back-end context from the library's defaults,
// so that hints another window left behind (samples, a profile, EGL as the
// creation API) cannot change what this context gets. GLX creates desktop and
// ES contexts alike; EGL contexts could not share objects with GLX ones.
inline void ResetContextHints() {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
}

} // namespace v::VGL_NAMESPACE
