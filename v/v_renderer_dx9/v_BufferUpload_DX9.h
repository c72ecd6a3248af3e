#pragma once

// What the DX9 vertex and index buffers share: the usage table and the
// upload of a framework buffer's CPU copy. Internal to the DX9 back-end.

#include "v/v_Buffer.h"
#include "v_renderer_dx9/d3d9_subset.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace v::dx9 {

// Static buffers are written once by the CPU, dynamic ones refilled often.
inline d3d9::DWORD BufferUsage(std::int32_t usage) {
  return usage == Buffer::DYNAMIC ? d3d9::D3DUSAGE_DYNAMIC : d3d9::D3DUSAGE_WRITEONLY;
}

// Direct3D 9 buffer lengths are 32-bit.
inline bool FitsBufferLength(std::uint64_t length) {
  return length > 0 && length <= std::numeric_limits<d3d9::UINT>::max();
}

// Copies `length` bytes of the buffer's CPU copy into the whole native
// buffer, locked with DISCARD, and clears the buffer's mark. A failed lock
// copies nothing and leaves the mark, so the next upload tries again.
template <class Native> void UploadBuffer(Native *native, std::uint64_t length, Buffer &buffer) {
  void *data = nullptr;
  if (native == nullptr || d3d9::FAILED(native->Lock(0, 0, &data, d3d9::D3DLOCK_DISCARD)))
    return;
  if (data != nullptr && buffer.GetData() != nullptr)
    std::memcpy(data, buffer.GetData(), static_cast<std::size_t>(length));
  native->Unlock();
  buffer.SetModified(false);
}

} // namespace v::dx9
