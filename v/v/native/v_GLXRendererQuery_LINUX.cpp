/*
 * Finds the newest context version a GLX driver reports for a profile, loading the GLX library at
 * run time and calling it through looked-up entry points. The query passes a chain of checks
 * (display, library, entry points, extension, answer), each resting on the ones before it. A
 * failure at any of them gives the same 0.0, so a caller cannot tell which one it was.
 */
#include "v/native/v_GLXRendererQuery_LINUX.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <GL/glx.h>
#include <GL/glxext.h>

#include <Poco/StringTokenizer.h>

#include <dlfcn.h>

namespace v {

namespace {

// The GLX library the window library opens for its contexts (the vendor-
// neutral one first, as it does), kept open for the process.
void *GLXLibrary() {
  // The initialiser runs once, even when several threads call; a failed load is remembered as null
  // and not tried again.
  static void *const library = [] {
    void *handle = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_LOCAL);
    return handle != nullptr ? handle : dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  }();
  return library;
}

// Compares whole words: a substring search would also accept a longer extension name that contains
// the wanted one. A null list counts as not listed.
bool HasExtension(const char *extensions, const char *name) {
  if (extensions == nullptr)
    return false;
  const Poco::StringTokenizer words(extensions, " ", Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  return words.has(name);
}

int Attribute(GLXRendererQuery::Profile profile) {
  switch (profile) {
  case GLXRendererQuery::Profile::kCore:
    return GLX_RENDERER_OPENGL_CORE_PROFILE_VERSION_MESA;
  case GLXRendererQuery::Profile::kCompatibility:
    return GLX_RENDERER_OPENGL_COMPATIBILITY_PROFILE_VERSION_MESA;
  case GLXRendererQuery::Profile::kES:
    return GLX_RENDERER_OPENGL_ES2_PROFILE_VERSION_MESA;
  }
  return 0;
}

} // namespace

GLXRendererQuery::Version GLXRendererQuery::NewestContextVersion(Profile profile) {
  ::Display *display = glfwGetX11Display();
  void *library = GLXLibrary();
  if (display == nullptr || library == nullptr)
    return {};
  using QueryExtensionsString = const char *(*)(::Display *, int);
  const auto queryExtensions =
      reinterpret_cast<QueryExtensionsString>(dlsym(library, "glXQueryExtensionsString"));
  const auto getProcAddress =
      reinterpret_cast<PFNGLXGETPROCADDRESSPROC>(dlsym(library, "glXGetProcAddressARB"));
  if (queryExtensions == nullptr || getProcAddress == nullptr)
    return {};
  const int screen = DefaultScreen(display);
  // The dispatch library hands out an entry for any name: only a driver that
  // lists the extension answers it.
  if (!HasExtension(queryExtensions(display, screen), "GLX_MESA_query_renderer"))
    return {};
  const auto queryInteger = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
      getProcAddress(reinterpret_cast<const GLubyte *>("glXQueryRendererIntegerMESA")));
  // The version attributes fill two integers, major then minor, so the array must hold both.
  unsigned int value[2] = {0, 0};
  if (queryInteger == nullptr || !queryInteger(display, screen, 0, Attribute(profile), value))
    return {};
  // A major of 0 means no such profile, and the upper bound rejects implausible answers: 4 and 6
  // pass as 4.6, while 100 and 0 give 0.0.
  if (value[0] == 0 || value[0] > 99 || value[1] > 99)
    return {};
  return {static_cast<int>(value[0]), static_cast<int>(value[1])};
}

} // namespace v
