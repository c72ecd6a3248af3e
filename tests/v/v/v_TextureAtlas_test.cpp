#include "v/v_TextureAtlas.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using v::TextureAtlas;

class TextureAtlasTest : public ::testing::Test {
protected:
  rdtest::FakeContext context;
  rdtest::CurrentContext current{&context};
};

TEST_F(TextureAtlasTest, CreatesItsSingleChannelResource) {
  TextureAtlas atlas({64, 32, 1}, v::TextureFormat::A8);
  v::TextureResource *resource = atlas.GetResource();
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetFormat(), v::TextureFormat::A8);
  EXPECT_EQ(resource->GetWidth(), 64);
  EXPECT_EQ(resource->GetHeight(), 32);
  EXPECT_TRUE(resource->GetKeepData());
  EXPECT_EQ(atlas.GetResourceId().size(), 16u);
  EXPECT_EQ(atlas.GetTexture()->GetWidth(), 64);
}

TEST_F(TextureAtlasTest, FirstImageSitsInsideItsBorder) {
  TextureAtlas atlas({16, 16, 1}, v::TextureFormat::A8);
  const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(atlas.AddRegion({3, 3}, pixels.data()), 0);
  EXPECT_EQ(atlas.GetPacker().GetRegion(0), (v::SkylinePacker::Region{1, 1, 5, 5}));
  EXPECT_EQ(atlas.GetRect(0), glm::ivec4(2, 2, 3, 3));
  EXPECT_EQ(atlas.GetUV(0), glm::vec4(2.0f / 16, 2.0f / 16, 5.0f / 16, 5.0f / 16));

  // One region upload of the image rectangle, and the bytes are in the CPU
  // copy at (2, 2) with rows of the atlas's width.
  ASSERT_EQ(context.uploads.size(), 1u);
  const auto &u = context.uploads[0];
  EXPECT_TRUE(u.region);
  EXPECT_EQ(u.texture, atlas.GetResource());
  EXPECT_EQ(std::vector<int>({u.x, u.y, u.width, u.height}), std::vector<int>({2, 2, 3, 3}));
  const std::uint8_t *cpu = atlas.GetResource()->GetPixels();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(cpu[(2 + y) * 16 + 2 + x], pixels[static_cast<std::size_t>(y * 3 + x)]);
  EXPECT_EQ(cpu[1 * 16 + 1], 0); // the border stays empty
}

// Images are placed in the full size, but the texture holds only the rows in
// use: it starts with the first rows and doubles them (up to the full height)
// when an image lands below, keeping every pixel where it was and telling
// its handler while it still has the old rows.
TEST_F(TextureAtlasTest, TheTextureHoldsTheRowsInUseAndGrowsBelowThem) {
  constexpr int kFirst = TextureAtlas::kFirstTextureRows;
  TextureAtlas atlas({16, 3 * kFirst, 1}, v::TextureFormat::A8);
  EXPECT_EQ(atlas.GetHeight(), 3 * kFirst);
  EXPECT_EQ(atlas.GetTextureHeight(), kFirst);
  EXPECT_EQ(atlas.GetResource()->GetHeight(), kFirst);
  std::vector<int> rowsAtGrowth;
  atlas.SetGrowHandler([&] { rowsAtGrowth.push_back(atlas.GetTextureHeight()); });

  // 12 wide with its border fills a row of the 16-wide atlas: the images
  // stack from row 1 down.
  const std::vector<std::uint8_t> a(12 * (kFirst - 20), 7);
  const std::vector<std::uint8_t> b(12 * 30, 9);
  const std::vector<std::uint8_t> c(12 * kFirst, 5);
  ASSERT_EQ(atlas.AddRegion({12, kFirst - 20}, a.data()), 0);
  EXPECT_TRUE(rowsAtGrowth.empty());
  ASSERT_EQ(atlas.AddRegion({12, 30}, b.data()), 1);
  EXPECT_EQ(rowsAtGrowth, std::vector<int>{kFirst});
  EXPECT_EQ(atlas.GetTextureHeight(), 2 * kFirst);
  EXPECT_EQ(atlas.GetResource()->GetHeight(), 2 * kFirst);
  EXPECT_EQ(atlas.GetTexture()->GetHeight(), 2 * kFirst);
  // Doubling would pass the full height: it stops there.
  ASSERT_EQ(atlas.AddRegion({12, kFirst}, c.data()), 2);
  EXPECT_EQ(rowsAtGrowth, (std::vector<int>{kFirst, 2 * kFirst}));
  EXPECT_EQ(atlas.GetTextureHeight(), 3 * kFirst);

  // Where a full-size atlas puts them.
  EXPECT_EQ(atlas.GetRect(0), glm::ivec4(2, 2, 12, kFirst - 20));
  EXPECT_EQ(atlas.GetRect(1), glm::ivec4(2, kFirst - 16, 12, 30));
  EXPECT_EQ(atlas.GetRect(2), glm::ivec4(2, kFirst + 16, 12, kFirst));
  const float rows = 3.0f * kFirst;
  EXPECT_EQ(atlas.GetUV(1),
            glm::vec4(2.0f / 16, (kFirst - 16) / rows, 14.0f / 16, (kFirst + 14) / rows));
  const std::uint8_t *cpu = atlas.GetResource()->GetPixels();
  const struct {
    glm::ivec4 rect;
    std::uint8_t value;
  } images[] = {{atlas.GetRect(0), 7}, {atlas.GetRect(1), 9}, {atlas.GetRect(2), 5}};
  for (const auto &image : images)
    for (int y : {image.rect.y, image.rect.y + image.rect.w - 1})
      EXPECT_EQ(cpu[y * 16 + image.rect.x], image.value) << "row " << y;
  EXPECT_EQ(cpu[(3 * kFirst - 1) * 16 + 2], 0) << "rows past the images stay empty";

  // No room in the full size: nothing grows.
  EXPECT_EQ(atlas.AddRegion({12, kFirst}, c.data()), -1);
  EXPECT_EQ(rowsAtGrowth.size(), 2u);
}

TEST_F(TextureAtlasTest, RegionWithoutPixelsIsReservedWithoutUpload) {
  TextureAtlas atlas({16, 16, 1}, v::TextureFormat::A8);
  ASSERT_EQ(atlas.AddRegion({0, 0}, nullptr), 0);
  EXPECT_EQ(atlas.GetPacker().GetRegion(0), (v::SkylinePacker::Region{1, 1, 2, 2}));
  ASSERT_EQ(atlas.AddRegion({4, 2}, nullptr), 1);
  EXPECT_TRUE(context.uploads.empty());
}

TEST_F(TextureAtlasTest, NoRoomGivesMinusOneAndUploadsNothing) {
  TextureAtlas atlas({16, 16, 1}, v::TextureFormat::A8);
  const std::vector<std::uint8_t> big(13 * 13, 7);
  EXPECT_EQ(atlas.AddRegion({13, 13}, big.data()), -1); // 15 with its border
  EXPECT_TRUE(context.uploads.empty());
  EXPECT_EQ(atlas.AddRegion({12, 12}, big.data()), 0);
}

TEST_F(TextureAtlasTest, ResetRestartsAtIndexZeroAndKeepsPixels) {
  TextureAtlas atlas({16, 16, 1}, v::TextureFormat::A8);
  const std::vector<std::uint8_t> pixels(4, 200);
  ASSERT_EQ(atlas.AddRegion({2, 2}, pixels.data()), 0);
  ASSERT_EQ(atlas.AddRegion({2, 2}, pixels.data()), 1);
  atlas.Reset();
  ASSERT_EQ(atlas.AddRegion({1, 1}, nullptr), 0);
  EXPECT_EQ(atlas.GetRect(0), glm::ivec4(2, 2, 1, 1));
  EXPECT_EQ(atlas.GetResource()->GetPixels()[2 * 16 + 2], 200);
}

TEST_F(TextureAtlasTest, DestructionRemovesTheResource) {
  std::string id;
  {
    TextureAtlas atlas({8, 8, 1}, v::TextureFormat::A8);
    id = atlas.GetResourceId();
    EXPECT_TRUE(v::Resources::GetInstance().HasResource(id));
  }
  EXPECT_FALSE(v::Resources::GetInstance().HasResource(id));
}

} // namespace
