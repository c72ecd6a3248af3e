#include "v/v_Graphics2DResources.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_TextureAtlas.h"

#include <Poco/Format.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// The built-in font, embedded from data/fonts.
extern const unsigned char qv_data_builtin_sans_ttf[];
extern const std::size_t qv_data_builtin_sans_ttf_size;

namespace v {

namespace {

constexpr const char *kInternalFontName = "font-internal";
// Render the 8-bit coverage bitmap through the auto-hinter, whatever the
// font's own hinting says, so every font looks alike at small sizes.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT;

Poco::UInt64 AddressNumber(const void *p) {
  return static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

Graphics2DResources &Graphics2DResources::GetInstance() {
  static Graphics2DResources instance;
  return instance;
}

Graphics2DResources::Graphics2DResources() : logger_(Log::GetLogger("v.Graphics2DResources")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", AddressNumber(this)));
  InitFontSystem();
  InitRenderResources();
  releaseHandler_ = RenderDevice::AddReleaseHandler([this] { ReleaseRenderResources(); });
}

Graphics2DResources::~Graphics2DResources() {
  RenderDevice::RemoveReleaseHandler(releaseHandler_);
  const App *app = App::GetInstance();
  if (app && app->IsExiting()) {
    // The ending process takes the faces and the library with it.
    fonts_.clear();
    fontIds_.clear();
    return;
  }
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", AddressNumber(this)));
  for (auto &[id, font] : fonts_) {
    poco_debug(GetFrameworkLogger(),
               Poco::format("v.Graphics2DFont: DESTRUCT: ID[%?d]", AddressNumber(font.get())));
    if (font->GetFace())
      FT_Done_Face(font->GetFace());
    font.reset();
  }
  fonts_.clear();
  fontIds_.clear();
  if (library_)
    FT_Done_FreeType(library_);
  library_ = nullptr;
}

// --- initialisation -------------------------------------------------------------

void Graphics2DResources::InitFontSystem() {
  poco_notice(logger_, "InitFontSystem...");
  poco_debug(logger_, Poco::format("Init FreeType: %i.%i.%i...", FREETYPE_MAJOR, FREETYPE_MINOR,
                                   FREETYPE_PATCH));
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    poco_error(logger_, "Could not init freetype library!\n");
    return;
  }
  poco_notice(logger_, "Creating internal fonts...");
  LoadFontFromMemory(kInternalFontName, qv_data_builtin_sans_ttf, qv_data_builtin_sans_ttf_size);
  poco_notice(logger_, "Creating internal fonts... DONE!");
  poco_notice(logger_, "InitFontSystem... DONE!");
}

void Graphics2DResources::InitRenderResources() {
  poco_notice(logger_, "InitRenderResources...");
  std::int32_t side = kMaxAtlasSide;
  if (const RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    const std::int32_t deviceMax = device->GetCaps().MAX_TEXTURE_SIZE;
    if (deviceMax > 0)
      side = std::min(deviceMax, kMaxAtlasSide);
  } else {
    poco_warning(logger_, Poco::format("No render device yet; the texture atlas takes the "
                                       "largest size, %?d",
                                       side));
  }
  atlas_ = new TextureAtlas({side, side, 1}, TextureFormat::A8);
#if defined(__SANITIZE_ADDRESS__)
  // Left to the ending process on purpose (see the member); the leak
  // checker of a sanitizer build is told so.
  __lsan_ignore_object(atlas_);
#endif
  poco_notice(logger_, Poco::format("Created texture atlas of size %?d", side));
  // Queued primitives carry texture coordinates of the atlas's old rows:
  // they are drawn before it grows.
  atlas_->SetGrowHandler([this] {
    for (auto &[key, handler] : resetHandlers_)
      handler();
  });
  const std::vector<std::uint8_t> white(9, 255);
  atlas_->AddRegion({3, 3}, white.data());
  UpdateWhiteTexel();
  poco_notice(logger_, "InitRenderResources... DONE!");
}

void Graphics2DResources::UpdateWhiteTexel() {
  whiteTexel_ = {3.0f * (1.0f / static_cast<float>(atlas_->GetWidth())),
                 3.0f * (1.0f / static_cast<float>(atlas_->GetTextureHeight()))};
}

std::int32_t Graphics2DResources::AddToAtlas(glm::ivec2 size, const void *pixels) {
  TextureAtlas &atlas = Atlas();
  const std::int32_t rows = atlas.GetTextureHeight();
  const std::int32_t region = atlas.AddRegion(size, pixels);
  if (atlas.GetTextureHeight() != rows)
    OnAtlasGrown(rows);
  return region;
}

void Graphics2DResources::OnAtlasGrown(std::int32_t oldRows) {
  // Rows double: the factor is a power of two and the scaled coordinates are
  // exactly those of the new rows.
  const float scale =
      static_cast<float>(oldRows) / static_cast<float>(atlas_->GetTextureHeight());
  for (auto &[id, font] : fonts_) {
    for (auto &[pixelSize, metrics] : font->sizes) {
      for (auto &[code, glyph] : metrics.glyphs) {
        glyph.t0 *= scale;
        glyph.t1 *= scale;
      }
    }
  }
  for (auto &[id, image] : images_) {
    image.t0 *= scale;
    image.t1 *= scale;
  }
  UpdateWhiteTexel();
  // Text laid out while it grew holds the old coordinates: it is laid out
  // again, as after a reset.
  ++resetCount_;
  poco_debug(logger_, Poco::format("Texture atlas grown to %?dx%?d", atlas_->GetWidth(),
                                   atlas_->GetTextureHeight()));
}

void Graphics2DResources::ReleaseRenderResources() {
  if (!atlas_)
    return;
  poco_debug(logger_, "ReleaseRenderResources");
  // Every glyph and image lay in the atlas that goes: callers holding some
  // see the reset count move and collect them again.
  ++resetCount_;
  EmptyCaches();
  images_.clear();
  // The next device's atlas may be larger: what did not fit this one is
  // tried again there.
  oversized_.clear();
  delete atlas_;
  atlas_ = nullptr;
}

TextureAtlas &Graphics2DResources::Atlas() {
  if (!atlas_)
    InitRenderResources();
  return *atlas_;
}

// --- fonts ----------------------------------------------------------------------

std::int32_t Graphics2DResources::LoadFontFromMemory(const std::string &name, const void *data,
                                                     std::size_t size) {
  if (const auto it = fontIds_.find(name); it != fontIds_.end())
    return it->second;
  FT_Face face = nullptr;
  if (!library_ || !data ||
      FT_New_Memory_Face(library_, static_cast<const FT_Byte *>(data),
                         static_cast<FT_Long>(size), 0, &face) != 0) {
    poco_error(logger_, Poco::format("Could not open font from memory: '%s'", name));
    return -1;
  }
  return RegisterFace(name, face);
}

std::int32_t Graphics2DResources::LoadFontFromFile(const std::string &path, long faceIndex) {
  const std::string name = faceIndex == 0 ? path : path + "#" + std::to_string(faceIndex);
  if (const auto it = fontIds_.find(name); it != fontIds_.end())
    return it->second;
  FT_Face face = nullptr;
  if (!library_ || faceIndex < 0 || FT_New_Face(library_, path.c_str(), faceIndex, &face) != 0) {
    poco_error(logger_, Poco::format("Could not open font file: '%s'", path));
    return -1;
  }
  return RegisterFace(name, face);
}

std::int32_t Graphics2DResources::RegisterFace(const std::string &name, FT_Face face) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    poco_error(logger_, "Could not set Unicode character map");
    FT_Done_Face(face);
    return -1;
  }
  const std::int32_t id = nextFontId_++;
  fontIds_[name] = id;
  fonts_[id] = std::make_unique<Graphics2DFont>(face, id);
  return id;
}

Graphics2DFont *Graphics2DResources::GetFont(std::int32_t id) const {
  const auto it = fonts_.find(id);
  return it == fonts_.end() ? nullptr : it->second.get();
}

bool Graphics2DResources::HasGlyph(const Graphics2DFont *font, std::uint32_t code) const {
  return font && font->GetFace() && FT_Get_Char_Index(font->GetFace(), code) != 0;
}

void Graphics2DResources::AddFallbackFont(std::int32_t id) {
  if (id != -1)
    fallbackFonts_.push_back(id);
}

void AddFallbackFont(std::int32_t id) {
  Graphics2DResources::GetInstance().AddFallbackFont(id);
}

// --- metrics and glyphs ----------------------------------------------------------

FontMetrics *Graphics2DResources::GetFontMetrics(Graphics2DFont *font, std::int32_t pixelSize) {
  if (!font)
    return nullptr;
  if (const auto it = font->sizes.find(pixelSize); it != font->sizes.end())
    return &it->second;
  font->SetPixelSize(pixelSize);
  FontMetrics &metrics = font->sizes[pixelSize];
  const FT_Face face = font->GetFace();
  if (face && face->units_per_EM > 0) {
    // The design metrics scaled linearly: the hinted size metrics round to
    // whole pixels and would make line spacing jump between sizes.
    const double s = static_cast<double>(pixelSize) / static_cast<double>(face->units_per_EM);
    metrics.lineHeight = static_cast<float>(face->height * s);
    metrics.ascender = static_cast<float>(face->ascender * s);
    metrics.descender = static_cast<float>(face->descender * s);
    metrics.lineGap = metrics.lineHeight - metrics.ascender + metrics.descender;
  }
  return &metrics;
}

const Glyph *Graphics2DResources::GetGlyph(Graphics2DFont *font, std::int32_t pixelSize,
                                           std::uint32_t code) {
  if (!font)
    return nullptr;
  FontMetrics *metrics = GetFontMetrics(font, pixelSize);
  if (const auto it = metrics->glyphs.find(code); it != metrics->glyphs.end())
    return &it->second;
  if (oversized_.count({font, pixelSize, code}) != 0)
    return nullptr;

  bool full = false;
  const Glyph *glyph = Rasterise(font, pixelSize, code, full);
  if (!full)
    return glyph;
  // Larger than the whole atlas: emptying it would not help.
  if (oversized_.count({font, pixelSize, code}) != 0)
    return nullptr;

  poco_error(logger_, "Texture atlas FULL!");
  // Whatever was queued with the old atlas must be drawn before new glyphs
  // take its place.
  for (auto &[key, handler] : resetHandlers_)
    handler();
  ResetGlyphCache();
  // Once more into the emptied atlas; a glyph that does not fit even there
  // stays missing.
  glyph = Rasterise(font, pixelSize, code, full);
  if (!full)
    return glyph;
  RememberOversized(font, pixelSize, code);
  return nullptr;
}

void Graphics2DResources::RememberOversized(const Graphics2DFont *font, std::int32_t pixelSize,
                                            std::uint32_t code) {
  // Braced: the logging macro is an if statement of its own.
  if (oversized_.insert({font, pixelSize, code}).second) {
    poco_warning(logger_,
                 Poco::format("Glyph U+%04X at %d pixels does not fit the texture atlas; it stays "
                              "missing.",
                              static_cast<unsigned>(code), static_cast<int>(pixelSize)));
  }
}

const Glyph *Graphics2DResources::Rasterise(Graphics2DFont *font, std::int32_t pixelSize,
                                            std::uint32_t code, bool &full) {
  full = false;
  const FT_Face face = font->GetFace();
  if (!face)
    return nullptr;
  font->SetPixelSize(pixelSize);
  if (FT_Get_Char_Index(face, code) == 0)
    return nullptr;
  if (FT_Load_Char(face, code, kLoadFlags) != 0) {
    poco_error(logger_, "Could not load character\n");
    return nullptr;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap &bitmap = slot->bitmap;
  const auto width = static_cast<std::int32_t>(bitmap.width);
  const auto height = static_cast<std::int32_t>(bitmap.rows);
  // Not even an empty atlas takes a glyph that, with its one-pixel border,
  // is wider or taller than the atlas less its margin.
  if (width + 4 > Atlas().GetWidth() || height + 4 > Atlas().GetHeight()) {
    RememberOversized(font, pixelSize, code);
    full = true;
    return nullptr;
  }

  // Rows of the bitmap may be padded (its pitch); the atlas takes them
  // packed.
  const std::uint8_t *pixels = nullptr;
  std::vector<std::uint8_t> packed;
  if (width > 0 && height > 0 && bitmap.buffer) {
    if (bitmap.pitch == width) {
      pixels = bitmap.buffer;
    } else {
      packed.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t *src =
            bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
                : bitmap.buffer + static_cast<std::ptrdiff_t>(height - 1 - row) * -bitmap.pitch;
        std::copy(src, src + width, packed.begin() + static_cast<std::ptrdiff_t>(row) * width);
      }
      pixels = packed.data();
    }
  }

  const std::int32_t region = AddToAtlas({width, height}, pixels);
  if (region < 0) {
    full = true;
    return nullptr;
  }
  FontMetrics &metrics = *GetFontMetrics(font, pixelSize);
  Glyph &glyph = metrics.glyphs[code];
  glyph.width = width;
  glyph.height = height;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advanceX = static_cast<float>(slot->advance.x >> 6);
  glyph.advanceY = static_cast<float>(slot->advance.y >> 6);
  const glm::ivec4 rect = Atlas().GetRect(region);
  const glm::vec4 uv = Atlas().GetUV(region);
  glyph.x = rect.x;
  glyph.y = rect.y;
  glyph.s0 = uv.x;
  glyph.t0 = uv.y;
  glyph.s1 = uv.z;
  glyph.t1 = uv.w;
  return &glyph;
}

// --- images and resets ------------------------------------------------------------

std::int32_t Graphics2DResources::AddImage(const void *pixels, std::int32_t width,
                                           std::int32_t height) {
  const std::int32_t region = AddToAtlas({width, height}, pixels);
  if (region < 0)
    return -1;
  const glm::ivec4 rect = Atlas().GetRect(region);
  const glm::vec4 uv = Atlas().GetUV(region);
  const std::int32_t id = nextImageId_++;
  images_[id] = {id, rect.x, rect.y, width, height, uv.x, uv.z, uv.y, uv.w};
  return id;
}

const AtlasImage *Graphics2DResources::GetImage(std::int32_t id) const {
  const auto it = images_.find(id);
  return it == images_.end() ? nullptr : &it->second;
}

void Graphics2DResources::EmptyCaches() {
  for (auto &[id, font] : fonts_)
    font->sizes.clear();
}

std::int32_t Graphics2DResources::ResetGlyphCache() {
  ++resetCount_;
  EmptyCaches();
  Atlas().Reset();
  const std::vector<std::uint8_t> white(9, 255);
  return Atlas().AddRegion({3, 3}, white.data());
}

std::int32_t Graphics2DResources::AddAtlasResetHandler(ResetHandler handler) {
  const std::int32_t key = nextHandlerKey_++;
  resetHandlers_[key] = std::move(handler);
  return key;
}

void Graphics2DResources::RemoveAtlasResetHandler(std::int32_t key) {
  resetHandlers_.erase(key);
}

} // namespace v
