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
