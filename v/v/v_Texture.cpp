/*
 * Builds the textures that draws bind out of links to texture resources, without touching pixels
 * itself. A 2D texture asks its linked resource for its size on each call, while arrays and cubes
 * hold one link per layer or face. The format is fixed at construction, so it stays even when a
 * resource goes away. Destroying an array or a cube also tells the default device to drop what it
 * keeps for that object.
 */
#include "v/v_Texture.h"

#include "v/v_RenderDevice.h"
#include "v/v_TextureResource.h"

namespace v {

namespace {

// Array and cube textures are cached by the back-ends under their own
// address; a later object at the same address must not find that entry.
void ReleaseFromDevice(Texture *texture) {
  // Without a default device there is nothing to release, so a texture may outlive the device.
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseTextureObject(texture);
  }
}

TextureFormat FormatOf(const TextureResource *resource) {
  return resource ? resource->GetFormat() : TextureFormat::None;
}

} // namespace

// Folds the five settings in a fixed order, mixing the shifted key so far into each step. From key
// 0, a minFilter of 1 gives 2654435761 + 2654435769 = 5308871530 after the first step. Reordering
// the list would change the keys.
std::uint64_t SamplerState::GetKey() const {
  std::uint64_t key = 0;
  for (std::int32_t value : {minFilter, magFilter, wrapS, wrapT, compare}) {
    // Widened with its sign; unsigned arithmetic wraps modulo 2^64.
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    key ^= v * 2654435761ull + 2654435769ull + (key << 6) + (key >> 2);
  }
  return key;
}

Texture::Texture(TextureKind kind, TextureFormat format, std::int32_t reserved)
    : format_(format), kind_(kind), reserved_(reserved) {}

Texture::~Texture() = default;

Texture2D::Texture2D(TextureResource *resource)
    : Texture(TextureKind::Texture2D, FormatOf(resource)), resource_(resource) {}

Texture2D::~Texture2D() = default;

std::int32_t Texture2D::GetWidth() const {
  const TextureResource *resource = resource_.Get();
  return resource ? resource->GetWidth() : 0;
}

std::int32_t Texture2D::GetHeight() const {
  const TextureResource *resource = resource_.Get();
  return resource ? resource->GetHeight() : 0;
}

std::int32_t Texture2D::GetDepth() const {
  const TextureResource *resource = resource_.Get();
  return resource ? resource->GetDepth() : 0;
}

Texture2DArray::Texture2DArray(std::uint32_t layers, std::int32_t width, std::int32_t height,
                               TextureFormat format)
    : Texture(TextureKind::Texture2DArray, format), width_(width), height_(height),
      layers_(layers) {}

Texture2DArray::~Texture2DArray() {
  ReleaseFromDevice(this);
}

void Texture2DArray::SetLayer(std::uint32_t index, TextureResource *resource) {
  if (index < layers_.size()) {
    layers_[index].Set(resource);
  }
}

TextureResource *Texture2DArray::GetLayer(std::uint32_t index) const {
  return index < layers_.size() ? layers_[index].Get() : nullptr;
}

TextureCube::TextureCube(TextureResource *face0, TextureResource *face1, TextureResource *face2,
                         TextureResource *face3, TextureResource *face4, TextureResource *face5)
    : TextureCube(
          std::array<TextureResource *, kFaceCount>{face0, face1, face2, face3, face4, face5}) {}

TextureCube::TextureCube(const std::array<TextureResource *, kFaceCount> &faces)
    : Texture(TextureKind::Cube, FormatOf(faces[0])) {
  for (std::size_t i = 0; i < kFaceCount; ++i) {
    faces_[i].Set(faces[i]);
  }
}

// An empty vector gives format None, since faces[0] must not be read then.
TextureCube::TextureCube(const std::vector<TextureResource *> &faces)
    : Texture(TextureKind::Cube, FormatOf(faces.empty() ? nullptr : faces[0])) {
  // Both bounds matter: four entries leave faces 4 and 5 unlinked, and entries past the sixth are
  // ignored.
  for (std::size_t i = 0; i < kFaceCount && i < faces.size(); ++i) {
    faces_[i].Set(faces[i]);
  }
}

TextureCube::~TextureCube() {
  ReleaseFromDevice(this);
}

TextureResource *TextureCube::GetFace(std::size_t index) const {
  return index < kFaceCount ? faces_[index].Get() : nullptr;
}

} // namespace v
