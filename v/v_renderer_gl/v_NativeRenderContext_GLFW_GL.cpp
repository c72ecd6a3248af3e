#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/native/v_GLXRendererQuery_LINUX.h"

#include <Poco/Format.h>
#include <Poco/Types.h>

#include <atomic>
#include <string>

namespace v::VGL_NAMESPACE {

namespace {

Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// The first of the back-end's versions that opened in this process, or -1
// before one did. The versions above it failed with this driver and would
// fail again: each failed attempt costs a whole window, so later contexts
// start here.
std::atomic<int> gFirstOpenedVersion{-1};

// Where the attempts start. Before any context opened, a driver that tells
// its newest version (Mesa's does) spares the attempts above it; one that
// does not is asked for every version.
std::size_t FirstVersionToTry() {
  const int opened = gFirstOpenedVersion.load();
  if (opened >= 0)
    return static_cast<std::size_t>(opened);
  const auto versions = kBackend.contextVersions;
  if (versions.size() < 2)
    return 0;
  const GLXRendererQuery::Profile profile =
      kBackend.clientApi == GLFW_OPENGL_ES_API       ? GLXRendererQuery::Profile::kES
      : kBackend.profile == GLFW_OPENGL_CORE_PROFILE ? GLXRendererQuery::Profile::kCore
                                                     : GLXRendererQuery::Profile::kCompatibility;
  const GLXRendererQuery::Version newest = GLXRendererQuery::NewestContextVersion(profile);
  return FirstVersionAtOrBelow(versions, {newest.major, newest.minor});
}

// Creates the window with each of the back-end's versions in turn, from
// FirstVersionToTry on; should the driver have told a version too old, the
// newer ones are tried after. Only the last attempt may report its failure
// through the window library's error callback: a newer version that the
// driver lacks is expected, not an error.
GLFWwindow *CreateWindow(const std::string &title, GLFWwindow *share) {
  const auto versions = kBackend.contextVersions;
  const std::size_t first = FirstVersionToTry();
  for (std::size_t n = 0; n < versions.size(); ++n) {
    const std::size_t i = (first + n) % versions.size();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, versions[i].major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, versions[i].minor);
    const bool last = n + 1 == versions.size();
    GLFWerrorfun previous = last ? nullptr : glfwSetErrorCallback(nullptr);
    GLFWwindow *window = glfwCreateWindow(2, 2, title.c_str(), nullptr, share);
    if (!last)
      glfwSetErrorCallback(previous);
    if (window != nullptr) {
      gFirstOpenedVersion.store(static_cast<int>(i));
      return window;
    }
  }
  return nullptr;
}

// What a native context's options ask of its window.
struct WindowOptions {
  bool undecorated = false;
  int stencil = 0;
  int depth = 0;
  int samples = 0;

  bool operator==(const WindowOptions &) const = default;
};

// The hidden window of a native context with those options, sharing objects
// with `share` (or none).
GLFWwindow *OpenWindow(const WindowOptions &options, GLFWwindow *share) {
  // The application's name until a display that takes the window over gives
  // it a title of its own; empty without an application.
  const App *app = App::GetInstance();
  const std::string title = app != nullptr ? app->GetAppName() : std::string();

  ResetContextHints();
  glfwWindowHint(GLFW_DECORATED, options.undecorated ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_STENCIL_BITS, options.stencil);
  glfwWindowHint(GLFW_DEPTH_BITS, options.depth);
  glfwWindowHint(GLFW_SAMPLES, options.samples);
  glfwWindowHint(GLFW_CLIENT_API, kBackend.clientApi);
  if (kBackend.profile >= 0)
    glfwWindowHint(GLFW_OPENGL_PROFILE, kBackend.profile);
  return CreateWindow(title, share);
}

// The window OpenForDevice opened and no native context has taken yet.
GLFWwindow *gOpenedForDevice = nullptr;

} // namespace

// A window with its context, destroyed with the last native context that
// uses it.
struct PdrNativeRenderContext::Window {
  Window(GLFWwindow *window, const WindowOptions &opened) : handle(window), options(opened) {}
  ~Window() { glfwDestroyWindow(handle); }
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;

  GLFWwindow *const handle;
  // What it was opened with: a borrower must want the same.
  const WindowOptions options;
  // Whether a native context other than the one that opened it uses it.
  bool lent = false;
};

bool PdrNativeRenderContext::OpenForDevice() {
  if (gOpenedForDevice == nullptr)
    gOpenedForDevice = OpenWindow(WindowOptions{}, nullptr);
  return gOpenedForDevice != nullptr;
}

PdrNativeRenderContext::PdrNativeRenderContext(const VarMap &options,
                                               const PdrNativeRenderContext *share)
    : logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrNativeRenderContext")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  poco_notice(logger_, "Init...");

  const WindowOptions wanted{options.GetBool("undecorated", false), options.GetInt("stencil", 0),
                             options.GetInt("depth", 0), options.GetInt("multisample", 0)};
  // A window costs tens of milliseconds: the one of `share` serves when it
  // may and is free. Only a window its opener owns is lent, so a window has
  // at most two users.
  const bool takeShared = options.GetBool("devicewindow", false) && share != nullptr &&
                          share->window_ && !share->borrowed_ && !share->window_->lent &&
                          share->window_->options == wanted;
  if (share == nullptr && wanted == WindowOptions{} && gOpenedForDevice != nullptr) {
    window_ = std::make_shared<Window>(gOpenedForDevice, wanted);
    gOpenedForDevice = nullptr;
  } else if (takeShared) {
    window_ = share->window_;
    window_->lent = true;
    borrowed_ = true;
  } else if (GLFWwindow *opened =
                 OpenWindow(wanted, share != nullptr ? share->GetWindow() : nullptr)) {
    window_ = std::make_shared<Window>(opened, wanted);
  }
  if (!window_) {
    poco_error(logger_, "ERROR: glfwCreateWindow() failed!");
  }

  MakeCurrent();
  // Without a current context the window library would only report an error.
  if (window_)
    glfwSwapInterval(0);
  poco_notice(logger_, "Init... DONE!");
}

PdrNativeRenderContext::~PdrNativeRenderContext() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  if (borrowed_) {
    window_->lent = false;
    // Back to its opener as it came: hidden. A window shown by a display
    // would otherwise stay on the screen with nothing drawing it.
    if (window_.use_count() > 1)
      glfwHideWindow(window_->handle);
  }
  window_.reset();
}

GLFWwindow *PdrNativeRenderContext::GetWindow() const {
  return window_ ? window_->handle : nullptr;
}

bool PdrNativeRenderContext::IsWindowShared() const {
  return window_ && window_.use_count() > 1;
}

void PdrNativeRenderContext::MakeCurrent() const {
  glfwMakeContextCurrent(GetWindow());
}

} // namespace v::VGL_NAMESPACE
