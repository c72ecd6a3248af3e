#pragma once

#include "v/v_ShaderTypes.h"
#include "v/v_SkylinePacker.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {

class Texture2D;
class TextureResource;

// One texture shared by many small images (glyphs, the white block of solid
// fills, small caller images), placed by a skyline packer. Every image gets
// a one-pixel empty border so that filtering never bleeds a neighbour in, and
// the outermost row and column of the texture stay unused.
//
// The texture resource lives in the resource manager under an id made from
// this object's address; the atlas removes it when destroyed. Uploads go
// through the render context current on the calling thread (or reach the
// device at the next use when there is none).
//
// Images are placed in the full width x height, but the texture holds only
// the rows in use so far: it starts with at most kFirstTextureRows rows and
// doubles its rows when an image lands below them (a texture of the full
// size costs its whole memory before the first glyph). Pixel positions never
// move; texture coordinates are relative to the texture's rows, so they
// change when it grows (see SetGrowHandler).
class TextureAtlas {
public:
  struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 1; // bytes per pixel
  };

  TextureAtlas(const Size &size, TextureFormat format);
  ~TextureAtlas();

  TextureAtlas(const TextureAtlas &) = delete;
  TextureAtlas &operator=(const TextureAtlas &) = delete;

  static constexpr std::int32_t kFirstTextureRows = 256;

  // Reserves room for a width x height image and writes `pixels` (rows of
  // `width` pixels, no gap) into it; without pixels the room is reserved and
  // nothing is uploaded. Grows the texture when the room lies below its rows.
  // The region index, or -1 when there is no room (or no memory to grow).
  std::int32_t AddRegion(glm::ivec2 size, const void *pixels);

  // Called before the texture grows, while it still has its old rows: what
  // was queued with texture coordinates of the old size must be drawn now.
  void SetGrowHandler(std::function<void()> handler) { growHandler_ = std::move(handler); }

  // The image rectangle {x, y, width, height} of a region, inside its border.
  glm::ivec4 GetRect(std::int32_t index) const;
  // The texture coordinates {s0, t0, s1, t1} of the image rectangle's outer
  // pixel edges, for the texture's present rows.
  glm::vec4 GetUV(std::int32_t index) const;

  // Forgets every region; the texture keeps its pixels until new images
  // overwrite them.
  void Reset();

  // The size images are placed in.
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // The rows the texture holds now (at most GetHeight()).
  std::int32_t GetTextureHeight() const { return textureHeight_; }
  Texture2D *GetTexture() const { return texture_.get(); }
  TextureResource *GetResource() const;
  const std::string &GetResourceId() const { return resourceId_; }
  const SkylinePacker &GetPacker() const { return packer_; }

private:
  // Doubles the texture's rows until `bottom` rows fit; false when the
  // memory for them is missing.
  bool GrowTo(std::int32_t bottom);

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t textureHeight_;
  float inverseWidth_;
  float inverseTextureHeight_;
  std::function<void()> growHandler_;
  std::string resourceId_;
  std::unique_ptr<Texture2D> texture_;
  SkylinePacker packer_;
};

} // namespace v
