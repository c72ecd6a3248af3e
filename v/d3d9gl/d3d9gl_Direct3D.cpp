/*
 * Answers adapter queries from the limits Host read out of the GL context, and creates devices on
 * request. The queries need an installed host that has been opened; until then its limits are
 * still the initial 1. Arguments outside the default adapter and hardware device type end in
 * Refuse, which logs the reason and supplies the error result.
 */
#include "d3d9gl/d3d9gl_Direct3D.h"

#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_Host.h"

#include <algorithm>
#include <cstdio>

namespace v::d3d9gl {

using namespace d3d9;

Direct3D::Direct3D() : Unknown(false) {}

// Host clamps the GL limit to at least 1, so the result lies between 1 and 4: a limit of 8 gives
// 4, a limit of 2 gives 2.
int Direct3D::RenderTargetSlots() {
  return std::min(Host::Get().GetMaxDrawBuffers(), kMaxRenderTargets);
}

// With a GL limit of 8, 0 and 2 to 8 pass while 1 and 9 fail; with a limit of 1 only 0 passes.
bool Direct3D::SupportsSamples(DWORD samples) {
  const auto most = static_cast<DWORD>(std::min(Host::Get().GetMaxSamples(), 16));
  return samples == 0 || (samples >= 2 && samples <= most);
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) {
  if (Adapter != D3DADAPTER_DEFAULT || DeviceType != D3DDEVTYPE_HAL || pCaps == nullptr)
    return Refuse("GetDeviceCaps", "only the default adapter's hardware device exists");
  *pCaps = D3DCAPS9{};
  pCaps->MaxSimultaneousTextures = kMaxTextures;
  pCaps->NumSimultaneousRTs = static_cast<DWORD>(RenderTargetSlots());
  // The low word carries the version, 0x0300 for 3.0; the high word tells vertex from pixel
  // shaders.
  pCaps->VertexShaderVersion = 0xFFFE0300u;
  pCaps->PixelShaderVersion = 0xFFFF0300u;
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9 *pIdentifier) {
  if (Adapter != D3DADAPTER_DEFAULT || pIdentifier == nullptr)
    return Refuse("GetAdapterIdentifier", "only the default adapter exists");
  *pIdentifier = D3DADAPTER_IDENTIFIER9{};
  std::snprintf(pIdentifier->Description, sizeof pIdentifier->Description,
                "Direct3D 9 on OpenGL (%s)", Host::Get().GetRenderer().c_str());
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, BOOL,
                                             D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD *pQualityLevels) {
  if (Adapter != D3DADAPTER_DEFAULT || DeviceType != D3DDEVTYPE_HAL)
    return Refuse("CheckDeviceMultiSampleType", "only the default adapter's hardware device");
  // An unsupported count is an ordinary answer, so it bypasses Refuse and its log line and leaves
  // pQualityLevels unwritten.
  if (!SupportsSamples(MultiSampleType))
    return D3DERR_NOTAVAILABLE;
  if (pQualityLevels != nullptr)
    *pQualityLevels = 1;
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND, DWORD,
                               D3DPRESENT_PARAMETERS *pPresentationParameters,
                               IDirect3DDevice9 **ppReturnedDeviceInterface) {
  if (ppReturnedDeviceInterface == nullptr)
    return Refuse("CreateDevice", "no output");
  *ppReturnedDeviceInterface = nullptr;
  // The output is already null here, so a refused call leaves no stale pointer behind.
  if (Adapter != D3DADAPTER_DEFAULT || DeviceType != D3DDEVTYPE_HAL ||
      pPresentationParameters == nullptr)
    return Refuse("CreateDevice", "only the default adapter's hardware device exists");
  auto *device = new Device(*pPresentationParameters);
  *ppReturnedDeviceInterface = device;
  return D3D_OK;
}

} // namespace v::d3d9gl
