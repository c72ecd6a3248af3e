// The output view drawn for real: a fitted image leaves its background as
// bars, and in every scaling the texel drawn at a point of the view is the
// one ViewToTexture names for that point.

#include "gallery_Support.h"

#include "QVOutputView.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using gallery::GalleryTest;

// An RGBA8 texture of the pixels, first row first.
std::unique_ptr<v::Texture2D> MakeTexture(const std::string &id, int width, int height,
                                          const std::vector<std::uint8_t> &pixels) {
  v::Resources &r = v::Resources::GetInstance();
  v::TextureResource *resource =
      r.CreateTextureResource(id, 0, v::TextureFormat::RGBA8, width, height, 4, 0, true, 0);
  resource->SetData(pixels.data(), pixels.size(), true);
  return std::unique_ptr<v::Texture2D>(r.GetTexture2D(id));
}

class OutputViewGallery : public GalleryTest {};

TEST_F(OutputViewGallery, FitShowsTheBackgroundAsBarsAboveAndBelowAWideImage) {
  // 64 x 32, all red, in a 200 x 200 view: 200 x 100 at y 50.
  const std::vector<std::uint8_t> red = [] {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 64 * 32; ++i)
      p.insert(p.end(), {255, 0, 0, 255});
    return p;
  }();
  const auto texture = MakeTexture("red", 64, 32, red);
  auto *view = Place(new QVOutputView(false), {20, 20, 200, 200});
  view->SetScaling(0);
  view->backgroundColor = gallery::kGreen;
  view->foregroundColor = gallery::kWhite;
  view->SetTexture(texture.get());
  const qvtest::ViewSnapshot shot = Frame("output_view_fit");
  ASSERT_TRUE(shot.IsValid());
  for (const float x : {21.0f, 120.0f, 219.0f}) {
    EXPECT_TRUE(shot.Probe(x, 22, gallery::kGreen)) << x;
    EXPECT_TRUE(shot.Probe(x, 68, gallery::kGreen)) << x;
    EXPECT_TRUE(shot.Probe(x, 72, gallery::kRed)) << x;
    EXPECT_TRUE(shot.Probe(x, 120, gallery::kRed)) << x;
    EXPECT_TRUE(shot.Probe(x, 168, gallery::kRed)) << x;
    EXPECT_TRUE(shot.Probe(x, 172, gallery::kGreen)) << x;
    EXPECT_TRUE(shot.Probe(x, 218, gallery::kGreen)) << x;
  }
}

// Each texel carries its own column in red and row in green, so a probe of
// the frame reads back which texel landed there.
TEST_F(OutputViewGallery, TheTexelDrawnAtAPointIsTheOneViewToTextureNames) {
  constexpr int kW = 64, kH = 32;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 4 + 2),
                                   static_cast<std::uint8_t>(y * 8 + 4), 0, 255});
  const auto texture = MakeTexture("coded", kW, kH, pixels);
  const glm::vec2 origin{10, 10};
  auto *view = Place(new QVOutputView(false), {origin.x, origin.y, 201, 151});
  view->foregroundColor = gallery::kWhite;
  view->SetTexture(texture.get());
  for (int scaling : {0, 1, 2, 3}) {
    SCOPED_TRACE(scaling);
    view->SetScaling(scaling);
    const qvtest::ViewSnapshot shot = Frame("output_view_texels_" + std::to_string(scaling));
    ASSERT_TRUE(shot.IsValid());
    int probed = 0;
    for (float vy = 3.5f; vy < 151; vy += 12)
      for (float vx = 5.5f; vx < 201; vx += 14) {
        const glm::vec2 t = view->ViewToTexture({vx, vy});
        // Only points inside the drawn image: the clamp maps the rest to
        // its edges.
        if (t.x <= 0.0f || t.y <= 0.0f || t.x >= kW || t.y >= kH)
          continue;
        const glm::vec4 c = shot.At(origin.x + vx, origin.y + vy);
        const float column = (c.r * 255.0f - 2.0f) / 4.0f;
        const float row = (c.g * 255.0f - 4.0f) / 8.0f;
        EXPECT_NEAR(column, std::floor(t.x), 1.0f) << "at " << vx << ", " << vy;
        EXPECT_NEAR(row, std::floor(t.y), 1.0f) << "at " << vx << ", " << vy;
        ++probed;
      }
    EXPECT_GT(probed, 8);
  }
}

} // namespace
