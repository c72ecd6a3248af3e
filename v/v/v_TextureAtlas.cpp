/*
 * Packs small images into one growing texture and reports where each one lies. The packer hands
 * out regions that include a border, and the pixels go into the texture resource's CPU copy, which
 * passes them on to the device. When a region lies below the present rows, the grow handler runs
 * first, then the resource grows, and then the factor for vertical texture coordinates changes.
 */
#include "v/v_TextureAtlas.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v {

namespace {

float Inverse(std::int32_t side) {
  return side > 0 ? 1.0f / static_cast<float>(side) : 0.0f;
}

} // namespace

TextureAtlas::TextureAtlas(const Size &size, TextureFormat format)
    : width_(size.width), height_(size.height),
      textureHeight_(std::min(size.height, kFirstTextureRows)), inverseWidth_(Inverse(width_)),
      inverseTextureHeight_(Inverse(textureHeight_)),
      resourceId_(Poco::format("%016LX", static_cast<Poco::UInt64>(
                                             reinterpret_cast<std::uintptr_t>(this)))),
      packer_(size.width, size.height) {
  // The resource must keep a CPU copy (the true below), because GrowHeight and UpdateRegion do
  // nothing without one.
  Resources &resources = Resources::GetInstance();
  resources.CreateTextureResource(resourceId_, 0, format, width_, textureHeight_, size.depth, 0,
                                  true, 0);
  texture_.reset(resources.GetTexture2D(resourceId_));
}

TextureAtlas::~TextureAtlas() {
  Resources::GetInstance().RemoveResource(resourceId_);
  texture_.reset();
}

TextureResource *TextureAtlas::GetResource() const {
  return texture_ ? texture_->GetResource() : nullptr;
}

std::int32_t TextureAtlas::AddRegion(glm::ivec2 size, const void *pixels) {
  if (size.x < 0 || size.y < 0)
    return -1;
  // Two extra pixels each way make the border: a 10x12 image takes a 12x14 region.
  const std::int32_t index = packer_.Insert(size.x + 2, size.y + 2);
  if (index < 0 || !pixels || size.x == 0 || size.y == 0)
    return index;
  const SkylinePacker::Region &r = packer_.GetRegion(static_cast<std::size_t>(index));
  if (r.y + r.height > textureHeight_ && !GrowTo(r.y + r.height))
    return -1;
  if (TextureResource *resource = GetResource())
    resource->UpdateRegion(r.x + 1, r.y + 1, size.x, size.y, pixels);
  return index;
}

bool TextureAtlas::GrowTo(std::int32_t bottom) {
  // Starting from at least 1 keeps the doubling from looping forever at 0. From 256 rows, a bottom
  // of 700 gives 512, then 1024, cut to the atlas height if that is less.
  std::int32_t rows = std::max(textureHeight_, 1);
  while (rows < bottom)
    rows *= 2;
  rows = std::min(rows, height_);
  if (growHandler_)
    growHandler_();
  TextureResource *resource = GetResource();
  if (resource != nullptr && !resource->GrowHeight(rows))
    return false;
  // Set only after the resource has grown, so a failed growth leaves the coordinates matching the
  // old rows.
  textureHeight_ = rows;
  inverseTextureHeight_ = Inverse(rows);
  return true;
}

// Takes the border off again: a 12x14 region at 1,1 gives {2, 2, 10, 12}. The index must be one
// that AddRegion gave, not its -1.
glm::ivec4 TextureAtlas::GetRect(std::int32_t index) const {
  const SkylinePacker::Region &r = packer_.GetRegion(static_cast<std::size_t>(index));
  return {r.x + 1, r.y + 1, r.width - 2, r.height - 2};
}

glm::vec4 TextureAtlas::GetUV(std::int32_t index) const {
  const SkylinePacker::Region &r = packer_.GetRegion(static_cast<std::size_t>(index));
  return {static_cast<float>(r.x + 1) * inverseWidth_,
          static_cast<float>(r.y + 1) * inverseTextureHeight_,
          static_cast<float>(r.x + r.width - 1) * inverseWidth_,
          static_cast<float>(r.y + r.height - 1) * inverseTextureHeight_};
}

void TextureAtlas::Reset() {
  packer_.Reset();
}

} // namespace v
