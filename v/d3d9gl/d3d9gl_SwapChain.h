#pragma once

// A swap chain: a back buffer the device draws into, and the window it is
// presented in, whose context shares the hidden window's objects. Internal
// to the layer.

#include "d3d9gl/d3d9gl_Object.h"

#include <memory>

struct GLFWwindow;

namespace v::d3d9gl {

class Device;
class Surface;

class SwapChain : public Unknown<d3d9::IDirect3DSwapChain9> {
public:
  // Null (logged) when the back buffer cannot be made.
  static SwapChain *Create(Device &device, const d3d9::D3DPRESENT_PARAMETERS &parameters);
  ~SwapChain() override;

  // Copies the whole back buffer into the whole window, turned right side
  // up (the back buffer keeps its top row first), and swaps the window's
  // buffers. D3DERR_DEVICELOST while the device is lost.
  d3d9::HRESULT Present(const d3d9::RECT *pSourceRect, const d3d9::RECT *pDestRect,
                        d3d9::HWND hDestWindowOverride, const d3d9::RGNDATA *pDirtyRegion,
                        d3d9::DWORD dwFlags) override;
  d3d9::HRESULT GetBackBuffer(d3d9::UINT iBackBuffer, d3d9::D3DBACKBUFFER_TYPE Type,
                              d3d9::IDirect3DSurface9 **ppBackBuffer) override;

private:
  SwapChain(Device &device, const d3d9::D3DPRESENT_PARAMETERS &parameters);

  Device &device_;
  d3d9::D3DPRESENT_PARAMETERS parameters_;
  std::unique_ptr<Surface> backBuffer_;
  // A multisampled back buffer is resolved here first.
  std::uint32_t resolveTexture_ = 0;
  std::uint32_t resolveFramebuffer_ = 0;
  std::uint32_t backFramebuffer_ = 0;
};

} // namespace v::d3d9gl
