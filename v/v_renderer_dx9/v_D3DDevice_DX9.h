#pragma once

// How the DX9 objects reach the Direct3D 9 device, and how they name
// objects in logs and property maps. Internal to the DX9 back-end.

#include "v/v_RenderDevice.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <Poco/Types.h>

#include <cstdint>

namespace v::dx9 {

// An object's address as the 64-bit integer that the logs' "ID[...]" and
// the property maps' "device" and "window" entries hold.
inline Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// The Direct3D 9 device that the render device's contexts published under
// "device"; null before the first context exists.
inline d3d9::IDirect3DDevice9 *GetD3DDevice(const RenderDevice &device) {
  return reinterpret_cast<d3d9::IDirect3DDevice9 *>(device.GetProperties().GetPointer("device", 0));
}

} // namespace v::dx9
