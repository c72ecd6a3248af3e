/*
 * Hands the back-end a table of three functions and manages the Host behind them. Install creates
 * the Host without opening it; CreateDirect3D and CreateWindow open it on demand, and fail when
 * that fails. The loss and finish calls forward to the Host and do nothing, or answer false, while
 * none exists.
 */
#include "d3d9gl/d3d9gl_Runtime.h"

#include "d3d9gl/d3d9gl_Direct3D.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"

namespace v::d3d9gl {

namespace {

d3d9::IDirect3D9 *CreateDirect3D(d3d9::UINT sdkVersion) {
  // The version is tested first, so a mismatch opens nothing.
  if (sdkVersion != d3d9::D3D_SDK_VERSION || !Host::Get().Open())
    return nullptr;
  return new Direct3D;
}

// After the caller's hints for decoration and visibility: a context that
// shares the hidden window's objects. The layer's own hints (also those of
// the hidden window, made first) leave the decoration alone.
GLFWwindow *CreateWindow(int width, int height, const char *title) {
  Host &host = Host::Get();
  if (!host.Open())
    return nullptr;
  Host::SetWindowHints();
  GLFWwindow *window = glfwCreateWindow(width, height, title, nullptr, host.GetWindow());
  if (window == nullptr)
    Refuse("createWindow", "the window library made no window", 0);
  return window;
}

void FramebufferSize(GLFWwindow *window, int *width, int *height) {
  glfwGetFramebufferSize(window, width, height);
}

const d3d9::Runtime kRuntime{&CreateDirect3D, &CreateWindow, &FramebufferSize};

} // namespace

void Install() {
  Host::Create();
  d3d9::InstallRuntime(&kRuntime);
}

void Uninstall() {
  if (!Host::Exists())
    return;
  // Takes out only this layer's own table, as another runtime may be installed by now, and does so
  // before the Host that its functions use is destroyed.
  if (d3d9::GetRuntime() == &kRuntime)
    d3d9::InstallRuntime(nullptr);
  Host::Destroy();
}

bool IsInstalled() {
  return Host::Exists() && d3d9::GetRuntime() == &kRuntime;
}

bool IsAvailable() {
  if (Host::Exists() && Host::Get().IsOpen())
    return true;
  if (glfwInit() != GLFW_TRUE)
    return false;
  Host::SetWindowHints();
  GLFWwindow *probe = glfwCreateWindow(2, 2, "d3d9gl probe", nullptr, nullptr);
  // GLFW keeps hints after the window is made, so without this the probe's would carry over to the
  // next window. Hints the caller set earlier are reset as well.
  glfwDefaultWindowHints();
  if (probe == nullptr)
    return false;
  glfwDestroyWindow(probe);
  return true;
}

void InjectDeviceLoss() {
  if (Host::Exists())
    Host::Get().LoseDevice();
}

void FailNextResets(int count) {
  if (Host::Exists())
    Host::Get().FailNextResets(count);
}

bool IsDeviceLost() {
  return Host::Exists() && Host::Get().IsDeviceLost();
}

void Finish() {
  if (!Host::Exists() || !Host::Get().IsOpen())
    return;
  Host::Get().MakeCurrent();
  gl::Finish();
}

} // namespace v::d3d9gl
