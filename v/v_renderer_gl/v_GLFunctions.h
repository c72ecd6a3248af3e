#pragma once

// The GL entry points of one GL back-end, resolved at run time into a table of
// our own. The same source serves the OpenGL 2, OpenGL 3, OpenGL ES 2 and
// OpenGL ES 3 back-ends and the Direct3D 9 layer on OpenGL 4.5: VGL_NAMESPACE
// (gl2, gl3, es2, es3, d3d9gl) and one of VGL_GL2, VGL_GL3, VGL_ES2, VGL_ES3,
// VGL_D3D9GL select the Khronos header and the list of entry points. The
// back-end libraries get them on their compile line; any other code includes
// the back-end's own header (v_renderer_gl3/v_GL3.h and its siblings), so a
// translation unit uses exactly one GL back-end.
//
// Calls go through function objects named after the GL function without its
// "gl" prefix, suffixes kept: gl::Clear(GL_COLOR_BUFFER_BIT),
// gl::BindFramebufferEXT(...). An optional entry point the context lacks is
// null; test it first with `if (gl::DispatchCompute)`.

#if !defined(VGL_NAMESPACE)
#error                                                                                             \
    "Include v_renderer_gl2/v_GL2.h, v_renderer_gl3/v_GL3.h, v_renderer_es2/v_ES2.h or v_renderer_es3/v_ES3.h"
#endif

#if VGL_GL2
// A 2.1 context is a compatibility one: its formats and switches (luminance,
// alpha, the point-size switch) live only in the compatibility headers.
#include <GL/gl.h>
#include <GL/glext.h>
#define VGL_FUNCTION_LIST "v_renderer_gl2/v_GLFunctionList_GL2.h"
#elif VGL_GL3
#if defined(__gl_h_)
#error                                                                                             \
    "GL/gl.h hides the core profile's declarations: include this header before GLFW, or define GLFW_INCLUDE_NONE"
#endif
#include <GL/glcorearb.h>
#define VGL_FUNCTION_LIST "v_renderer_gl3/v_GLFunctionList_GL3.h"
#elif VGL_D3D9GL
#if defined(__gl_h_)
#error                                                                                             \
    "GL/gl.h hides the core profile's declarations: include this header before GLFW, or define GLFW_INCLUDE_NONE"
#endif
#include <GL/glcorearb.h>
#define VGL_FUNCTION_LIST "d3d9gl/d3d9gl_GLFunctionList.h"
#elif VGL_ES2
#if defined(__gl_h_)
#error                                                                                             \
    "GL/gl.h clashes with the OpenGL ES headers: include this header before GLFW, or define GLFW_INCLUDE_NONE"
#endif
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#define VGL_FUNCTION_LIST "v_renderer_es2/v_GLFunctionList_ES2.h"
#elif VGL_ES3
#if defined(__gl_h_)
#error                                                                                             \
    "GL/gl.h clashes with the OpenGL ES headers: include this header before GLFW, or define GLFW_INCLUDE_NONE"
#endif
// The 3.2 header declares what 3.1 and 3.2 contexts add; the loader keeps
// those entry points only where the context has them. The extensions' names
// and values live in the ES 2 extension header, which serves ES 3 as well.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#define VGL_FUNCTION_LIST "v_renderer_es3/v_GLFunctionList_ES3.h"
#else
#error "VGL_NAMESPACE is set but none of VGL_GL2, VGL_GL3, VGL_ES2, VGL_ES3, VGL_D3D9GL"
#endif

// The two ways the shared code tells APIs apart where a call or a value has
// no common form (everything else differs by table):
//   VGL_ES    the OpenGL ES API (ES 2, ES 3): float depth calls, no texture
//             read-back, no single draw buffer, no timer queries, no sRGB
//             framebuffer switch.
//   VGL_API3  the third-generation API (OpenGL 3 core, OpenGL ES 3): vertex
//             arrays, sampler objects, array textures, immutable texture
//             storage, core instancing, all six shader stages.
#define VGL_ES (VGL_ES2 || VGL_ES3)
#define VGL_API3 (VGL_GL3 || VGL_ES3)

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Poco {
class Logger;
}

namespace v::VGL_NAMESPACE::gl {

// Every entry point of the back-end, in list order.
enum class Id : std::uint16_t {
#define VGL_REQUIRED(name, type) name,
#define VGL_OPTIONAL(name, type, since, ext) name,
#define VGL_EXTENSION(ext)
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION
  Count
};

// The extensions whose presence the loader records, named without "GL_".
enum class Ext : std::uint16_t {
#define VGL_REQUIRED(name, type)
#define VGL_OPTIONAL(name, type, since, ext)
#define VGL_EXTENSION(ext) ext,
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION
  Count,
  // An optional entry point that only a context version provides.
  None = Count
};

inline constexpr std::size_t kFunctionCount = static_cast<std::size_t>(Id::Count);
inline constexpr std::size_t kExtensionCount = static_cast<std::size_t>(Ext::Count);

// The resolved pointers. Filled by sys::LoadFunctions; all null before and
// after a failed load.
struct Functions {
#define VGL_REQUIRED(name, type) type name = nullptr;
#define VGL_OPTIONAL(name, type, since, ext) type name = nullptr;
#define VGL_EXTENSION(ext)
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION
};

extern Functions gFunctions;

// "glClear" for Id::Clear.
const char *GetName(Id id);

// Counts the GL calls that the creating thread makes through this back-end's
// table while the counter lives, optionally with their order. Counters nest:
// an inner counter's calls also count in the outer one. Create and destroy a
// counter on the same thread, innermost first. With no counter alive a call
// costs one thread-local load and a branch more than a bare pointer call.
class CallCounter {
public:
  explicit CallCounter(bool trace = false);
  ~CallCounter();
  CallCounter(const CallCounter &) = delete;
  CallCounter &operator=(const CallCounter &) = delete;

  std::uint64_t Total() const { return mTotal; }
  std::uint64_t Count(Id id) const { return mCounts[static_cast<std::size_t>(id)]; }
  // The entry points called, in call order; empty unless tracing.
  const std::vector<Id> &Trace() const { return mTrace; }
  std::vector<std::string> TraceNames() const;
  void Reset();

  // Called by the entry points; not for other code.
  void Record(Id id);

private:
  CallCounter *mOuter;
  bool mTracing;
  std::uint64_t mTotal = 0;
  std::array<std::uint64_t, kFunctionCount> mCounts{};
  std::vector<Id> mTrace;
};

namespace detail {
// The innermost live counter of the calling thread.
inline constinit thread_local CallCounter *tCounter = nullptr;
} // namespace detail

// One entry point: calls through the table and reports to the thread's
// counter. The parameter list is the GL function's own, so arguments convert
// exactly as in a direct call.
template <Id I, auto M> struct Entry;

template <Id I, typename R, typename... A, R (*Functions::*M)(A...)> struct Entry<I, M> {
  R operator()(A... args) const {
    if (CallCounter *counter = detail::tCounter) [[unlikely]]
      counter->Record(I);
    return (gFunctions.*M)(args...);
  }
  explicit operator bool() const { return gFunctions.*M != nullptr; }
};

#define VGL_REQUIRED(name, type) inline constexpr Entry<Id::name, &Functions::name> name{};
#define VGL_OPTIONAL(name, type, since, ext)                                                       \
  inline constexpr Entry<Id::name, &Functions::name> name{};
#define VGL_EXTENSION(ext)
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION

namespace sys {

// Resolves every entry point through the window library's procedure lookup,
// which answers only while a GL context is current on the calling thread, then
// reads the context's version and records which listed extensions it reports.
// Succeeds when every required entry point was found. An optional entry point
// stays null unless the context's version includes it or its extension is
// present. A failed load leaves the whole table null. Not locked: load on one
// thread before any thread calls through the table.
bool LoadFunctions();

// LoadFunctions, and on failure the back-end's fatal path: names the first
// missing entry point at error priority, logs the fatal line
// "gl::sys::LoadFunctions failed" ("LoadFunctions failed" on OpenGL ES) and
// ends the process with exit code 1.
void LoadFunctionsOrExit(Poco::Logger &logger);

bool IsLoaded();

// The name of the first required entry point the last load could not find,
// empty after a successful load.
const std::string &GetMissingFunction();

// The context version seen by the last successful load (OpenGL 3: the integer
// queries; the other back-ends: parsed from GL_VERSION); 0 before.
int GetMajorVersion();
int GetMinorVersion();

bool HasExtension(Ext ext);
// "GL_ARB_sync" for Ext::ARB_sync.
const char *GetExtensionName(Ext ext);

// The window-library hints that create this back-end's context: client API,
// version and OpenGL profile (-1 when the profile hint is not set).
struct ContextHints {
  int clientApi;
  int major;
  int minor;
  int profile;
};
const ContextHints &GetContextHints();

} // namespace sys

} // namespace v::VGL_NAMESPACE::gl
