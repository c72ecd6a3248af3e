/*
 * Copies the caller's bytes and starts with one reference; the last Release deletes the blob, so
 * it must come from new.
 */
#include "hlsl9/hlsl9_Blob.h"

namespace v::hlsl9 {

Blob::Blob(const void *bytes, std::size_t size)
    : bytes_(static_cast<const std::uint8_t *>(bytes),
             static_cast<const std::uint8_t *>(bytes) + size) {}

d3d9::ULONG Blob::AddRef() {
  return ++refs_;
}

d3d9::ULONG Blob::Release() {
  const d3d9::ULONG left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

} // namespace v::hlsl9
