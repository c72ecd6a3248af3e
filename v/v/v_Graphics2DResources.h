#pragma once

#include "v/v_Graphics2DFont.h"

#include <Poco/Logger.h>

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

typedef struct FT_LibraryRec_ *FT_Library;

namespace v {

class TextureAtlas;

// A small caller image packed into the glyph atlas.
struct AtlasImage {
  std::int32_t id = 0;
  std::int32_t x = 0; // top-left pixel in the atlas
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float s0 = 0.0f;
  float s1 = 0.0f;
  float t0 = 0.0f;
  float t1 = 0.0f;
};

// The process-wide font system of the 2D renderer. It registers fonts by name
// (the first registration of a name wins; ids start at 1 and the built-in
// "font-internal" takes it), keeps per font and pixel size the line metrics
// and the rasterised glyphs, and packs every glyph bitmap into one shared
// single-channel atlas whose region 0 is a 3 x 3 white block for solid fills.
//
// Pointers to FontMetrics, Glyph and AtlasImage records stay valid until the
// glyph cache is reset (the atlas ran full, or ResetGlyphCache) or the atlas
// is released with the device: use them at once and keep none. Main thread only; only the construction is
// thread-safe.
//
// When a glyph does not fit, the caches and the atlas are emptied and the
// glyph is rasterised once more into the emptied atlas; before the reset the
// atlas-reset handlers run, so that a 2D renderer can draw what it queued with
// the old atlas contents first.
class Graphics2DResources {
public:
  static Graphics2DResources &GetInstance();

  Graphics2DResources(const Graphics2DResources &) = delete;
  Graphics2DResources &operator=(const Graphics2DResources &) = delete;

  // Registers a font held in memory, which must outlive the process's use of
  // it (it is not copied). The font id, or -1 on failure. A name registered
  // before returns its id and loads nothing.
  std::int32_t LoadFontFromMemory(const std::string &name, const void *data, std::size_t size);
  // The same for a font file; the path is the name. `faceIndex` picks the
  // face of a font collection; a collection's faces are registered as
  // "<path>#<index>" beyond the first.
  std::int32_t LoadFontFromFile(const std::string &path, long faceIndex = 0);

  // The font of an id, or none.
  Graphics2DFont *GetFont(std::int32_t id) const;

  // Whether the font's character map has a glyph for the code point;
  // rasterises nothing and leaves the face's pixel size alone.
  bool HasGlyph(const Graphics2DFont *font, std::uint32_t code) const;

  // The font's metrics at a pixel size, made on first use; none without a
  // font.
  FontMetrics *GetFontMetrics(Graphics2DFont *font, std::int32_t pixelSize);

  // The cached or newly rasterised glyph; none without a font, for a code
  // point the font lacks (nothing is cached, so fallbacks can be tried),
  // when rasterising fails, or when it fits not even an emptied atlas. Such
  // a glyph is remembered as missing with one warning: asked again, it
  // neither empties the atlas nor is rasterised again, until the atlas goes
  // with the device.
  const Glyph *GetGlyph(Graphics2DFont *font, std::int32_t pixelSize, std::uint32_t code);

  // Packs an 8-bit single-channel image into the atlas; its image id, or -1
  // when there is no room. Its atlas area may be overwritten by glyphs after
  // a reset of the glyph cache.
  std::int32_t AddImage(const void *pixels, std::int32_t width, std::int32_t height);
  const AtlasImage *GetImage(std::int32_t id) const;

  // Empties every font's metrics and glyphs and the atlas, and adds the white
  // block again; returns its region index.
  std::int32_t ResetGlyphCache();

  // Handlers run before the atlas is emptied because a glyph did not fit.
  // The returned key removes the handler again.
  using ResetHandler = std::function<void()>;
  std::int32_t AddAtlasResetHandler(ResetHandler handler);
  void RemoveAtlasResetHandler(std::int32_t key);

  // Counts the resets of the glyph cache and the growths of the atlas
  // (which move texture coordinates): a caller that collected glyphs while
  // the count changed must collect them again.
  std::uint64_t GetResetCount() const { return resetCount_; }

  // The atlas, made anew (at the default device's size) when the device's
  // release took the last one.
  TextureAtlas *GetAtlas() { return &Atlas(); }
  // A point inside the white block, in texture coordinates.
  glm::vec2 GetWhiteTexel() {
    Atlas();
    return whiteTexel_;
  }
  // The same without making an atlas: the last one's while there is none.
  const glm::vec2 &GetCurrentWhiteTexel() const { return whiteTexel_; }

  // The process-wide ordered list of fonts searched for glyphs that the
  // requested font lacks.
  const std::vector<std::int32_t> &GetFallbackFonts() const { return fallbackFonts_; }
  void AddFallbackFont(std::int32_t id);

  // The largest atlas side; smaller when the device's textures are.
  static constexpr std::int32_t kMaxAtlasSide = 4096;

private:
  Graphics2DResources();
  ~Graphics2DResources();

  void InitFontSystem();
  void InitRenderResources();
  // The device's release handler: the atlas goes, and with it every glyph
  // and image record (the fonts stay); the next use makes a new atlas.
  void ReleaseRenderResources();
  TextureAtlas &Atlas();
  // AddRegion of the atlas; when the atlas grew for the region, every
  // texture coordinate held here follows it.
  std::int32_t AddToAtlas(glm::ivec2 size, const void *pixels);
  void OnAtlasGrown(std::int32_t oldRows);
  void UpdateWhiteTexel();
  // Registers an opened face under a name; -1 (and the face released) when
  // it has no Unicode character map.
  std::int32_t RegisterFace(const std::string &name, FT_Face face);
  // The glyph of the code rasterised into the atlas; none when it cannot be
  // loaded, or (with `full` set) when the atlas has no room.
  const Glyph *Rasterise(Graphics2DFont *font, std::int32_t pixelSize, std::uint32_t code,
                         bool &full);
  void EmptyCaches();
  // Remembers a glyph that fits not even an emptied atlas, with one warning.
  void RememberOversized(const Graphics2DFont *font, std::int32_t pixelSize, std::uint32_t code);

  std::int32_t nextImageId_ = 1;
  std::unordered_map<std::int32_t, AtlasImage> images_;
  FT_Library library_ = nullptr;
  std::int32_t nextFontId_ = 1;
  std::unordered_map<std::string, std::int32_t> fontIds_;
  std::unordered_map<std::int32_t, std::unique_ptr<Graphics2DFont>> fonts_;
  // Released with the device (ReleaseRenderResources) and made again on the
  // next use; never destroyed at exit: the process outlives every user of
  // its texture, and its resource manager may be gone by then.
  TextureAtlas *atlas_ = nullptr;
  std::int32_t releaseHandler_ = 0;
  glm::vec2 whiteTexel_{0.0f, 0.0f};
  std::vector<std::int32_t> fallbackFonts_;
  std::uint64_t resetCount_ = 0;
  std::int32_t nextHandlerKey_ = 1;
  std::map<std::int32_t, ResetHandler> resetHandlers_;
  // (font, pixel size, code) of the glyphs too large for the atlas; fonts
  // are never unregistered, so the pointers stay valid.
  std::set<std::tuple<const Graphics2DFont *, std::int32_t, std::uint32_t>> oversized_;
  Poco::Logger &logger_;
};

// Appends a font id to the fallback list; -1 is ignored.
void AddFallbackFont(std::int32_t id);

} // namespace v
