#pragma once

// One window of the window library with its OpenGL or OpenGL ES context, of
// the back-end this library is built for. Internal to the back-end libraries.

#include "v/v_VarMap.h"
#include "v_renderer_gl/v_GLBackend.h"

#include <Poco/Logger.h>

#include <cstdint>

namespace v::VGL_NAMESPACE {

class PdrNativeRenderContext {
public:
  // Creates a hidden 2 × 2 window and its context, makes the context current
  // on the calling thread and turns off waiting for the vertical retrace.
  // `share` is another native context of this back-end whose objects the new
  // context shares, or null. When no window opens, the error is logged and
  // GetWindow() is null. Options: "undecorated" (bool), "stencil", "depth",
  // "multisample" (ints); a value that does not convert throws the map's
  // exception before anything is created. Call on the main thread: the window
  // library creates windows there only.
  PdrNativeRenderContext(const VarMap &options, const PdrNativeRenderContext *share);
  // Destroys the window and its context; when that context was current on
  // this thread, none is afterwards.
  ~PdrNativeRenderContext();

  PdrNativeRenderContext(const PdrNativeRenderContext &) = delete;
  PdrNativeRenderContext &operator=(const PdrNativeRenderContext &) = delete;

  // Makes the context current on the calling thread (none for a null window).
  void MakeCurrent() const;

  // Opens, hidden, the window and context that a native context with the
  // default options and no share would open, and keeps them for the next such
  // context (a device's), which takes them over instead of opening its own:
  // the probe of the back-end that is about to make the device calls it, so
  // that one window proves the back-end and serves the device. False when no
  // window opens. Main thread only.
  static bool OpenForDevice();

  GLFWwindow *GetWindow() const { return window_; }
  std::uint32_t GetDefaultFramebuffer() const { return defaultFramebuffer_; }

private:
  std::uint32_t defaultFramebuffer_ = 0;
  GLFWwindow *window_ = nullptr;
  Poco::Logger &logger_;
};

} // namespace v::VGL_NAMESPACE
