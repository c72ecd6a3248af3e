#include "v/native/v_Display_GLFW.h"

#include "v/native/v_GLFWCursors_LINUX.h"
#include "v/native/v_GLFWTouch_LINUX.h"
#include "v/native/v_GLFWWindowTheme_LINUX.h"
#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>

namespace v {

namespace {

// Displays constructed in this process without an application, never
// decremented.
std::atomic<int> gDisplayCount{0};

PdrDisplay *FromWindow(GLFWwindow *window) {
  return static_cast<PdrDisplay *>(glfwGetWindowUserPointer(window));
}

// Window-library cursor shapes by display cursor shape; 0 and 1 use none.
int CursorShapeFor(int shape) {
  switch (shape) {
  case Display::CURSOR_CROSSHAIR:
    return GLFW_CROSSHAIR_CURSOR;
  case Display::CURSOR_IBEAM:
    return GLFW_IBEAM_CURSOR;
  case Display::CURSOR_HAND:
  case Display::CURSOR_HAND_OPEN:
  case Display::CURSOR_LINK:
    return GLFW_HAND_CURSOR;
  case Display::CURSOR_RESIZE_EW:
    return GLFW_HRESIZE_CURSOR;
  case Display::CURSOR_RESIZE_NS:
    return GLFW_VRESIZE_CURSOR;
  case Display::CURSOR_RESIZE_NWSE:
    return GLFWCursors::RESIZE_NWSE_CURSOR;
  case Display::CURSOR_RESIZE_NESW:
    return GLFWCursors::RESIZE_NESW_CURSOR;
  default:
    return 0;
  }
}

void IgnoreRefresh(GLFWwindow *) {}

} // namespace

WindowIcon &WindowIcon::Get() {
  static WindowIcon icon;
  return icon;
}

Display *Display::Create(int width, int height) {
  auto display = std::make_unique<PdrDisplay>(width, height);
  if (!display->HasWindow()) {
    poco_error(Log::GetLogger("v.glfw.Display"), "Cannot create a display without a window!");
    return nullptr;
  }
  return display.release();
}

PdrDisplay::PdrDisplay(int width, int height) : Display(width, height) {
  // Global to the window library: a full-screen window must not minimise
  // when it loses the focus.
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
  if (!CreateContext())
    return;
  InstallCallbacks();
  SetPosition(windowedFrame_.x, windowedFrame_.y);
  glfwSetWindowSize(window_, windowedFrame_.width, windowedFrame_.height);
  glfwSetWindowTitle(window_, title_.c_str());
  ApplySizeLimits();
  SetCurrent();
  App *app = App::GetInstance();
  options_["displayNumber"] = app != nullptr ? app->CountNewDisplay() : ++gDisplayCount;
  SetSwapInterval(OwnSwapInterval());
}

PdrDisplay::~PdrDisplay() {
  if (window_ != nullptr) {
    glfwSetWindowUserPointer(window_, nullptr);
    GLFWTouch::ForgetWindow(window_);
  }
  renderContext_.reset();
}

bool PdrDisplay::CreateContext() {
  window_ = nullptr;
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr)
    return false;
  // The device's own window serves the first display instead of a window
  // more (on the back-ends that can lend it): one window less to open.
  VarMap options;
  options.SetBool("devicewindow", true);
  renderContext_.reset(device->CreateRenderContext(options));
  if (!renderContext_)
    return false;
  window_ = reinterpret_cast<GLFWwindow *>(renderContext_->GetProperties().GetPointer("window", 0));
  if (window_ == nullptr) {
    renderContext_.reset();
    return false;
  }
  // The back-ends start each window from the library's default hints, which
  // drops the hint above, and the device's window was made before any
  // display: set it on the window itself.
  glfwSetWindowAttrib(window_, GLFW_AUTO_ICONIFY, GLFW_FALSE);
  return true;
}

void PdrDisplay::InstallCallbacks() {
  glfwSetWindowUserPointer(window_, this);
  const WindowIcon &icon = WindowIcon::Get();
  if (icon.width > 0 && icon.height > 0 && !icon.pixels.empty()) {
    GLFWimage image{icon.width, icon.height, const_cast<unsigned char *>(icon.pixels.data())};
    glfwSetWindowIcon(window_, 1, &image);
  }
  glfwSetWindowCloseCallback(window_, &PdrDisplay::OnWindowClose);
  glfwSetWindowFocusCallback(window_, &PdrDisplay::OnWindowFocus);
  glfwSetWindowSizeCallback(window_, &PdrDisplay::OnWindowSize);
  glfwSetWindowPosCallback(window_, &PdrDisplay::OnWindowPos);
  glfwSetWindowIconifyCallback(window_, &PdrDisplay::OnWindowIconify);
  InstallInputCallbacks();
  glfwSetInputMode(window_, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
  GLFWTouch::SetInputMode(window_, GLFWTouch::TOUCH_INPUT, GLFW_TRUE);
  GLFWTouch::SetContactCallback(window_, &PdrDisplay::OnTouch);
  glfwSetWindowRefreshCallback(window_, &IgnoreRefresh);
  GLFWWindowTheme::ApplyTitleBar(window_);
}

void PdrDisplay::ApplySizeLimits() {
  glfwSetWindowSizeLimits(window_, minWidth_, minHeight_, maxWidth_, maxHeight_);
}

int PdrDisplay::OwnSwapInterval() const {
  return options_.GetInt("displayNumber", 0) == 1 ? 1 : 0;
}

void PdrDisplay::SetSwapInterval(int interval) {
  // The swap interval belongs to the current context: make this display's
  // own context current first.
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(interval);
  swapInterval_ = interval;
}

void PdrDisplay::Show() {
  SetCurrent();
  // Drivers that size a window's buffers only at a swap (llvmpipe's among
  // them) still hold the 2 x 2 buffers the context was made with: the first
  // frame would be drawn at that size and never be seen, and the window would
  // stay black until the second. One swap while the window is hidden shows
  // nothing and lets the first frame fill the window.
  // The window's own swap, not the render context's present: nothing of the
  // back-end's frame state moves.
  if (glfwGetWindowAttrib(window_, GLFW_VISIBLE) == GLFW_FALSE &&
      glfwGetWindowAttrib(window_, GLFW_CLIENT_API) != GLFW_NO_API)
    glfwSwapBuffers(window_);
  glfwShowWindow(window_);
  glfwFocusWindow(window_);
}

void PdrDisplay::Hide() {
  glfwHideWindow(window_);
}

void PdrDisplay::SetSize(int width, int height) {
  // The windowed frame from now on, before the window system answers: a
  // window opened again in the meantime (a switch of back-ends while the
  // application starts) takes it, not the size it was made with.
  if (!fullscreen_) {
    windowedFrame_.width = width;
    windowedFrame_.height = height;
  }
  glfwSetWindowSize(window_, width, height);
}

void PdrDisplay::SetMinimumSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
  ApplySizeLimits();
  SetSize(std::max(frame_.width, width), std::max(frame_.height, height));
}

void PdrDisplay::SetMaximumSize(int width, int height) {
  maxWidth_ = width;
  maxHeight_ = height;
  ApplySizeLimits();
  SetSize(std::min(frame_.width, width), std::min(frame_.height, height));
}

void PdrDisplay::SetPosition(int x, int y) {
  // As for the size.
  if (!fullscreen_) {
    windowedFrame_.x = x;
    windowedFrame_.y = y;
  }
  // Asked twice: some window managers place a newly shown window only on the
  // second request.
  glfwSetWindowPos(window_, x, y);
  glfwSetWindowPos(window_, x, y);
}

void PdrDisplay::SetTitle(const std::string &title) {
  if (title == title_)
    return;
  title_ = title;
  glfwSetWindowTitle(window_, title_.c_str());
}

void PdrDisplay::Close() {
  if (window_ != nullptr) {
    glfwSetWindowUserPointer(window_, nullptr);
    GLFWTouch::ForgetWindow(window_);
  }
  renderContext_.reset();
  cursors_.fill(nullptr);
  window_ = nullptr;
  // A window made again reports its own positions.
  cursorReported_ = false;
}

bool PdrDisplay::Open() {
  Close();
  if (!CreateContext())
    return false;
  glfwSetWindowTitle(window_, title_.c_str());
  ApplySizeLimits();
  SetPosition(windowedFrame_.x, windowedFrame_.y);
  glfwSetWindowSize(window_, windowedFrame_.width, windowedFrame_.height);
  InstallCallbacks();
  SetCurrent();
  SetSwapInterval(OwnSwapInterval());
  fullscreen_ = false;
  return true;
}

void PdrDisplay::SetFullscreen(bool on) {
  if (on == fullscreen_)
    return;
  fullscreen_ = on;
  if (on) {
    const Frame &w = windowedFrame_;
    const int cx = w.x + w.width / 2;
    const int cy = w.y + w.height / 2;
    int count = 0;
    GLFWmonitor **monitors = glfwGetMonitors(&count);
    GLFWmonitor *chosen = nullptr;
    for (int i = 0; i < count && chosen == nullptr; ++i) {
      int mx = 0, my = 0;
      glfwGetMonitorPos(monitors[i], &mx, &my);
      const GLFWvidmode *mode = glfwGetVideoMode(monitors[i]);
      if (mode != nullptr && mx <= cx && cx <= mx + mode->width - 1 && my <= cy &&
          cy <= my + mode->height - 1)
        chosen = monitors[i];
    }
    if (chosen == nullptr)
      chosen = glfwGetPrimaryMonitor();
    const GLFWvidmode *mode = chosen != nullptr ? glfwGetVideoMode(chosen) : nullptr;
    if (mode != nullptr)
      glfwSetWindowMonitor(window_, chosen, 0, 0, mode->width, mode->height, mode->refreshRate);
    SetSwapInterval(1);
  } else {
    glfwSetWindowMonitor(window_, nullptr, windowedFrame_.x, windowedFrame_.y, windowedFrame_.width,
                         windowedFrame_.height, 0);
    SetSwapInterval(OwnSwapInterval());
  }
}

void PdrDisplay::UpdateCursor() {
  if (window_ == nullptr)
    return;
  GLFWcursor *cursor = nullptr;
  const int shape = cursorShape_;
  if (shape >= CURSOR_CROSSHAIR && shape <= CURSOR_RESIZE_NESW) {
    GLFWcursor *&slot = cursors_[static_cast<std::size_t>(shape)];
    if (slot == nullptr)
      slot = GLFWCursors::CreateStandardCursor(CursorShapeFor(shape));
    cursor = slot;
  }
  glfwSetCursor(window_, cursor);
  glfwSetInputMode(window_, GLFW_CURSOR,
                   shape == CURSOR_NONE ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
}

void PdrDisplay::OnWindowClose(GLFWwindow *window) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  // The framework decides when a window closes.
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  if (d->closeEventsEnabled_)
    d->closeEvent.Notify(d, VoidEventArg());
}

void PdrDisplay::OnWindowFocus(GLFWwindow *window, int focused) {
  if (PdrDisplay *d = FromWindow(window))
    d->SetFocused(focused == GLFW_TRUE);
}

void PdrDisplay::OnWindowSize(GLFWwindow *window, int width, int height) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr || d->iconified_)
    return;
  d->frame_.width = width;
  d->frame_.height = height;
  if (!d->fullscreen_) {
    d->windowedFrame_.width = width;
    d->windowedFrame_.height = height;
  }
  d->resizeEvent.Notify(d, {d->frame_.x, d->frame_.y, width, height});
}

void PdrDisplay::OnWindowPos(GLFWwindow *window, int x, int y) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  d->frame_.x = x;
  d->frame_.y = y;
  if (!d->fullscreen_) {
    d->windowedFrame_.x = x;
    d->windowedFrame_.y = y;
  }
  d->resizeEvent.Notify(d, {x, y, d->frame_.width, d->frame_.height});
}

void PdrDisplay::OnWindowIconify(GLFWwindow *window, int iconified) {
  if (PdrDisplay *d = FromWindow(window))
    d->iconified_ = iconified == GLFW_TRUE;
}

float PdrDisplay::GetContentScale() const {
  if (window_ == nullptr)
    return 1.0f;
  float x = 1.0f;
  float y = 1.0f;
  glfwGetWindowContentScale(window_, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

} // namespace v
