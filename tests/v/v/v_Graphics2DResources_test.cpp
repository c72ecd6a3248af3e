#include "v/v_Graphics2DResources.h"

#include "v/v_Graphics2D.h"

#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_TextureAtlas.h"
#include "v/v_TextureResource.h"
#include "v_RenderTestSupport.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

extern const unsigned char qv_data_builtin_sans_ttf[];
extern const std::size_t qv_data_builtin_sans_ttf_size;

namespace {

using v::Graphics2DResources;

// The font system on a fake device whose largest texture decides the atlas
// size, with a recording context current for the uploads. The single
// instance outlives the tests, but its atlas goes with each test's device:
// Start makes the atlas for this one.
class FontSystem : public rdtest::WithFakeDevice {
protected:
  Graphics2DResources &Start(int maxTextureSize = 1024) {
    qvtest::LogCapture::Get();
    device->Caps().MAX_TEXTURE_SIZE = maxTextureSize;
    Graphics2DResources &r = Graphics2DResources::GetInstance();
    r.GetAtlas();
    return r;
  }

  rdtest::FakeContext context;
  rdtest::CurrentContext current{&context};
};

TEST_F(FontSystem, BuiltInFontIsIdOneAndNamesRegisterOnce) {
  Graphics2DResources &r = Start();
  ASSERT_NE(r.GetFont(1), nullptr);
  EXPECT_EQ(r.LoadFontFromMemory("font-internal", nullptr, 0), 1);
  // A new name gets the next id (2 for the application's first font); its
  // name again gives that id, loading nothing (the null data would fail
  // otherwise).
  const std::int32_t id =
      r.LoadFontFromMemory("ui", qv_data_builtin_sans_ttf, qv_data_builtin_sans_ttf_size);
  EXPECT_GE(id, 2);
  EXPECT_EQ(r.LoadFontFromMemory("ui", nullptr, 0), id);
  EXPECT_EQ(r.GetFont(id + 1), nullptr);
  EXPECT_FALSE(r.GetFont(1)->IsFixedWidth());
}

TEST_F(FontSystem, BadFontsAreRefusedWithTheirLogLine) {
  Graphics2DResources &r = Start();
  const std::int32_t newest =
      r.LoadFontFromMemory("before-junk", qv_data_builtin_sans_ttf, qv_data_builtin_sans_ttf_size);
  const std::string garbage(512, 'x');
  struct Case {
    std::int32_t id;
    const char *line;
  } cases[] = {
      {r.LoadFontFromMemory("junk", garbage.data(), garbage.size()),
       "Could not open font from memory: 'junk'"},
      {r.LoadFontFromFile("/nonexistent/font.ttf"),
       "Could not open font file: '/nonexistent/font.ttf'"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.id, -1) << c.line;
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(c.line)) << c.line;
  }
  // A failed name is not registered and takes no id: the next good font gets
  // the one after the newest.
  EXPECT_EQ(r.LoadFontFromMemory("junk", qv_data_builtin_sans_ttf, qv_data_builtin_sans_ttf_size),
            newest + 1);
}

TEST_F(FontSystem, AtlasTakesTheDeviceSizeCappedAndWhiteBlockFirst) {
  Graphics2DResources &r = Start(8192);
  EXPECT_EQ(r.GetAtlas()->GetWidth(), 4096);
  EXPECT_EQ(r.GetAtlas()->GetHeight(), 4096);
  EXPECT_EQ(r.GetAtlas()->GetResource()->GetFormat(), v::TextureFormat::A8);
  EXPECT_EQ(r.GetAtlas()->GetRect(0), glm::ivec4(2, 2, 3, 3));
  EXPECT_FLOAT_EQ(r.GetWhiteTexel().x, 3.0f / 4096);
  // The white block is uploaded, all 255.
  ASSERT_EQ(context.uploads.size(), 1u);
  const std::uint8_t *cpu = r.GetAtlas()->GetResource()->GetPixels();
  EXPECT_EQ(cpu[3 * 4096 + 3], 255);
}

TEST_F(FontSystem, GlyphIsRasterisedOnceAndServedFromTheCache) {
  Graphics2DResources &r = Start();
  v::Graphics2DFont *font = r.GetFont(1);
  const std::size_t uploadsBefore = context.uploads.size();
  const v::Glyph *a = r.GetGlyph(font, 16, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 5);
  EXPECT_GT(a->height, 5);
  EXPECT_GT(a->advanceX, 5.0f);
  EXPECT_EQ(a->advanceY, 0.0f);
  EXPECT_GT(a->top, 0);
  EXPECT_EQ(context.uploads.size(), uploadsBefore + 1);
  const auto &u = context.uploads.back();
  EXPECT_EQ(std::vector<int>({u.x, u.y, u.width, u.height}),
            std::vector<int>({a->x, a->y, a->width, a->height}));
  // Texture coordinates are the bitmap's pixel edges, across the atlas's
  // width and the rows its texture holds.
  const float side = static_cast<float>(r.GetAtlas()->GetWidth());
  const float rows = static_cast<float>(r.GetAtlas()->GetTextureHeight());
  EXPECT_FLOAT_EQ(a->s0, static_cast<float>(a->x) / side);
  EXPECT_FLOAT_EQ(a->s1, static_cast<float>(a->x + a->width) / side);
  EXPECT_FLOAT_EQ(a->t1, static_cast<float>(a->y + a->height) / rows);

  const std::uint64_t sizeChanges = font->GetPixelSizeChanges();
  EXPECT_EQ(r.GetGlyph(font, 16, 'A'), a);
  EXPECT_EQ(context.uploads.size(), uploadsBefore + 1);
  EXPECT_EQ(font->GetPixelSizeChanges(), sizeChanges);
}

TEST_F(FontSystem, EmptyBitmapGetsARecordAndAReservedSlot) {
  Graphics2DResources &r = Start();
  const std::size_t uploadsBefore = context.uploads.size();
  const std::size_t regionsBefore = r.GetAtlas()->GetPacker().GetRegionCount();
  const v::Glyph *space = r.GetGlyph(r.GetFont(1), 16, ' ');
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width, 0);
  EXPECT_EQ(space->height, 0);
  EXPECT_GT(space->advanceX, 0.0f);
  EXPECT_EQ(context.uploads.size(), uploadsBefore);
  ASSERT_EQ(r.GetAtlas()->GetPacker().GetRegionCount(), regionsBefore + 1);
  const auto region = r.GetAtlas()->GetPacker().GetRegion(regionsBefore);
  EXPECT_EQ(region.width, 2);
  EXPECT_EQ(region.height, 2);
}

TEST_F(FontSystem, MissingCodePointIsNotCachedAndAskedAgain) {
  Graphics2DResources &r = Start();
  v::Graphics2DFont *font = r.GetFont(1);
  constexpr std::uint32_t kCjk = 0x4E00; // not in the built-in subset
  EXPECT_FALSE(r.HasGlyph(font, kCjk));
  EXPECT_TRUE(r.HasGlyph(font, 0x2022)); // bullet
  EXPECT_TRUE(r.HasGlyph(font, 0x2197)); // north-east arrow
  EXPECT_TRUE(r.HasGlyph(font, 0x03B2)); // beta
  EXPECT_FALSE(r.HasGlyph(nullptr, 'A'));
  EXPECT_EQ(r.GetGlyph(font, 16, kCjk), nullptr);
  EXPECT_EQ(r.GetFontMetrics(font, 16)->glyphs.count(kCjk), 0u);
  EXPECT_EQ(r.GetGlyph(nullptr, 16, 'A'), nullptr);
  EXPECT_EQ(r.GetFontMetrics(nullptr, 16), nullptr);
}

TEST_F(FontSystem, SizesKeepTheirOwnMetricsAndGlyphs) {
  Graphics2DResources &r = Start();
  v::Graphics2DFont *font = r.GetFont(1);
  const v::FontMetrics *m16 = r.GetFontMetrics(font, 16);
  const v::FontMetrics *m32 = r.GetFontMetrics(font, 32);
  // Linear scaling of the design metrics.
  EXPECT_NEAR(m32->lineHeight, 2.0f * m16->lineHeight, 1e-4);
  EXPECT_NEAR(m32->ascender, 2.0f * m16->ascender, 1e-4);
  EXPECT_LT(m16->descender, 0.0f);
  EXPECT_FLOAT_EQ(m16->lineGap, m16->lineHeight - m16->ascender + m16->descender);
  EXPECT_GT(m16->lineHeight, 16.0f);
  EXPECT_LT(m16->lineHeight, 24.0f);

  const v::Glyph *small = r.GetGlyph(font, 16, 'M');
  const v::Glyph *large = r.GetGlyph(font, 32, 'M');
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_GT(large->width, small->width);
  // Hits at either size set no size on the face.
  const std::uint64_t changes = font->GetPixelSizeChanges();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.GetGlyph(font, 16, 'M'), small);
    EXPECT_EQ(r.GetGlyph(font, 32, 'M'), large);
  }
  EXPECT_EQ(font->GetPixelSizeChanges(), changes);
}

// When the atlas's texture grows, whatever was queued is drawn first, and
// every texture coordinate held follows the new rows: cached glyphs and
// images, the white texel (also the one a 2D renderer reads), and text laid
// out meanwhile (the reset count moves). The device drops its texture,
// which it then makes at the new size.
TEST_F(FontSystem, GrowingTheAtlasMovesEveryTextureCoordinateWithIt) {
  Graphics2DResources &r = Start(4096);
  v::TextureAtlas &atlas = *r.GetAtlas();
  const int rows = atlas.GetTextureHeight();
  ASSERT_LT(rows, atlas.GetHeight());
  v::Graphics2DFont *font = r.GetFont(1);
  const v::Glyph *a = r.GetGlyph(font, 16, 'A');
  ASSERT_NE(a, nullptr);
  const std::vector<std::uint8_t> mask(4 * 4, 255);
  const std::int32_t small = r.AddImage(mask.data(), 4, 4);
  ASSERT_GT(small, 0);
  const std::uint64_t resets = r.GetResetCount();
  std::vector<int> rowsAtFlush;
  const std::int32_t key =
      r.AddAtlasResetHandler([&] { rowsAtFlush.push_back(atlas.GetTextureHeight()); });
  factory.calls.clear();

  // Taller than the rows left: it lands below them.
  const std::vector<std::uint8_t> tall(8 * rows, 255);
  const std::int32_t big = r.AddImage(tall.data(), 8, rows);
  r.RemoveAtlasResetHandler(key);
  ASSERT_GT(big, 0);
  const int grown = atlas.GetTextureHeight();
  EXPECT_GT(grown, rows);
  EXPECT_EQ(rowsAtFlush, std::vector<int>{rows});
  EXPECT_EQ(r.GetResetCount(), resets + 1);
  EXPECT_NE(std::find(factory.calls.begin(), factory.calls.end(),
                      rdtest::Call{"ReleaseTexture", atlas.GetResource()}),
            factory.calls.end());

  const float g = static_cast<float>(grown);
  EXPECT_EQ(r.GetGlyph(font, 16, 'A'), a) << "served from the cache, not rasterised again";
  EXPECT_FLOAT_EQ(a->t0, static_cast<float>(a->y) / g);
  EXPECT_FLOAT_EQ(a->t1, static_cast<float>(a->y + a->height) / g);
  for (const std::int32_t id : {small, big}) {
    const v::AtlasImage *image = r.GetImage(id);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->t0, static_cast<float>(image->y) / g) << id;
    EXPECT_FLOAT_EQ(image->t1, static_cast<float>(image->y + image->height) / g) << id;
  }
  EXPECT_FLOAT_EQ(r.GetWhiteTexel().y, 3.0f / g);
  v::Graphics2D graphics(8, 8, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  EXPECT_EQ(graphics.GetWhiteTexel(), r.GetWhiteTexel());
}

// A 32 x 32 atlas holds a few glyphs of 16 pixels: filling it logs the line,
// lets the reset handlers draw first, empties every cache of every size, and
// serves the glyph that did not fit from the emptied atlas, whose region 0 is
// the white block again.
TEST_F(FontSystem, FullAtlasResetsEverythingAndRecovers) {
  Graphics2DResources &r = Start(32);
  ASSERT_EQ(r.GetAtlas()->GetWidth(), 32);
  v::Graphics2DFont *font = r.GetFont(1);
  const std::uint64_t resets = r.GetResetCount();
  int flushes = 0;
  std::size_t regionsAtFlush = 0;
  const std::int32_t key = r.AddAtlasResetHandler([&] {
    ++flushes;
    regionsAtFlush = r.GetAtlas()->GetPacker().GetRegionCount();
  });
  ASSERT_NE(r.GetGlyph(font, 8, 'x'), nullptr); // another size, dropped too

  std::uint32_t code = 'A';
  const v::Glyph *glyph = nullptr;
  for (; code <= 'Z' && flushes == 0; ++code)
    glyph = r.GetGlyph(font, 16, code);
  ASSERT_EQ(flushes, 1) << "the atlas never ran full";
  EXPECT_EQ(r.GetResetCount(), resets + 1);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Texture atlas FULL!"));
  EXPECT_GT(regionsAtFlush, 2u); // the handler ran before the reset
  ASSERT_NE(glyph, nullptr);     // retried into the emptied atlas
  EXPECT_EQ(font->sizes.size(), 1u);
  EXPECT_EQ(font->sizes.at(16).glyphs.size(), 1u);
  EXPECT_EQ(r.GetAtlas()->GetPacker().GetRegionCount(), 2u);
  EXPECT_EQ(r.GetAtlas()->GetPacker().GetRegion(0), (v::SkylinePacker::Region{1, 1, 5, 5}));

  // Earlier glyphs come back, rasterised anew.
  EXPECT_NE(r.GetGlyph(font, 16, 'A'), nullptr);
  EXPECT_EQ(font->sizes.at(16).glyphs.size(), 2u);

  r.RemoveAtlasResetHandler(key);
  // A glyph larger than the whole atlas is missing even after the reset.
  EXPECT_EQ(r.GetGlyph(font, 64, 'W'), nullptr);
  EXPECT_EQ(flushes, 1);
}

// A glyph larger than the whole atlas is remembered as missing with one
// line: asked again and again, it leaves the cached glyphs and the atlas
// alone.
TEST_F(FontSystem, AGlyphLargerThanTheAtlasStaysMissingWithoutEmptyingIt) {
  Graphics2DResources &r = Start(32);
  v::Graphics2DFont *font = r.GetFont(1);
  ASSERT_NE(r.GetGlyph(font, 8, 'x'), nullptr);
  const std::size_t regions = r.GetAtlas()->GetPacker().GetRegionCount();
  const std::uint64_t resets = r.GetResetCount();
  qvtest::LogCapture::Get().Clear();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(r.GetGlyph(font, 64, 'W'), nullptr);
  EXPECT_EQ(r.GetResetCount(), resets);
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Texture atlas FULL!"));
  EXPECT_EQ(font->sizes.at(8).glyphs.count('x'), 1u);
  EXPECT_EQ(r.GetAtlas()->GetPacker().GetRegionCount(), regions);
  int lines = 0;
  for (const std::string &line : qvtest::LogCapture::Get().Lines())
    lines += line.find("Glyph U+0057 at 64 pixels does not fit the texture atlas") !=
                     std::string::npos
                 ? 1
                 : 0;
  EXPECT_EQ(lines, 1);

  // The next device's atlas is large enough: the glyph is tried again.
  v::RenderDevice::DestroyDefaultRenderDevice();
  device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
  ASSERT_NE(device, nullptr);
  device->Caps().MAX_TEXTURE_SIZE = 1024;
  EXPECT_NE(r.GetGlyph(font, 64, 'W'), nullptr);
}

TEST_F(FontSystem, ImagesGoIntoTheAtlasUntilItIsFull) {
  Graphics2DResources &r = Start(64);
  const std::vector<std::uint8_t> pixels(10 * 4, 128);
  const std::int32_t id = r.AddImage(pixels.data(), 10, 4);
  EXPECT_GE(id, 1);
  const v::AtlasImage *image = r.GetImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 10);
  EXPECT_EQ(image->height, 4);
  EXPECT_FLOAT_EQ(image->s1 - image->s0, 10.0f / 64);
  EXPECT_FLOAT_EQ(image->t1 - image->t0, 4.0f / 64);
  EXPECT_EQ(r.GetAtlas()->GetResource()->GetPixels()[image->y * 64 + image->x], 128);
  const std::vector<std::uint8_t> big(63 * 63, 1);
  EXPECT_EQ(r.AddImage(big.data(), 63, 63), -1);
  EXPECT_EQ(r.GetImage(id + 99), nullptr);
  EXPECT_EQ(r.AddImage(pixels.data(), 10, 4), id + 1);
}

TEST_F(FontSystem, ResetGlyphCacheKeepsImageRecords) {
  Graphics2DResources &r = Start();
  const std::vector<std::uint8_t> pixels(4, 1);
  const std::int32_t image = r.AddImage(pixels.data(), 2, 2);
  ASSERT_NE(r.GetGlyph(r.GetFont(1), 12, 'q'), nullptr);
  EXPECT_EQ(r.ResetGlyphCache(), 0);
  EXPECT_TRUE(r.GetFont(1)->sizes.empty());
  EXPECT_NE(r.GetImage(image), nullptr);
}

// The atlas holds the device's texture: it goes when the device goes or
// every resource is released, taking the glyphs and images in it along (the
// fonts stay), and the next use makes one at the next device's size.
TEST_F(FontSystem, TheAtlasGoesWithTheDeviceAndComesBackForTheNextOne) {
  for (const bool resourcesOnly : {false, true}) {
    SCOPED_TRACE(resourcesOnly ? "resources released" : "device destroyed");
    Graphics2DResources &r = Start(1024);
    v::Graphics2DFont *font = r.GetFont(1);
    ASSERT_NE(r.GetGlyph(font, 16, 'A'), nullptr);
    const std::vector<std::uint8_t> pixels(4, 1);
    const std::int32_t image = r.AddImage(pixels.data(), 2, 2);
    const std::uint64_t resets = r.GetResetCount();
    const std::string oldId = r.GetAtlas()->GetResourceId();

    if (resourcesOnly) {
      v::Resources::GetInstance().ReleaseAll();
    } else {
      v::RenderDevice::DestroyDefaultRenderDevice();
      device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
      ASSERT_NE(device, nullptr);
    }
    EXPECT_GT(r.GetResetCount(), resets);
    EXPECT_TRUE(font->sizes.empty());
    EXPECT_EQ(r.GetImage(image), nullptr);
    EXPECT_FALSE(v::Resources::GetInstance().HasResource(oldId));

    device->Caps().MAX_TEXTURE_SIZE = 64;
    context.uploads.clear();
    EXPECT_EQ(r.GetFont(1), font);
    EXPECT_EQ(r.GetAtlas()->GetWidth(), 64);
    EXPECT_FLOAT_EQ(r.GetWhiteTexel().x, 3.0f / 64);
    ASSERT_NE(r.GetAtlas()->GetResource(), nullptr);
    const v::Glyph *glyph = r.GetGlyph(font, 16, 'A');
    ASSERT_NE(glyph, nullptr);
    // The white block and the glyph went to the new texture.
    ASSERT_EQ(context.uploads.size(), 2u);
    EXPECT_EQ(context.uploads[1].texture, r.GetAtlas()->GetResource());
  }
}

TEST_F(FontSystem, FallbackListIgnoresMinusOne) {
  Graphics2DResources &r = Start();
  v::AddFallbackFont(-1);
  v::AddFallbackFont(1);
  v::AddFallbackFont(7);
  EXPECT_EQ(r.GetFallbackFonts(), (std::vector<std::int32_t>{1, 7}));
}

} // namespace
