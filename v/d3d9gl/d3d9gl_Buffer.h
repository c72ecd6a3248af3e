#pragma once

// Vertex and index buffers: a GL buffer and the CPU copy that a lock hands
// out. An unlock writes the locked range back; a DISCARD lock orphans the
// GL buffer and refills it whole, so a buffer refilled every frame never
// waits for draws still reading the old contents. Internal to the layer.

#include "d3d9gl/d3d9gl_Object.h"

#include <cstdint>
#include <vector>

namespace v::d3d9gl {

template <class I> class Buffer : public Unknown<I> {
public:
  // Null (logged) for a length of 0.
  Buffer(d3d9::UINT length, d3d9::DWORD usage, d3d9::D3DPOOL pool);
  ~Buffer() override;

  // Size 0 with offset 0: the whole buffer. One lock at a time.
  d3d9::HRESULT Lock(d3d9::UINT OffsetToLock, d3d9::UINT SizeToLock, void **ppbData,
                     d3d9::DWORD Flags) override;
  d3d9::HRESULT Unlock() override;

  std::uint32_t GetName() const { return name_; }
  d3d9::UINT GetLength() const { return static_cast<d3d9::UINT>(bytes_.size()); }

private:
  std::uint32_t name_ = 0;
  d3d9::DWORD usage_;
  std::vector<std::uint8_t> bytes_;
  bool locked_ = false;
  d3d9::UINT lockOffset_ = 0;
  d3d9::UINT lockSize_ = 0;
  d3d9::DWORD lockFlags_ = 0;
};

class VertexBuffer : public Buffer<d3d9::IDirect3DVertexBuffer9> {
public:
  using Buffer::Buffer;
};

class IndexBuffer : public Buffer<d3d9::IDirect3DIndexBuffer9> {
public:
  IndexBuffer(d3d9::UINT length, d3d9::DWORD usage, d3d9::D3DPOOL pool, d3d9::D3DFORMAT format)
      : Buffer(length, usage, pool), format_(format) {}
  // 2 or 4.
  d3d9::UINT GetIndexSize() const { return format_ == d3d9::D3DFMT_INDEX16 ? 2 : 4; }

private:
  d3d9::D3DFORMAT format_;
};

} // namespace v::d3d9gl
