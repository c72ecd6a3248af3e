#pragma once

// The compiler's blobs: a copy of bytes with Direct3D's reference count.

#include "v_renderer_dx9/d3d9_subset.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace v::hlsl9 {

class Blob final : public d3d9::ID3DBlob {
public:
  Blob(const void *bytes, std::size_t size);

  d3d9::ULONG AddRef() override;
  // Deletes the blob with its last reference.
  d3d9::ULONG Release() override;
  void *GetBufferPointer() override { return bytes_.data(); }
  d3d9::SIZE_T GetBufferSize() override { return bytes_.size(); }

private:
  ~Blob() = default;

  std::vector<std::uint8_t> bytes_;
  std::atomic<d3d9::ULONG> refs_{1};
};

} // namespace v::hlsl9
