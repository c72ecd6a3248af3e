// The 2D renderer drawing for real on OpenGL 3, OpenGL 2 and OpenGL ES 3: images land upright with
// their first row at the top, the clip cuts by the scissor test in the
// target's own orientation, and masks from the glyph atlas tint.

#include "v_GLContextTestSupport.h"

#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_TextureAtlas.h"

#include <cmath>
#include <functional>

namespace {

using gltest::Near;
using gltest::Rgba;
using gltest::TestTexture;

class Graphics2DOnGL : public gltest::GLBackendTest {
protected:
  // A 4 x 4 image of red, green, blue and white columns whose last row is
  // black, so that columns and rows both tell their order.
  std::vector<std::uint8_t> Stripes() {
    const std::uint8_t cols[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<std::uint8_t> p;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool black = y == 3;
        p.insert(p.end(),
                 {black ? std::uint8_t(0) : cols[x][0], black ? std::uint8_t(0) : cols[x][1],
                  black ? std::uint8_t(0) : cols[x][2], 255});
      }
    return p;
  }
};

TEST_P(Graphics2DOnGL, ImageLandsUprightAtItsRectangle) {
  TestTexture image("stripes", 4, 4, Stripes());
  TestTexture out("out", 8, 8);
  Target(out);
  Clear(0, 0, 0, 1);
  v::Graphics2D g(8, 8, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  g.Translate({1, 1});
  g.DrawImage({1, 2, 4, 4}, {1, 1, 1, 1}, image.Get(), false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 64u);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 8 + x)]; };
  // The image covers x 2..5, y 3..6; its first row is at the top (y 3).
  EXPECT_TRUE(Near(at(2, 3), {255, 0, 0, 255})) << at(2, 3);
  EXPECT_TRUE(Near(at(3, 3), {0, 255, 0, 255})) << at(3, 3);
  EXPECT_TRUE(Near(at(5, 3), {255, 255, 255, 255})) << at(5, 3);
  EXPECT_TRUE(Near(at(5, 6), {0, 0, 0, 255})) << at(5, 6); // the black last row
  EXPECT_TRUE(Near(at(1, 3), {0, 0, 0, 255})) << at(1, 3);
  EXPECT_TRUE(Near(at(2, 2), {0, 0, 0, 255})) << at(2, 2);
  EXPECT_TRUE(Near(at(6, 7), {0, 0, 0, 255})) << at(6, 7);
}

TEST_P(Graphics2DOnGL, ClipKeepsDrawingInsideItsRectangle) {
  TestTexture image("white", 1, 1, {255, 255, 255, 255});
  TestTexture out("out", 8, 8);
  Target(out);
  Clear(0, 0, 0, 1);
  v::Graphics2D g(8, 8, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  g.PushClip({0, 0, 3, 2}); // the top-left corner only
  g.DrawImage({0, 0, 8, 8}, {1, 1, 1, 1}, image.Get(), false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 64u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x < 3 && y < 2;
      const Rgba expected = inside ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
      EXPECT_TRUE(Near(px[static_cast<std::size_t>(y * 8 + x)], expected))
          << "pixel " << x << "," << y << " is " << px[static_cast<std::size_t>(y * 8 + x)];
    }
}

TEST_P(Graphics2DOnGL, AtlasMaskTintsWithItsCoverage) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  const std::vector<std::uint8_t> mask(6 * 6, 255);
  const std::int32_t id = r.AddImage(mask.data(), 6, 6);
  ASSERT_GT(id, 0);
  TestTexture out("out", 8, 8);
  Target(out);
  Clear(0, 0, 1, 1);
  v::Graphics2D g(8, 8, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  g.DrawAtlasImage({1, 1, 6, 6}, {1, 0, 0, 1}, id);
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 64u);
  // Inside the mask red replaces the blue; outside the blue stays.
  EXPECT_TRUE(Near(px[3 * 8 + 3], {255, 0, 0, 255})) << px[3 * 8 + 3];
  EXPECT_TRUE(Near(px[4 * 8 + 4], {255, 0, 0, 255})) << px[4 * 8 + 4];
  EXPECT_TRUE(Near(px[0], {0, 0, 255, 255})) << px[0];
}

TEST_P(Graphics2DOnGL, CheckerBoardCountsCellsFromTheTopLeft) {
  TestTexture out("out", 8, 4);
  Target(out);
  Clear(0, 0, 0, 0);
  v::Graphics2D g(8, 4, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  g.DrawCheckerBoard({0, 0, 8, 4}, 2.0f);
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 32u);
  // Blended over transparent black: colour c*c, alpha c (SRC_ALPHA, ONE).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool even = (x / 2 + y / 2) % 2 == 0;
      const double c = even ? 0.5 : 0.4;
      const int colour = static_cast<int>(std::lround(c * c * 255));
      const int alpha = static_cast<int>(std::lround(c * 255));
      const Rgba expected{colour, colour, colour, alpha};
      EXPECT_TRUE(Near(px[static_cast<std::size_t>(y * 8 + x)], expected))
          << "pixel " << x << "," << y << " is " << px[static_cast<std::size_t>(y * 8 + x)]
          << ", expected " << expected;
    }
}

TEST_P(Graphics2DOnGL, SolidShapesCoverTheirArea) {
  TestTexture out("out", 16, 16);
  Target(out);
  Clear(0, 0, 1, 1);
  v::Graphics2D g(16, 16, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  g.FillRect({0, 0, 6, 16}, {1, 0, 0, 1});
  g.FillCircle({11, 8}, 4, {0, 1, 0, 1}, 0, 0);
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 256u);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 16 + x)]; };
  EXPECT_TRUE(Near(at(0, 0), {255, 0, 0, 255})) << at(0, 0);
  EXPECT_TRUE(Near(at(5, 15), {255, 0, 0, 255})) << at(5, 15);
  EXPECT_TRUE(Near(at(6, 0), {0, 0, 255, 255})) << at(6, 0);
  EXPECT_TRUE(Near(at(11, 8), {0, 255, 0, 255})) << at(11, 8);
  EXPECT_TRUE(Near(at(10, 7), {0, 255, 0, 255})) << at(10, 7);
  EXPECT_TRUE(Near(at(15, 15), {0, 0, 255, 255})) << at(15, 15);
}

TEST_P(Graphics2DOnGL, TextIsDrawnFromTheGlyphAtlas) {
  TestTexture out("out", 48, 48);
  Target(out);
  Clear(0, 0, 0, 1);
  v::Graphics2D g(48, 48, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  // A filled square (U+25A0) at 32 pixels, on the baseline at (8, 40).
  ASSERT_EQ(g.DrawTextAt({8, 40}, 32, {1, 1, 0, 1}, "\xe2\x96\xa0", 1, 0, 0), 1);
  const v::Graphics2D::Vertex *v = g.GetVertices();
  const int cx = static_cast<int>((v[0].x + v[3].x) / 2);
  const int cy = static_cast<int>((v[0].y + v[3].y) / 2);
  ASSERT_GT(v[3].x - v[0].x, 8.0f);
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 48u * 48u);
  const Rgba centre = px[static_cast<std::size_t>(cy * 48 + cx)];
  EXPECT_TRUE(Near(centre, {255, 255, 0, 255})) << "centre " << cx << "," << cy << " is " << centre;
  EXPECT_TRUE(Near(px[0], {0, 0, 0, 255})) << px[0];
}

// A glyph with a hole and curved edges ("O") covers its ring, leaves its
// middle and corners alone and blends its edges: an atlas read that gave
// full coverage everywhere would paint the glyph's whole box.
TEST_P(Graphics2DOnGL, TextCoverageFollowsTheGlyphShape) {
  TestTexture out("out", 48, 48);
  Target(out);
  Clear(0, 0, 0, 1);
  v::Graphics2D g(48, 48, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  ASSERT_EQ(g.DrawTextAt({8, 40}, 32, {1, 1, 0, 1}, "O", 1, 0, 0), 1);
  const v::Graphics2D::Vertex *v = g.GetVertices();
  const int left = static_cast<int>(std::ceil(v[0].x));
  const int top = static_cast<int>(std::ceil(v[0].y));
  const int right = static_cast<int>(std::floor(v[3].x));
  const int bottom = static_cast<int>(std::floor(v[3].y));
  ASSERT_GT(right - left, 8);
  ASSERT_GT(bottom - top, 8);
  g.Flush();
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 48u * 48u);
  int full = 0;
  int empty = 0;
  int partial = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const Rgba p = px[static_cast<std::size_t>(y * 48 + x)];
      // Yellow over black: red and green carry the coverage, blue none.
      EXPECT_NEAR(p.r, p.g, 2) << x << "," << y;
      EXPECT_EQ(p.b, 0) << x << "," << y;
      if (p.r >= 250)
        ++full;
      else if (p.r <= 5)
        ++empty;
      else
        ++partial;
    }
  EXPECT_GT(full, 20);
  EXPECT_GT(empty, 20);
  EXPECT_GT(partial, 8);
  // The middle of the ring is empty.
  const Rgba middle = px[static_cast<std::size_t>(((top + bottom) / 2) * 48 + (left + right) / 2)];
  EXPECT_TRUE(Near(middle, {0, 0, 0, 255})) << middle;
}

// The glyph atlas's texture grows in the middle of a frame: what was queued
// before is drawn with the old rows, what comes after with the new ones, and
// the picture is the one drawn without growing.
TEST_P(Graphics2DOnGL, AnAtlasThatGrowsInTheMiddleOfAFrameDrawsTheSamePicture) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  TestTexture out("out", 96, 48);
  Target(out);
  v::Graphics2D g(96, 48, v::Graphics2D::kVertexCapacity, v::Graphics2D::kIndexCapacity);
  const auto draw = [&](const std::function<void()> &between) {
    Clear(0, 0, 0, 1);
    g.Reset();
    EXPECT_EQ(g.DrawTextAt({4, 40}, 32, {1, 1, 0, 1}, "O", 1, 0, 0), 1);
    between();
    g.FillRect({40, 4, 8, 8}, {0, 1, 1, 1});
    EXPECT_EQ(g.DrawTextAt({56, 40}, 32, {1, 0, 1, 1}, "O", 1, 0, 0), 1);
    g.Flush();
    return Read(out);
  };
  const std::vector<Rgba> before = draw([] {});
  const int rows = r.GetAtlas()->GetTextureHeight();
  ASSERT_LT(rows, r.GetAtlas()->GetHeight());
  const std::vector<Rgba> grown = draw([&] {
    const std::vector<std::uint8_t> tall(8 * static_cast<std::size_t>(rows), 255);
    ASSERT_GT(r.AddImage(tall.data(), 8, rows), 0);
  });
  ASSERT_GT(r.GetAtlas()->GetTextureHeight(), rows);
  ASSERT_EQ(before.size(), grown.size());
  int lit = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_TRUE(Near(grown[i], before[i])) << "pixel " << i % 96 << "," << i / 96 << " is "
                                           << grown[i] << ", was " << before[i];
    lit += before[i].r + before[i].g + before[i].b > 0 ? 1 : 0;
  }
  EXPECT_GT(lit, 100) << "the picture shows the glyphs and the square";
}

INSTANTIATE_TEST_SUITE_P(Backends, Graphics2DOnGL,
                         ::testing::Values(gltest::kGL3, gltest::kGL2, gltest::kES3),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
