#pragma once

// One window of the window library with its OpenGL or OpenGL ES context, of
// the back-end this library is built for. Internal to the back-end libraries.

#include "v/v_VarMap.h"
#include "v_renderer_gl/v_GLBackend.h"

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>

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
  // With "devicewindow" (bool) set, the window of `share` is taken instead
  // when it asks for the same options and no other native context has it:
  // no window is opened, and both use one context. That window is lent, not
  // given: see the destructor.
  PdrNativeRenderContext(const VarMap &options, const PdrNativeRenderContext *share);
  // Destroys the window and its context when no other native context still
  // uses it; when that context was current on this thread, none is
  // afterwards. A borrower that goes first hides the window and hands it
  // back, so that the next borrower may take it; a lender that goes first
  // leaves it to the borrower.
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

  GLFWwindow *GetWindow() const;
  std::uint32_t GetDefaultFramebuffer() const { return defaultFramebuffer_; }
  // Whether this native context uses the window of another one.
  bool IsBorrowed() const { return borrowed_; }
  // Whether the window outlives this native context: another native context
  // still uses it.
  bool IsWindowShared() const;

private:
  struct Window;

  std::uint32_t defaultFramebuffer_ = 0;
  std::shared_ptr<Window> window_;
  bool borrowed_ = false;
  Poco::Logger &logger_;
};

} // namespace v::VGL_NAMESPACE
