/*
 * Keeps a ring of equal textures in step with their entries in the resource manager. Construction
 * registers one resource per slot under an id made from the ring's address and the slot number,
 * and wraps each in a texture the ring owns. Advancing moves an index and copies no pixels;
 * lookups count backwards from that index. A size change replaces all the textures, so pointers
 * obtained earlier must not be used afterwards.
 */
#include "v/v_TextureBuffer.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

namespace v {

TextureBuffer::TextureBuffer(std::uint64_t count, std::int32_t kind, TextureFormat format,
                             const Size &size, std::int32_t usage, bool keepData,
                             std::uint32_t flags)
    : count_(count), kind_(kind), format_(format), size_(size), usage_(usage), keepData_(keepData),
      flags_(flags) {
  CreateTextures();
}

TextureBuffer::~TextureBuffer() {
  DestroyTextures();
}

void TextureBuffer::CreateTextures() {
  // The ring's own address makes its ids differ from every other living
  // ring's.
  const std::string prefix = Poco::format(
      "TextureBuffer.%016LX.", static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(this)));
  Resources &resources = Resources::GetInstance();
  textures_.reserve(count_);
  for (std::uint64_t i = 0; i < count_; ++i) {
    const std::string id = prefix + std::to_string(i);
    resources.CreateTextureResource(id, kind_, format_, size_.width, size_.height, size_.depth,
                                    usage_, keepData_, flags_);
    textures_.emplace_back(resources.GetTexture2D(id));
  }
}

void TextureBuffer::DestroyTextures() {
  Resources &resources = Resources::GetInstance();
  for (auto &texture : textures_) {
    // A resource that someone removed already has nothing left to remove.
    if (TextureResource *resource = texture->GetResource()) {
      // Copied first, so that the id passed on does not depend on the resource surviving its own
      // removal.
      const std::string id = resource->GetId();
      resources.RemoveResource(id);
    }
  }
  textures_.clear();
}

void TextureBuffer::Advance() {
  // An empty ring would otherwise take the remainder by zero.
  if (count_ == 0) {
    return;
  }
  index_ = (index_ + 1) % count_;
}

Texture2D *TextureBuffer::GetCurrent() const {
  return GetAt(0);
}

Texture2D *TextureBuffer::GetPrevious() const {
  return GetAt(1);
}

Texture2D *TextureBuffer::GetAt(std::uint64_t n) const {
  if (textures_.empty()) {
    return nullptr;
  }
  if (n >= count_) {
    n = 0;
  }
  // Adding the count before subtracting keeps the unsigned value from wrapping below zero: with 3
  // textures, index 0 and n = 1, (0 + 3 - 1) % 3 gives 2.
  return textures_[(index_ + count_ - n) % count_].get();
}

void TextureBuffer::SetSize(const Size &size) {
  if (size == size_) {
    return;
  }
  // The old resources must go first, because the new ones get the same ids. The index is kept and
  // stays valid, as the count does not change.
  DestroyTextures();
  size_ = size;
  CreateTextures();
}

} // namespace v
