/*
 * Checks pixel transfer between textures and CPU memory through a render context on a recording
 * device. Reading back takes the texture's level surface, copies it into a system-memory surface
 * and locks that; updating locks a rectangle of the texture itself. Both directions swap between
 * the framework's R, G, B, A and Direct3D's B, G, R, A byte order. The tests reach into the
 * recorder's surfaces to plant or inspect raw bytes, and compare the recorded calls and live
 * objects to prove that locks and temporary surfaces are given back, also after failures.
 */
#include "DX9ContextFixture.h"

#include "v_renderer_dx9/v_Texture2D_DX9.h"

#include <Poco/Buffer.h>

#include <numeric>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace d3d9;

class TextureTransferDX9 : public dx9test::ContextFixture {
protected:
  void SetUp() override {
    ContextFixture::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be asked for here
    // before a context is made.
    if (!IsSkipped())
      MakeContext();
  }
  // The level-0 surface of the resource's texture.
  d3d9rec::Surface &Level(v::TextureResource &resource) {
    // GetPdrTexture2D makes the back-end texture on first use, so calling Level also serves to
    // create it ahead of a test step.
    return *static_cast<d3d9rec::Texture *>(device->GetPdrTexture2D(&resource)->GetTexture())
                ->level0;
  }
  std::vector<std::uint8_t> Read(v::TextureResource &resource) {
    std::unique_ptr<Poco::Buffer<std::uint8_t>> pixels(context->ReadPixels(&resource));
    // A failed read gives a null buffer, which becomes an empty vector and so differs from any
    // expected pixels.
    if (!pixels)
      return {};
    return std::vector<std::uint8_t>(pixels->begin(), pixels->end());
  }
  // Everything taken was given back; only the window's objects and the
  // textures stay held.
  void ExpectOnlyTexturesHeld() {
    for (const std::string &name : recorder.LiveObjects())
      EXPECT_TRUE(name.rfind("tex#", 0) == 0 || name == "swapchain#1" || name == "surface#1")
          << name;
  }
};

TEST_F(TextureTransferDX9, ReadBackTurnsDirect3DOrderIntoRGBA) {
  struct Case {
    const char *what;
    v::TextureFormat format;
    int depth;
    std::vector<std::uint8_t> expected;
  };
  // The four cases start from the same rendered bytes. The first pixel, 10 20 30 40, is B, G, R, A
  // and reads back as 30 20 10 40; an X8 format has no alpha, so its fourth byte is replaced by
  // 255 or left out. A8 has one byte a pixel, so two pixels are just 10 and 20.
  const Case cases[] = {
      {"RGBA8", v::TextureFormat::RGBA8, 4, {30, 20, 10, 40, 3, 2, 1, 4}},
      {"RGB8 of four channels (X8R8G8B8): alpha 255",
       v::TextureFormat::RGB8,
       4,
       {30, 20, 10, 255, 3, 2, 1, 255}},
      {"RGB8 of three channels: three bytes a pixel",
       v::TextureFormat::RGB8,
       3,
       {30, 20, 10, 3, 2, 1}},
      {"A8 copied", v::TextureFormat::A8, 1, {10, 20}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v::TextureResource target("rt", c.format, 2, 1, c.depth, false, 1, false, 0, false);
    d3d9rec::Surface &level = Level(target);
    const std::uint8_t rendered[8] = {10, 20, 30, 40, 1, 2, 3, 4};
    std::memcpy(level.bytes.data(), rendered, 8);
    EXPECT_EQ(Read(target), c.expected);
    device->ReleaseTexture(&target);
  }
  ExpectOnlyTexturesHeld();
  // The system-memory surface must have the format of its source, so just the RGBA8 case asks for
  // A8R8G8B8. The flag 0x10 in the next line is the read-only lock, taken once in each of the four
  // cases.
  EXPECT_EQ(recorder.Count("CreateOffscreenPlainSurface(2, 1, A8R8G8B8, SYSTEMMEM, null)"), 1u);
  EXPECT_EQ(recorder.Count("LockRect(null, 0x10)"), 4u);
}

TEST_F(TextureTransferDX9, ReadBackFailuresAreLoggedAndGiveEveryBackSurfaceBack) {
  v::TextureResource target("rt", v::TextureFormat::RGBA8, 2, 2, 4, false, 1, false, 0, false);
  v::TextureResource managed("m", v::TextureFormat::RGBA8, 2, 2, 4, false, 0, false, 0, false);
  struct Case {
    const char *fail;
    v::TextureResource *resource;
    const char *line;
  };
  // The cases follow the order of the read-back steps, so a later one has more surfaces to give
  // back. A null `fail` arms nothing: the managed texture makes the copy fail by itself.
  const Case cases[] = {
      {"GetSurfaceLevel", &target, "GetSurfaceLevel failed!"},
      {"CreateOffscreenPlainSurface", &target, "CreateOffscreenPlainSurface failed!"},
      {nullptr, &managed, "GetRenderTargetData failed!"}, // not a render target
      {"LockRect", &target, "ReadPixels: LockRect failed!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Level(*c.resource); // made before the failure is armed
    log.Clear();
    if (c.fail != nullptr)
      recorder.FailNext(c.fail);
    EXPECT_EQ(context->ReadPixels(c.resource), nullptr);
    EXPECT_TRUE(log.Contains(c.line));
    ExpectOnlyTexturesHeld();
  }
}

TEST_F(TextureTransferDX9, UpdateRegionReadsTheBlockAtItsPlaceInTheWholeImage) {
  v::TextureResource resource("m", v::TextureFormat::RGBA8, 64, 8, 4, false, 0, false, 0, false);
  // Red and green hold the pixel's own column and row, so a block read from a wrong place or with
  // a wrong row length shows up at once.
  std::vector<std::uint8_t> image(64 * 8 * 4);
  for (std::size_t i = 0; i < image.size(); i += 4) {
    const auto pixel = i / 4;
    image[i] = static_cast<std::uint8_t>(pixel % 64);     // R: column
    image[i + 1] = static_cast<std::uint8_t>(pixel / 64); // G: row
    image[i + 2] = 7;
    image[i + 3] = 9;
  }
  // The block is 4 wide and 5 high at (2, 3), hence the locked rectangle {2, 3, 6, 8}. Its first
  // pixel is number 3 * 64 + 2 = 194 of the image, not the first one in memory.
  context->UpdateTextureRegion(&resource, 5, 2, 3, 4, 5, v::TextureFormat::RGBA8, image.data());
  EXPECT_EQ(recorder.Calls().back(), "tex#1.UnlockRect(0)");
  EXPECT_EQ(recorder.Count("tex#1.LockRect(0, {2, 3, 6, 8}, 0x0)"), 1u);
  d3d9rec::Surface &level = Level(resource);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t *p = level.Pixel(x, y);
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      // B, G, R, A of the same place in the image.
      const std::vector<std::uint8_t> expected =
          inside ? std::vector<std::uint8_t>{7, std::uint8_t(y), std::uint8_t(x), 9}
                 : std::vector<std::uint8_t>{0, 0, 0, 0};
      ASSERT_EQ(std::vector<std::uint8_t>(p, p + 4), expected) << x << "," << y;
    }
  }
}

TEST_F(TextureTransferDX9, UpdateWritesTheBlockAndRGBReadsBackAsItWasWritten) {
  v::TextureResource resource("m", v::TextureFormat::RGB8, 4, 2, 3, false, 0, false, 0, false);
  // Here the block is packed by itself, unlike in UpdateTextureRegion: a row is 2 * 3 = 6 bytes,
  // so the second row starts at the value 7.
  const std::uint8_t block[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  context->UpdateTexture(&resource, 0, 1, 0, 2, 2, v::TextureFormat::RGB8, block);
  d3d9rec::Surface &level = Level(resource);
  EXPECT_THAT(std::vector<std::uint8_t>(level.Pixel(1, 0), level.Pixel(1, 0) + 8),
              ElementsAre(3, 2, 1, 255, 6, 5, 4, 255));
  EXPECT_THAT(std::vector<std::uint8_t>(level.Pixel(1, 1), level.Pixel(1, 1) + 8),
              ElementsAre(9, 8, 7, 255, 12, 11, 10, 255));
  // What the upload wrote reads back unskewed (as the GPU would copy it
  // out of a render target of the same format).
  v::TextureResource target("rt", v::TextureFormat::RGB8, 4, 2, 3, false, 1, false, 0, false);
  // The managed texture cannot be the source of GetRenderTargetData, so its bytes are moved to a
  // render target of equal size and format, where the row pitch fits.
  Level(target).bytes = level.bytes;
  const std::vector<std::uint8_t> read = Read(target);
  ASSERT_EQ(read.size(), 4u * 2u * 3u);
  EXPECT_THAT(std::vector<std::uint8_t>(read.begin() + 3, read.begin() + 9),
              ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(TextureTransferDX9, UpdateThatCannotLockLogsAndLeavesTheTexture) {
  v::TextureResource resource("m", v::TextureFormat::RGBA8, 4, 4, 4, false, 0, false, 0, false);
  const std::vector<std::uint8_t> block(4 * 4 * 4, 0xAB);
  // Makes the texture first, so that the armed failure meets the lock of UpdateTexture.
  Level(resource);
  recorder.FailNext("LockRect");
  context->UpdateTexture(&resource, 0, 0, 0, 4, 4, v::TextureFormat::RGBA8, block.data());
  EXPECT_TRUE(log.Contains("UpdateTexture2D: LockRect failed!"));
  // A block reaching past the texture is refused before the lock.
  log.Clear();
  recorder.ClearCalls();
  // Starting at 2 with a size of 4 the block would end at 6, past the edge at 4. The same message
  // is logged as for a failed lock.
  context->UpdateTexture(&resource, 0, 2, 2, 4, 4, v::TextureFormat::RGBA8, block.data());
  EXPECT_TRUE(log.Contains("UpdateTexture2D: LockRect failed!"));
  EXPECT_EQ(recorder.Count("LockRect"), 0u);
  EXPECT_THAT(Level(resource).bytes, ::testing::Each(0));
}

} // namespace
