#pragma once

// What one DX9 render context needs from the window library and from
// Direct3D 9: its window, the swap chain that presents into it, the swap
// chain's back buffer and an optional depth-stencil surface. Internal to the
// DX9 back-end.

#include "v/v_VarMap.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <Poco/Logger.h>

namespace v::dx9 {

// The first context made in a process creates the Direct3D 9 interface
// object, the first one without the option "nodevice" the Direct3D 9 device;
// every later context uses those two, and neither is ever released.
//
// Options (read before anything is made; a value that does not convert
// throws the map's exception):
//   "undecorated"  bool   the window has no title bar or border
//   "multisample"  int    samples of the back buffer, when the adapter has them
//   "nodevice"     any    only the window and the interface object are made
//   "stencil", "depth"  int   present: a D24S8 depth-stencil surface is made
//                         when either value is above 0
// A window library that does not start, a window that does not open or a
// device that cannot be made end the process with exit code 1.
//
// The frame cycle is BeginFrame, drawing, EndFrame, Present. A present that
// finds the device lost drops the surfaces and the swap chain; BeginFrame
// makes them again once the render device has reset the device. Main thread
// only, like the device.
class PdrNativeRenderContext {
public:
  explicit PdrNativeRenderContext(const VarMap &options);
  // Releases what Release has not.
  ~PdrNativeRenderContext();

  PdrNativeRenderContext(const PdrNativeRenderContext &) = delete;
  PdrNativeRenderContext &operator=(const PdrNativeRenderContext &) = delete;

  // Releases the depth-stencil surface, the back buffer and the swap chain,
  // then destroys the window. The owner calls it right before deleting.
  void Release();
  // Direct3D 9 has no per-thread current context: nothing to do.
  void MakeCurrent() {}

  // False (and no scene begun) while the window has no pixels or no swap
  // chain could be made; after a resize or a loss the surfaces and the swap
  // chain are made again first.
  bool BeginFrame();
  void EndFrame();
  // False when the device was found lost (or there was no swap chain).
  bool Present();

  GLFWwindow *GetWindow() const { return window_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  bool IsLost() const { return lost_; }
  d3d9::IDirect3DSwapChain9 *GetSwapChain() const { return swapChain_; }
  d3d9::IDirect3DSurface9 *GetBackBuffer() const { return backBuffer_; }
  d3d9::IDirect3DSurface9 *GetDepthStencilSurface() const { return depthStencil_; }
  // The render device resets the device with its own context's.
  d3d9::D3DPRESENT_PARAMETERS &GetPresentParameters() { return presentParameters_; }

  // The process's interface object and device; null before the first
  // context made them (or under a runtime installed since).
  static d3d9::IDirect3D9 *GetDirect3D();
  static d3d9::IDirect3DDevice9 *GetDirect3DDevice();

private:
  // Creates the depth-stencil surface at the present parameters' size;
  // logs a failure and goes on without one.
  void CreateDepthStencilSurface();
  // Creates the swap chain and takes its back buffer; nothing on failure.
  void CreateSwapChain();
  void ReleaseSurfaces();

  GLFWwindow *window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool lost_ = false;
  d3d9::D3DPRESENT_PARAMETERS presentParameters_{};
  Poco::Logger &logger_;
  d3d9::IDirect3DSwapChain9 *swapChain_ = nullptr;
  d3d9::IDirect3DSurface9 *backBuffer_ = nullptr;
  d3d9::IDirect3DSurface9 *depthStencil_ = nullptr;
  // A depth-stencil surface was asked for: it is made again after a loss,
  // which released it, as after a resize.
  bool depthStencilWanted_ = false;
};

} // namespace v::dx9
