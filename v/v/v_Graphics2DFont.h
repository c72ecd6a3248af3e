#pragma once

#include <cstdint>
#include <unordered_map>

// FreeType's handle types, declared as FreeType does, so that this header
// needs none of its headers.
typedef struct FT_FaceRec_ *FT_Face;

namespace v {

// One rasterised glyph of one font at one pixel size.
struct Glyph {
  // Atlas texture coordinates of the bitmap's left, right, top and bottom
  // edges.
  float s0 = 0.0f;
  float s1 = 0.0f;
  float t0 = 0.0f;
  float t1 = 0.0f;
  // The advance in whole pixels.
  float advanceX = 0.0f;
  float advanceY = 0.0f;
  // The bitmap's top-left pixel in the atlas.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The bitmap's offset from the pen position; top counts up from the
  // baseline.
  std::int32_t left = 0;
  std::int32_t top = 0;
};

// The line metrics of one font at one pixel size (the face's design metrics
// scaled linearly, not the hinted ones) and its glyph cache.
struct FontMetrics {
  float lineHeight = 0.0f;
  float lineGap = 0.0f;
  float ascender = 0.0f;
  float descender = 0.0f; // negative below the baseline
  // Node-based, so a glyph's address stays put while others are added.
  std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// One font registered with the font system: its FreeType face and what was
// cached for each pixel size. Owned by Graphics2DResources, which releases
// the face.
class Graphics2DFont {
public:
  Graphics2DFont(FT_Face face, std::int32_t id);
  ~Graphics2DFont();

  Graphics2DFont(const Graphics2DFont &) = delete;
  Graphics2DFont &operator=(const Graphics2DFont &) = delete;

  // Sets the face's pixel size only when it differs from the current one.
  void SetPixelSize(std::int32_t size);
  // -1 until a size was set.
  std::int32_t GetPixelSize() const { return pixelSize_; }
  // How many times the face's size was actually changed.
  std::uint64_t GetPixelSizeChanges() const { return pixelSizeChanges_; }

  FT_Face GetFace() const { return face_; }
  std::int32_t GetId() const { return id_; }
  bool IsFixedWidth() const { return fixedWidth_; }

  // Per pixel size; emptied when the glyph cache is reset.
  std::unordered_map<std::int32_t, FontMetrics> sizes;

private:
  FT_Face face_;
  std::int32_t pixelSize_ = -1;
  std::int32_t id_;
  bool fixedWidth_;
  std::uint64_t pixelSizeChanges_ = 0;
};

} // namespace v
