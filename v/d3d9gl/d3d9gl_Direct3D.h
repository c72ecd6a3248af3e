#pragma once

// The layer's interface object: the adapter is the GL context of the hidden
// window. Internal to the layer.

#include "d3d9gl/d3d9gl_Object.h"

namespace v::d3d9gl {

class Direct3D : public Unknown<d3d9::IDirect3D9> {
public:
  Direct3D();

  // Shader model 3.0, 16 simultaneous textures, min(GL_MAX_DRAW_BUFFERS, 4)
  // render targets.
  d3d9::HRESULT GetDeviceCaps(d3d9::UINT Adapter, d3d9::D3DDEVTYPE DeviceType,
                              d3d9::D3DCAPS9 *pCaps) override;
  // "Direct3D 9 on OpenGL (<GL_RENDERER>)".
  d3d9::HRESULT GetAdapterIdentifier(d3d9::UINT Adapter, d3d9::DWORD Flags,
                                     d3d9::D3DADAPTER_IDENTIFIER9 *pIdentifier) override;
  // Every count from 2 up to GL_MAX_SAMPLES (at most 16); none is always
  // there.
  d3d9::HRESULT CheckDeviceMultiSampleType(d3d9::UINT Adapter, d3d9::D3DDEVTYPE DeviceType,
                                           d3d9::D3DFORMAT SurfaceFormat, d3d9::BOOL Windowed,
                                           d3d9::D3DMULTISAMPLE_TYPE MultiSampleType,
                                           d3d9::DWORD *pQualityLevels) override;
  d3d9::HRESULT CreateDevice(d3d9::UINT Adapter, d3d9::D3DDEVTYPE DeviceType,
                             d3d9::HWND hFocusWindow, d3d9::DWORD BehaviorFlags,
                             d3d9::D3DPRESENT_PARAMETERS *pPresentationParameters,
                             d3d9::IDirect3DDevice9 **ppReturnedDeviceInterface) override;

  static constexpr d3d9::DWORD kMaxTextures = 16;
  static constexpr int kMaxRenderTargets = 4;
  // Render targets this adapter binds at once.
  static int RenderTargetSlots();
  // True for no multisampling and for 2 up to GL_MAX_SAMPLES (at most 16).
  static bool SupportsSamples(d3d9::DWORD samples);
};

} // namespace v::d3d9gl
