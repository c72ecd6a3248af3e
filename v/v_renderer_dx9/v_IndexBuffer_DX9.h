#pragma once

// The Direct3D 9 index buffer of one copy of a framework index buffer.
// Internal to the DX9 back-end.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstdint>

namespace v {
class RenderDevice;
class IndexBuffer;
} // namespace v

namespace v::dx9 {

// Made by the render device on first use, in the default pool, and filled
// from the framework buffer's CPU copy; afterwards only Update writes it. A
// buffer that could not be made logs once and stays without a native buffer
// (binding it binds none). 2-byte elements give 16-bit indices, any
// other size 32-bit ones. Owns its native buffer.
class PdrIndexBuffer {
public:
  PdrIndexBuffer(RenderDevice &device, IndexBuffer &buffer);
  ~PdrIndexBuffer();

  PdrIndexBuffer(const PdrIndexBuffer &) = delete;
  PdrIndexBuffer &operator=(const PdrIndexBuffer &) = delete;

  // Uploads the CPU copy when the framework buffer is marked modified.
  void Update(IndexBuffer &buffer);

  d3d9::IDirect3DIndexBuffer9 *GetNative() const { return native_; }
  std::uint64_t GetLength() const { return length_; }

private:
  d3d9::IDirect3DIndexBuffer9 *native_ = nullptr;
  std::uint64_t length_;
};

} // namespace v::dx9
