// The application's icon font in labels: every code point the views use is
// mapped to a glyph of the font itself and drawn lit.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"

#include "qvtest_IconFont.h"

#include <utf8.h>

#include <iterator>
#include <string>

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, EveryIconFontCodePointIsDrawnLitFromTheFontItself) {
  const std::int32_t font = v::Graphics2DResources::GetInstance().LoadFontFromMemory(
      "icons", qv_data_icons_ttf, qv_data_icons_ttf_size);
  ASSERT_GT(font, 0);
  std::size_t i = 0;
  for (const qvtest::IconGlyph &icon : qvtest::kIconGlyphs) {
    EXPECT_TRUE(GUI().GetGraphics()->HasGlyph(icon.code, font, false)) << icon.meaning;
    std::string text;
    utf8::append(icon.code, std::back_inserter(text));
    auto *label = new v::GUILabel(text, 32, {v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});
    label->font = font;
    label->foregroundColor = gallery::kWhite;
    label->backgroundColor = {0, 0, 0, 0};
    const float x = 8.0f + static_cast<float>(i % 9) * 52.0f;
    const float y = 8.0f + static_cast<float>(i / 9) * 52.0f;
    Place(label, {x, y, 48, 48});
    ++i;
  }
  const qvtest::ViewSnapshot shot = Frame("icon_font");
  ASSERT_TRUE(shot.IsValid());
  i = 0;
  for (const qvtest::IconGlyph &icon : qvtest::kIconGlyphs) {
    const float x0 = 8.0f + static_cast<float>(i % 9) * 52.0f;
    const float y0 = 8.0f + static_cast<float>(i / 9) * 52.0f;
    int lit = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        lit +=
            shot.At(x0 + static_cast<float>(x) + 0.5f, y0 + static_cast<float>(y) + 0.5f).r > 0.5f;
    // The thinnest outline glyph still lights a hundred pixels of the 32
    // pixel em square.
    EXPECT_GE(lit, 100) << icon.meaning;
    ++i;
  }
}

} // namespace
