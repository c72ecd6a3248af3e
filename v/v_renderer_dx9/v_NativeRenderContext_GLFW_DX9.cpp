/*
 * Opens a GLFW window and gives it a Direct3D 9 swap chain, with the interface object and the
 * device shared by all contexts of the process. The constructor builds everything in dependency
 * order: window, interface, present parameters, device, swap chain, depth-stencil. In each frame
 * BeginFrame compares the window's size with the stored one and rebuilds the size-dependent
 * objects when it differs. Present reports a loss by dropping those objects and setting lost_,
 * which makes a later BeginFrame rebuild them. The present parameters carry size and sample count
 * to both creation helpers, so they must be current before either runs.
 */
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"
#include "v/v_Platform.h"

#include "qv_Version.h"

#include <GLFW/glfw3.h>

#include <Poco/Format.h>
#include <Poco/Types.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace v::dx9 {

using namespace d3d9;

namespace {

// The interface object and the device of the installed runtime. They belong
// to the runtime that made them: a runtime installed later starts afresh.
struct ProcessObjects {
  // Tells which runtime made the two pointers below; they are valid only while it equals
  // GetRuntimeGeneration().
  unsigned generation = 0;
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *device = nullptr;
};

// Hands out the one static record. When the runtime's generation has changed, the old pointers are
// forgotten without a Release, and the next context creates new objects. There is no locking, so
// calls belong on the main thread.
ProcessObjects &GetProcessObjects() {
  static ProcessObjects objects;
  if (objects.generation != GetRuntimeGeneration())
    objects = ProcessObjects{GetRuntimeGeneration(), nullptr, nullptr};
  return objects;
}

// Takes the pointer by reference so that the caller's own variable becomes null. That makes a
// second call harmless, which matters because the destructor runs Release again after the owner
// has called it.
template <class T> void ReleaseAndClear(T *&object) {
  if (object != nullptr) {
    object->Release();
    object = nullptr;
  }
}

// Gives the size in pixels, which can differ from the window's size in screen coordinates. An
// installed runtime may answer in place of GLFW.
void FramebufferSize(GLFWwindow *window, int *width, int *height) {
  const Runtime *runtime = GetRuntime();
  if (runtime != nullptr && runtime->framebufferSize != nullptr)
    runtime->framebufferSize(window, width, height);
  else
    glfwGetFramebufferSize(window, width, height);
}

} // namespace

IDirect3D9 *PdrNativeRenderContext::GetDirect3D() {
  return GetProcessObjects().d3d;
}

IDirect3DDevice9 *PdrNativeRenderContext::GetDirect3DDevice() {
  return GetProcessObjects().device;
}

PdrNativeRenderContext::PdrNativeRenderContext(const VarMap &options)
    : logger_(Log::GetLogger("v.dx9.PdrNativeRenderContext")) {
  // Options first: one that does not convert throws before anything
  // exists.
  const bool undecorated = options.GetBool("undecorated", false);
  const int samples = options.GetInt("multisample", 0);
  // Presence alone counts: "nodevice" set to false still stops the construction before the device.
  const bool noDevice = options.Contains("nodevice");
  const bool depthStencilAsked = options.Contains("stencil") || options.Contains("depth");
  const int stencil = options.GetInt("stencil", 0);
  const int depth = options.GetInt("depth", 0);

  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  poco_notice(logger_, "Init...");

  // The window library.
  if (glfwInit() != GLFW_TRUE) {
    poco_fatal(logger_, "ERROR: glfwInit() failed!");
    Platform::ShowMessageBox("Error", std::string("Failed to initialize application!\n") +
                                          "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }

  // The hidden window, titled with the application's name until
  // its display names it.
  App *app = App::GetInstance();
  const std::string title = app != nullptr ? app->GetProperties().GetString("appName", "") : "";
  // GLFW keeps window hints between calls, so they are reset first; otherwise those of an earlier
  // window would carry over to this one.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_DECORATED, undecorated ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  const Runtime *runtime = GetRuntime();
  if (runtime != nullptr && runtime->createWindow != nullptr) {
    window_ = runtime->createWindow(1024, 768, title.c_str());
  } else {
    // Without this hint GLFW would create an OpenGL context for the window, which Direct3D has no
    // use for.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    window_ = glfwCreateWindow(1024, 768, title.c_str(), nullptr, nullptr);
  }
  if (window_ == nullptr) {
    poco_error(logger_, "ERROR: glfwCreateWindow() failed!");
    std::exit(1);
  }
  // The size asked for, not the size measured. If the framebuffer turns out to be 1280 x 720, the
  // first BeginFrame sees the difference and rebuilds the swap chain at that size.
  width_ = 1024;
  height_ = 768;

  // The interface object, once per process.
  ProcessObjects &process = GetProcessObjects();
  if (process.d3d == nullptr)
    process.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (process.d3d == nullptr) {
    // Nothing of this back-end works without it.
    poco_error(logger_, "ERROR: Direct3DCreate9() failed!");
    std::exit(1);
  }

  // Present parameters.
  presentParameters_.BackBufferWidth = 1024;
  presentParameters_.BackBufferHeight = 768;
  // In windowed mode an unknown format means that of the current display mode.
  presentParameters_.BackBufferFormat = D3DFMT_UNKNOWN;
  presentParameters_.BackBufferCount = 0;
  presentParameters_.MultiSampleType = D3DMULTISAMPLE_NONE;
  presentParameters_.MultiSampleQuality = 0;
  presentParameters_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParameters_.hDeviceWindow = nullptr;
  presentParameters_.Windowed = 1;
  presentParameters_.EnableAutoDepthStencil = 0;
  presentParameters_.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  presentParameters_.Flags = 0;
  presentParameters_.FullScreen_RefreshRateInHz = 0;
  presentParameters_.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

  // Multisampling when the adapter has the count asked for.
  if (samples > 0 && SUCCEEDED(process.d3d->CheckDeviceMultiSampleType(
                         D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                         static_cast<D3DMULTISAMPLE_TYPE>(samples), nullptr))) {
    // From 2 upwards the enumeration's values equal the sample counts, so 4 becomes
    // D3DMULTISAMPLE_4_SAMPLES. A count the adapter refuses leaves the type at NONE.
    presentParameters_.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
  }

  // The render device's own context stops here.
  if (noDevice) {
    poco_notice(logger_, "Init... DONE!");
    return;
  }

  // The device, once per process.
  if (process.device == nullptr &&
      FAILED(process.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, ToHWND(window_),
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentParameters_,
                                       &process.device))) {
    process.device = nullptr;
    poco_error(logger_, "ERROR: Failed to create Direct3DDevice!");
    std::exit(1);
  }

  // This window's swap chain.
  presentParameters_.hDeviceWindow = ToHWND(window_);
  CreateSwapChain();

  // The depth-stencil surface, when asked for with a size above 0.
  if (depthStencilAsked) {
    poco_information(logger_, "Creating DepthStencilSurface!");
    if (stencil > 0 || depth > 0) {
      // Set before the attempt and kept if it fails, so a rebuild in BeginFrame tries again. A
      // depth of 0 with a stencil of 8 is enough to get here.
      depthStencilWanted_ = true;
      CreateDepthStencilSurface();
    }
  }
  poco_notice(logger_, "Init... DONE!");
}

PdrNativeRenderContext::~PdrNativeRenderContext() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  Release();
}

// The swap chain goes before the window it presents into. Everything released is nulled, so a
// repeated call does nothing.
void PdrNativeRenderContext::Release() {
  ReleaseSurfaces();
  if (window_ != nullptr) {
    glfwDestroyWindow(window_);
    window_ = nullptr;
  }
}

void PdrNativeRenderContext::ReleaseSurfaces() {
  // The back buffer holds its own reference from GetBackBuffer and needs its own Release. All
  // three must be gone before a device reset, which fails while such surfaces are still held.
  ReleaseAndClear(depthStencil_);
  ReleaseAndClear(backBuffer_);
  ReleaseAndClear(swapChain_);
}

// Direct3D 9 needs the depth-stencil surface to have the render target's multisample type and to
// be no smaller, hence size and type come from the parameters used for the swap chain. The old
// surface must be released first, because the pointer is overwritten.
void PdrNativeRenderContext::CreateDepthStencilSurface() {
  IDirect3DDevice9 *device = GetDirect3DDevice();
  if (device == nullptr ||
      FAILED(device->CreateDepthStencilSurface(
          presentParameters_.BackBufferWidth, presentParameters_.BackBufferHeight, D3DFMT_D24S8,
          presentParameters_.MultiSampleType, 0, 1, &depthStencil_, nullptr))) {
    depthStencil_ = nullptr;
    poco_error(logger_, "ERROR: Failed to create DepthStencilSurface!");
  }
}

// Overwrites both pointers, so the caller releases the old pair first. On failure both stay null,
// which BeginFrame reports through its result.
void PdrNativeRenderContext::CreateSwapChain() {
  IDirect3DDevice9 *device = GetDirect3DDevice();
  if (device == nullptr ||
      FAILED(device->CreateAdditionalSwapChain(&presentParameters_, &swapChain_))) {
    swapChain_ = nullptr;
    return;
  }
  if (FAILED(swapChain_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_)))
    backBuffer_ = nullptr;
}

bool PdrNativeRenderContext::BeginFrame() {
  if (window_ == nullptr)
    return false;
  int width = 0;
  int height = 0;
  FramebufferSize(window_, &width, &height);
  if (width <= 0 || height <= 0)
    return false; // minimised: no scene

  // A minimised window has already returned above, so lost_ survives until there is a size to
  // rebuild at. The present parameters are updated before anything is created, since both helpers
  // read them.
  if (lost_ || width != width_ || height != height_) {
    lost_ = false;
    width_ = width;
    height_ = height;
    presentParameters_.BackBufferWidth = static_cast<UINT>(width);
    presentParameters_.BackBufferHeight = static_cast<UINT>(height);
    if (depthStencil_ != nullptr || depthStencilWanted_) {
      ReleaseAndClear(depthStencil_);
      CreateDepthStencilSurface();
    }
    ReleaseAndClear(backBuffer_);
    ReleaseAndClear(swapChain_);
    CreateSwapChain();
  }

  if (IDirect3DDevice9 *device = GetDirect3DDevice())
    device->BeginScene();
  return swapChain_ != nullptr;
}

void PdrNativeRenderContext::EndFrame() {
  if (IDirect3DDevice9 *device = GetDirect3DDevice())
    device->EndScene();
}

// Only D3DERR_DEVICELOST counts as a loss; other results of the call return true. A missing swap
// chain takes the same path as a loss, so lost_ makes the next BeginFrame with a visible window
// try again.
bool PdrNativeRenderContext::Present() {
  if (swapChain_ != nullptr &&
      swapChain_->Present(nullptr, nullptr, ToHWND(window_), nullptr, 0) != D3DERR_DEVICELOST)
    return true;
  poco_debug(logger_, "Lost Direct3D Device...");
  ReleaseSurfaces();
  lost_ = true;
  return false;
}

} // namespace v::dx9
