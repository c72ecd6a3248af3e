// Text of the 2D renderer on a fake device with the built-in font: layout
// with escapes and a maximum width, measuring, caret and character hit
// tests, fallback fonts, and how the quads reach the buffers.

#include "v_Graphics2DTestSupport.h"

#include "v/v_Graphics2DFont.h"
#include "v/v_TextureAtlas.h"

#include <cmath>
#include <string>

namespace {

using v::Graphics2D;

constexpr std::int32_t kFont = 1; // the built-in font
constexpr std::int32_t kSize = 16;
const glm::vec4 kWhite{1, 1, 1, 1};
const std::string kEsc = "\x1b";

class Graphics2DText : public g2dtest::Graphics2DTest {
protected:
  v::Graphics2DResources &R() { return v::Graphics2DResources::GetInstance(); }
  const v::Glyph *Glyph(std::uint32_t code, int size = kSize) {
    return R().GetGlyph(R().GetFont(kFont), size, code);
  }
  // Lays a text out and returns its quads (four vertices each).
  std::vector<Graphics2D::Vertex> Layout(const std::string &text, float maxWidth = 0,
                                         int orientation = 0, float *widthOut = nullptr) {
    std::vector<Graphics2D::Vertex> quads;
    float width = -1;
    g->LayoutText(quads, width, kSize, kWhite, text, kFont, orientation, maxWidth);
    if (widthOut)
      *widthOut = width;
    return quads;
  }
  // The advance of the digits, which all share one width in this font.
  float Digit() { return Glyph('0')->advanceX; }
};

TEST_F(Graphics2DText, GlyphQuadsSitOnTheBaselineWithTheirAtlasCorners) {
  float width = 0;
  const auto q = Layout("AB", 0, 0, &width);
  ASSERT_EQ(q.size(), 8u);
  const v::Glyph *a = Glyph('A');
  const v::Glyph *b = Glyph('B');
  EXPECT_FLOAT_EQ(width, a->advanceX + b->advanceX);
  EXPECT_EQ(q[0].x, static_cast<float>(a->left));
  EXPECT_EQ(q[0].y, static_cast<float>(-a->top));
  EXPECT_EQ(q[3].x, static_cast<float>(a->left + a->width));
  EXPECT_EQ(q[3].y, static_cast<float>(a->height - a->top));
  EXPECT_EQ(q[0].u, a->s0);
  EXPECT_EQ(q[0].v, a->t0);
  EXPECT_EQ(q[3].u, a->s1);
  EXPECT_EQ(q[3].v, a->t1);
  // The second glyph starts one advance further.
  EXPECT_EQ(q[4].x, a->advanceX + static_cast<float>(b->left));
}

TEST_F(Graphics2DText, ColourEscapesChangeTheFollowingGlyphs) {
  struct Case {
    std::string text;
    std::array<int, 4> second;
  } cases[] = {
      {"A" + kEsc + "cFF0000FF" + kEsc + "B", {255, 0, 0, 255}},
      {"A" + kEsc + "c" + kEsc + "B", {255, 255, 255, 255}},
      {"A" + kEsc + "cFF00" + kEsc + "B", {255, 255, 255, 255}},      // wrong length
      {"A" + kEsc + "cGG0000FF" + kEsc + "B", {0, 0, 0, 0}},          // does not parse
      {"A" + kEsc + "c00FF00FF" + kEsc + kEsc + "c" + kEsc + "B", {255, 255, 255, 255}},
      {"A" + kEsc + "xyz" + kEsc + "B", {255, 255, 255, 255}},        // unknown
  };
  for (const Case &c : cases) {
    const auto q = Layout(c.text);
    ASSERT_EQ(q.size(), 8u) << c.text;
    EXPECT_EQ(q[0].color[1], 255) << c.text; // the first keeps the call's colour
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(q[4].color[k], c.second[static_cast<std::size_t>(k)]) << c.text << " channel " << k;
  }
}

TEST_F(Graphics2DText, SizeEscapesAddToTheDeviceSizeAndResetToTheCallsSize) {
  struct Case {
    std::string payload;
    int size;
  } cases[] = {{"s4", kSize + 4}, {"s-4", kSize - 4}, {"s", kSize}, {"s+2", kSize + 2},
               {"s1,0", kSize + 10}, {"sx", kSize}};
  for (const Case &c : cases) {
    const auto q = Layout("H" + kEsc + c.payload + kEsc + "H");
    ASSERT_EQ(q.size(), 8u) << c.payload;
    const v::Glyph *expected = Glyph('H', c.size);
    EXPECT_EQ(q[7].y - q[4].y, static_cast<float>(expected->height)) << c.payload;
  }
}

TEST_F(Graphics2DText, SizeEscapesStayWithinASaneRange) {
  const auto huge = Layout(kEsc + "s1000000" + kEsc + "H");
  ASSERT_EQ(huge.size(), 4u);
  EXPECT_EQ(huge[3].y - huge[0].y,
            static_cast<float>(Glyph('H', Graphics2D::kMaxEscapedPixelSize)->height));
  const auto tiny = Layout(kEsc + "s-1000" + kEsc + "H");
  ASSERT_EQ(tiny.size(), 4u);
  EXPECT_EQ(tiny[3].y - tiny[0].y, static_cast<float>(Glyph('H', 1)->height));
}

TEST_F(Graphics2DText, ItalicsShearTheTopVertices) {
  const auto q = Layout(kEsc + "i" + kEsc + "H" + kEsc + "i" + kEsc + "H");
  ASSERT_EQ(q.size(), 8u);
  const v::Glyph *h = Glyph('H');
  const float shear = 0.17633049f * static_cast<float>(h->height);
  EXPECT_NEAR(q[0].x - q[2].x, shear, 1e-4);
  EXPECT_NEAR(q[1].x - q[3].x, shear, 1e-4);
  EXPECT_EQ(q[4].x, q[6].x); // toggled off again
}

TEST_F(Graphics2DText, TextEndingInsideAnEscapeStopsBeforeIt) {
  EXPECT_EQ(Layout("AB" + kEsc + "cFF0000FF").size(), 8u);
}

TEST_F(Graphics2DText, MaximumWidthStopsBeforeTheGlyphThatPassesIt) {
  const float d = Digit();
  float width = 0;
  EXPECT_EQ(Layout("000000", 3 * d, 0, &width).size(), 12u);
  EXPECT_FLOAT_EQ(width, 3 * d);
  EXPECT_EQ(Layout("000000", 3 * d - 0.01f).size(), 8u);
}

// The vertices held for a text are those of the glyphs laid out, not four
// per byte of the whole text: a 2 MB line cut after three glyphs keeps a
// few dozen.
TEST_F(Graphics2DText, ACutLineHoldsVerticesOnlyForWhatIsLaidOut) {
  const std::vector<Graphics2D::Vertex> quads = Layout(std::string(2 << 20, '0'), 3 * Digit());
  EXPECT_EQ(quads.size(), 12u);
  EXPECT_LT(quads.capacity(), 1024u);
}

TEST_F(Graphics2DText, OrientationsTurnTheRun) {
  const v::Glyph *h = Glyph('H');
  struct Case {
    int orientation;
    glm::vec2 secondStart; // where the second glyph's pen starts
  } cases[] = {{0, {h->advanceX, 0}}, {1, {0, h->advanceX}}, {2, {-h->advanceX, 0}},
               {3, {0, -h->advanceX}}};
  for (const Case &c : cases) {
    const auto one = Layout("H", 0, c.orientation);
    const auto two = Layout("HH", 0, c.orientation);
    ASSERT_EQ(two.size(), 8u);
    EXPECT_NEAR(two[4].x - one[0].x, c.secondStart.x, 1e-4) << c.orientation;
    EXPECT_NEAR(two[4].y - one[0].y, c.secondStart.y, 1e-4) << c.orientation;
  }
  // Downwards the glyph's top faces +x.
  const auto down = Layout("H", 0, 1);
  EXPECT_EQ(down[0].x, static_cast<float>(h->top));
}

TEST_F(Graphics2DText, NothingIsLaidOutForEmptyTextOrAnUnknownFont) {
  std::vector<Graphics2D::Vertex> quads;
  float width = -1;
  g->LayoutText(quads, width, kSize, kWhite, "", kFont, 0, 0);
  g->LayoutText(quads, width, kSize, kWhite, "abc", 99, 0, 0);
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(width, -1); // not written
  EXPECT_EQ(g->DrawTextAt({0, 0}, kSize, kWhite, "abc", 99, 0, 0), 0);
  EXPECT_EQ(g->MeasureText(kSize, "abc", 99), 0.0f);
  EXPECT_EQ(g->GetFontLineHeight(kSize, 99), 0.0f);
  EXPECT_FALSE(g->IsFontFixedWidth(99));
}

TEST_F(Graphics2DText, InvalidUtf8IsDrawnAsTheReplacementButMeasuresZero) {
  const std::string broken = "A\xff" "B";
  const auto q = Layout(broken);
  ASSERT_EQ(q.size(), 12u);
  const v::Glyph *replacement = Glyph(0xFFFD);
  EXPECT_EQ(q[4].u, replacement->s0);
  EXPECT_EQ(g->MeasureText(kSize, broken, kFont), 0.0f);
  EXPECT_EQ(g->GetCursorIndexAt(kSize, 100, broken, kFont), 0);
}

TEST_F(Graphics2DText, MeasureIgnoresEscapesEntirely) {
  const float plain = g->MeasureText(kSize, "AB", kFont);
  EXPECT_GT(plain, 0.0f);
  EXPECT_FLOAT_EQ(g->MeasureText(kSize, "A" + kEsc + "cFF0000FF" + kEsc + "B", kFont), plain);
  EXPECT_FLOAT_EQ(g->MeasureText(kSize, "A" + kEsc + "s20" + kEsc + "B", kFont), plain);
  EXPECT_EQ(g->MeasureText(kSize, "", kFont), 0.0f);
}

TEST_F(Graphics2DText, CursorIndexSwitchesJustPastTheMiddleOfAGlyph) {
  const float d = Digit();
  struct Case {
    float x;
    std::int64_t index;
  } cases[] = {{0.49f * d, 0}, {0.49f * d + 0.01f, 1}, {d + 0.49f * d, 1},
               {1.5f * d, 2},  {100 * d, 3},           {-1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(g->GetCursorIndexAt(kSize, c.x, "000", kFont), c.index) << c.x;
  // Escape characters and hidden code points count in the index: the caret
  // goes before the third visible digit, code point 5.
  EXPECT_EQ(g->GetCursorIndexAt(kSize, 1.5f * d, "0" + kEsc + "c" + kEsc + "00", kFont), 5);
}

TEST_F(Graphics2DText, CharacterIndexModes) {
  const float d = Digit();
  struct Case {
    int mode;
    float x;
    std::uint64_t count;
    float width;
    bool found;
  } cases[] = {{0, 1.5f * d, 1, d, true},      {1, 1.5f * d, 2, 2 * d, true},
               {2, 1.5f * d, 1, d, true},      {2, 1.7f * d, 2, 2 * d, true},
               {0, 10 * d, 3, 3 * d, false},   {7, 1.5f * d, 0, 0, false}};
  for (const Case &c : cases) {
    std::uint64_t count = 99;
    float width = -1;
    bool found = true;
    g->GetCharacterIndexAt(kSize, "000", c.x, count, width, found, c.mode, kFont);
    EXPECT_EQ(count, c.count) << "mode " << c.mode << " x " << c.x;
    EXPECT_FLOAT_EQ(width, c.width) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(found, c.found) << "mode " << c.mode << " x " << c.x;
  }
}

TEST_F(Graphics2DText, GlyphsFallBackToOtherFontsThenToTheQuestionMark) {
  constexpr std::uint32_t kCyrillicA = 0x0410; // not in the built-in subset
  EXPECT_FALSE(g->HasGlyph(kCyrillicA, kFont, true));
  const std::int32_t full = R().LoadFontFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_GT(full, 0) << "fonts-dejavu-core is needed";
  v::AddFallbackFont(full);
  EXPECT_TRUE(g->HasGlyph(kCyrillicA, kFont, true));
  EXPECT_FALSE(g->HasGlyph(kCyrillicA, kFont, false));
  EXPECT_FALSE(g->HasGlyph(0xD800, full, true));
  EXPECT_FALSE(g->HasGlyph(0x110000, full, true));
  EXPECT_FALSE(g->HasGlyph('A', 99, true));

  v::Graphics2DFont *font = R().GetFont(kFont);
  EXPECT_EQ(g->GetGlyph(font, kSize, kCyrillicA), R().GetGlyph(R().GetFont(full), kSize, kCyrillicA));
  constexpr std::uint32_t kCjk = 0x4E00; // in neither font
  EXPECT_EQ(g->GetGlyph(font, kSize, kCjk), R().GetGlyph(font, kSize, '?'));
}

TEST_F(Graphics2DText, MetricsFollowThePixelScale) {
  const float at16 = g->GetFontLineHeight(16, kFont);
  EXPECT_GT(at16, 16.0f);
  g->SetPixelScale(2.0f);
  // Rasterised at 32 device pixels, reported in logical units.
  EXPECT_NEAR(g->GetFontLineHeight(16, kFont), at16, 1e-3);
  EXPECT_NEAR(g->GetFontAscender(16, kFont) - g->GetFontDescender(16, kFont) +
                  g->GetFontLineGap(16, kFont),
              at16, 1e-3);
  const auto q = Layout("H");
  ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[3].y - q[0].y, static_cast<float>(Glyph('H', 32)->height) / 2);
}

TEST_F(Graphics2DText, DrawTextCentresInItsRectangle) {
  const glm::vec4 rect{100, 50, 200, 40};
  g->DrawText(rect, kSize, kWhite, 2, 2, "0000", kFont, 0);
  ASSERT_EQ(g->GetVertexCount(), 16);
  const float width = 4 * Digit();
  const float ascender = g->GetFontAscender(kSize, kFont);
  const float lineHeight = g->GetFontLineHeight(kSize, kFont);
  const float penX = std::roundf(100 + (200 - width) / 2);
  const float penY = std::roundf(50 + ascender + (40 - lineHeight) / 2);
  const v::Glyph *zero = Glyph('0');
  EXPECT_EQ(g->GetVertices()[0].x, penX + static_cast<float>(zero->left));
  EXPECT_EQ(g->GetVertices()[0].y, penY - static_cast<float>(zero->top));
}

TEST_F(Graphics2DText, DrawTextEndAlignmentAndCulling) {
  g->DrawText({0, 0, 100, 30}, kSize, kWhite, 3, 3, "0", kFont, 0);
  const v::Glyph *zero = Glyph('0');
  const float ascender = g->GetFontAscender(kSize, kFont);
  const float lineHeight = g->GetFontLineHeight(kSize, kFont);
  EXPECT_EQ(g->GetVertices()[0].x, std::roundf(100 - Digit()) + static_cast<float>(zero->left));
  EXPECT_EQ(g->GetVertices()[0].y,
            std::roundf(ascender + 30 - lineHeight) - static_cast<float>(zero->top));
  g->Reset();
  g->PushClip({0, 0, 10, 10});
  g->DrawText({20, 20, 100, 30}, kSize, kWhite, 0, 0, "0", kFont, 0);
  EXPECT_EQ(g->GetVertexCount(), 0);
}

TEST_F(Graphics2DText, ShadowedTextDrawsTheShadowFirstInItsColour) {
  const glm::vec4 black{0, 0, 0, 1};
  g->DrawTextShadowed({0, 0, 100, 30}, kSize, kWhite, 0, 0, "0", kFont, 0, {1, 2}, &black);
  ASSERT_EQ(g->GetVertexCount(), 8);
  const Graphics2D::Vertex *v = g->GetVertices();
  EXPECT_EQ(v[0].color[0], 0);
  EXPECT_EQ(v[4].color[0], 255);
  EXPECT_EQ(v[0].x - v[4].x, 1.0f);
  EXPECT_EQ(v[0].y - v[4].y, 2.0f);
  // Without a shadow colour the shadow keeps the glyphs' own colours.
  g->Reset();
  g->DrawTextAtShadowed({10, 10}, kSize, kWhite, "0", kFont, 0, {1, 1}, nullptr, 0);
  EXPECT_EQ(g->GetVertices()[0].color[0], 255);
  EXPECT_EQ(g->GetVertexCount(), 8);
}

TEST_F(Graphics2DText, DrawTextAtCountsSkippedGlyphsButWritesOnlyVisibleOnes) {
  const float d = Digit();
  g->Translate({0.4f, 0.6f});
  g->PushClip({static_cast<int>(3 * d) + 1, 0, 500, 500});
  EXPECT_EQ(g->DrawTextAt({0, 20}, kSize, kWhite, "000000", kFont, 0, 0), 6);
  // The first three end left of the clip and are skipped.
  EXPECT_EQ(g->GetVertexCount(), 12);
  // Rounded placement: the baseline at round(20.6).
  const v::Glyph *zero = Glyph('0');
  EXPECT_EQ(g->GetVertices()[0].y, 21.0f - static_cast<float>(zero->top));
  // Turned text is not culled on the left.
  g->Reset();
  g->PushClip({400, 0, 10, 500});
  EXPECT_EQ(g->DrawTextAt({0, 20}, kSize, kWhite, "00", kFont, 1, 0), 2);
  EXPECT_EQ(g->GetVertexCount(), 8);
}

TEST_F(Graphics2DText, LongTextIsCopiedInChunksThatFillTheBuffers) {
  Graphics2D small(200, 200, 16, 24); // room for four glyphs
  const std::int32_t laid = small.DrawTextAt({0, 20}, kSize, kWhite, "0123456789", kFont, 0, 0);
  EXPECT_EQ(laid, 10);
  EXPECT_EQ(context.draws.size(), 2u); // two full chunks drawn
  EXPECT_EQ(small.GetVertexCount(), 8);
  small.Flush();
  EXPECT_EQ(context.draws.size(), 3u);
  EXPECT_EQ(context.draws[0].count, 24u);
  EXPECT_EQ(context.draws[2].count, 12u);
}

// A glyph that does not fit empties the atlas; the text is laid out again so
// that no quad points at the emptied atlas.
class Graphics2DTextSmallAtlas : public Graphics2DText {
protected:
  Graphics2DTextSmallAtlas() { atlasSide = 64; }
};

TEST_F(Graphics2DTextSmallAtlas, LayoutIsRedoneWhenTheAtlasIsEmptiedMidway) {
  // 'W' is cached; then tiny images take every gap left, so the 'M' after
  // it cannot fit and empties the atlas, 'W' included.
  ASSERT_NE(Glyph('W'), nullptr);
  const std::uint8_t dot = 255;
  while (R().AddImage(&dot, 1, 1) >= 0) {
  }
  const std::uint64_t resets = R().GetResetCount();
  const auto q = Layout("WM");
  ASSERT_EQ(q.size(), 8u);
  ASSERT_EQ(R().GetResetCount(), resets + 1);
  // Both quads carry the corners of the glyphs now in the atlas.
  EXPECT_EQ(q[0].u, Glyph('W')->s0);
  EXPECT_EQ(q[0].v, Glyph('W')->t0);
  EXPECT_EQ(q[4].u, Glyph('M')->s0);
  EXPECT_EQ(R().GetResetCount(), resets + 1); // served from the new cache
}

} // namespace
