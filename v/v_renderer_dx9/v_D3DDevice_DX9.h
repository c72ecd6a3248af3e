#pragma once

// How the DX9 objects reach the Direct3D 9 device. Internal to the DX9
// back-end.

#include "v/v_RenderDevice.h"
#include "v_renderer_dx9/d3d9_subset.h"

namespace v::dx9 {

// The Direct3D 9 device that the render device's contexts published under
// "device"; null before the first context exists.
inline d3d9::IDirect3DDevice9 *GetD3DDevice(const RenderDevice &device) {
  return reinterpret_cast<d3d9::IDirect3DDevice9 *>(device.GetProperties().GetPointer("device", 0));
}

} // namespace v::dx9
