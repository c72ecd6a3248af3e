// The icon font that tools/make_icon_font.py drew, as the program embeds it:
// the font system takes it, and every code point the views use has a glyph
// of its own, with ink, distinct from every other.

#include "v/v_Graphics2DFont.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_TextureAtlas.h"
#include "v/v_TextureResource.h"
#include "../v/v/v_RenderTestSupport.h"

#include "qvtest_IconFont.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qvtest::kIconGlyphs;
using v::Graphics2DResources;

class IconFont : public rdtest::WithFakeDevice {
protected:
  void SetUp() override {
    rdtest::WithFakeDevice::SetUp();
    device->Caps().MAX_TEXTURE_SIZE = 1024;
  }
  rdtest::FakeContext context;
  rdtest::CurrentContext current{&context};
};

TEST_F(IconFont, MapsEveryIconCodePointToAGlyphOfItsOwnWithInk) {
  Graphics2DResources &r = Graphics2DResources::GetInstance();
  const std::int32_t id = r.LoadFontFromMemory("icons", qv_data_icons_ttf, qv_data_icons_ttf_size);
  ASSERT_GT(id, 1);
  v::Graphics2DFont *font = r.GetFont(id);
  ASSERT_NE(font, nullptr);

  const int size = 32;
  const v::TextureAtlas *atlas = r.GetAtlas();
  const std::int32_t atlasWidth = atlas->GetWidth();
  std::map<std::vector<std::uint8_t>, std::string> seen;
  for (const qvtest::IconGlyph &icon : kIconGlyphs) {
    SCOPED_TRACE(icon.meaning);
    ASSERT_TRUE(r.HasGlyph(font, icon.code));
    const v::Glyph *glyph = r.GetGlyph(font, size, icon.code);
    ASSERT_NE(glyph, nullptr);
    // Every glyph fills a good part of the em square...
    EXPECT_GE(glyph->width, size / 2);
    EXPECT_GE(glyph->height, size / 2);
    EXPECT_LE(glyph->width, size + 2);
    EXPECT_LE(glyph->height, size + 2);
    EXPECT_EQ(glyph->advanceX, static_cast<float>(size));
    // ...with ink: a fifth of its pixels at least half covered.
    const std::uint8_t *pixels = atlas->GetResource()->GetPixels();
    std::vector<std::uint8_t> bitmap;
    int lit = 0;
    for (int y = 0; y < glyph->height; ++y) {
      for (int x = 0; x < glyph->width; ++x) {
        const std::uint8_t p = pixels[(glyph->y + y) * atlasWidth + glyph->x + x];
        bitmap.push_back(p);
        lit += p >= 128;
      }
    }
    EXPECT_GE(lit * 5, glyph->width * glyph->height);
    // And no two code points share a drawing.
    bitmap.push_back(static_cast<std::uint8_t>(glyph->width));
    const auto [where, fresh] = seen.emplace(bitmap, icon.meaning);
    EXPECT_TRUE(fresh) << "looks like " << where->second;
  }
  // Nothing else is mapped but the space.
  for (std::uint32_t code : {0x41u, 0xE923u, 0xEA2Au, 0x2196u})
    EXPECT_FALSE(r.HasGlyph(font, code)) << code;
  EXPECT_TRUE(r.HasGlyph(font, 0x20));
}

} // namespace
