/*
 * Checks texture resources from two sides: how image files and creation options turn into
 * resources, and how pixel writes reach the device. The first fixture writes real PNG files into a
 * temporary home, asks the registry behind R() for them and counts log lines to tell one refusal
 * from another. The second works with a fake device and a recording context, so a write shows up
 * either as an upload or as a ReleaseTexture call. The registry hands back an existing resource
 * when an id is asked for again, so tests use their own ids or remove them afterwards.
 */
#include "v/v_TextureResource.h"

#include "qvtest_Env.h"
#include "sc_TestSupport.h"
#include "v_RenderTestSupport.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <Poco/File.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using rdtest::Call;
using v::Resources;
using v::TextureFormat;
using v::TextureResource;

Resources &R() {
  return Resources::GetInstance();
}

// Writes a PNG whose pixel bytes count up from 0.
void WritePng(const std::string &path, int width, int height, int channels) {
  // The cast makes the whole product a size_t, so it is not computed in int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
  // The counter is a byte and wraps after 255, so byte i holds i modulo 256.
  std::iota(pixels.begin(), pixels.end(), std::uint8_t(0));
  // The last argument is the length of a row in bytes, here without padding. A failed ASSERT
  // leaves only this helper; the calling test runs on.
  ASSERT_NE(stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels),
            0);
}

class TextureResources : public ::testing::Test {
protected:
  void SetUp() override {
    // Both loggers are opened down to debug level so that such lines can reach the capture, and
    // the capture is emptied because it is one shared object that may still hold lines of an
    // earlier test.
    v::Log::GetLogger("v.Resources").setLevel(Poco::Message::PRIO_DEBUG);
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_DEBUG);
    log().Clear();
  }
  static qvtest::LogCapture &log() { return qvtest::LogCapture::Get(); }
  std::size_t CountLines(const std::string &text) {
    std::size_t n = 0;
    for (const auto &line : log().Lines()) {
      // The comparison adds 0 or 1, so a line counts once even if the text occurs in it twice.
      n += line.find(text) != std::string::npos;
    }
    return n;
  }

  qvtest::TempHome home;
};

TEST_F(TextureResources, ImageFilesBecomeFileBackedResources) {
  // Two-channel files are the odd case: they are described as RGB8 although GetDepth still reports
  // 2, and they expand to four bytes a pixel just as three-channel files do. A 5 x 3 file with 2
  // channels thus loads as 30 bytes unexpanded and 60 expanded.
  const struct {
    int channels;
    TextureFormat format;
    std::uint64_t bytesPerPixelExpanded;
  } cases[] = {
      {1, TextureFormat::A8, 1},
      {2, TextureFormat::RGB8, 4},
      {3, TextureFormat::RGB8, 4},
      {4, TextureFormat::RGBA8, 4},
  };
  const int w = 5, h = 3;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.channels);
    const std::string path = home.Path() + "image" + std::to_string(c.channels) + ".png";
    WritePng(path, w, h, c.channels);

    TextureResource *t = R().GetTextureResource(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), c.format);
    EXPECT_EQ(t->GetDepth(), c.channels);
    EXPECT_EQ(t->GetWidth(), w);
    EXPECT_EQ(t->GetHeight(), h);
    EXPECT_TRUE(t->IsFileBacked());
    EXPECT_FALSE(t->IsLoaded()) << "only the header is read";
    EXPECT_EQ(t->GetPixels(), nullptr);
    EXPECT_EQ(R().GetTextureResource(path), t);

    // The file's own channels, as written.
    TextureResource::Data data = t->LoadData(false);
    ASSERT_NE(data.pixels, nullptr);
    EXPECT_TRUE(t->IsLoaded());
    EXPECT_EQ(data.size, std::uint64_t(w * h * c.channels));
    for (std::uint64_t i = 0; i < data.size; ++i) {
      ASSERT_EQ(data.pixels[i], std::uint8_t(i)) << "byte " << i;
    }
    t->UnloadData();
    EXPECT_FALSE(t->IsLoaded());
    EXPECT_EQ(t->GetPixels(), nullptr);
    EXPECT_EQ(t->GetSize(), 0u);

    // Expanded: RGB8 resources come as four bytes a pixel.
    data = t->LoadData(true);
    ASSERT_NE(data.pixels, nullptr);
    EXPECT_EQ(data.size, w * h * c.bytesPerPixelExpanded);
    // Looks at the second pixel, since the first one's grey is 0 and would prove little: file
    // bytes 2 and 3 become the expanded bytes 4 to 7 with the values 2, 2, 2, 3.
    if (c.channels == 2) {
      // Grey and alpha spread to grey, grey, grey, alpha.
      EXPECT_EQ(data.pixels[4], 2);
      EXPECT_EQ(data.pixels[6], 2);
      EXPECT_EQ(data.pixels[7], 3);
    }
    t->UnloadData();
  }
}

TEST_F(TextureResources, UnknownIdGetsAPlaceholderUnderThatId) {
  const std::string id = home.Path() + "missing.png";
  TextureResource *placeholder = R().GetTextureResourceOrPlaceholder(id);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->GetId(), id);
  EXPECT_EQ(R().GetResource(id), placeholder);
  EXPECT_EQ(placeholder->GetFormat(), TextureFormat::RGBA8);
  EXPECT_EQ(placeholder->GetWidth(), 2);
  EXPECT_EQ(placeholder->GetHeight(), 2);
  EXPECT_EQ(placeholder->GetDepth(), 4);
  EXPECT_FALSE(placeholder->IsFileBacked());
  EXPECT_FALSE(placeholder->GetKeepData());
  EXPECT_EQ(placeholder->GetPixels(), nullptr);
  EXPECT_EQ(CountLines("GetTextureResource: Cannot open file!"), 1u);
  EXPECT_EQ(CountLines("Creating dummy texture resource for invalid ID: '" + id), 1u);

  // Even once the file exists, the id keeps its placeholder until removed.
  WritePng(id, 4, 4, 4);
  log().Clear();
  EXPECT_EQ(R().GetTextureResourceOrPlaceholder(id), placeholder);
  EXPECT_EQ(CountLines("GetTextureResource: Found!"), 1u);
  EXPECT_EQ(CountLines("Creating dummy texture resource"), 0u);

  // Removing the id is what lets the next lookup go to the file again; until then the registered
  // placeholder answers for it.
  R().RemoveResource(id);
  TextureResource *file = R().GetTextureResourceOrPlaceholder(id);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsFileBacked());
  EXPECT_EQ(file->GetWidth(), 4);
}

TEST_F(TextureResources, AShaderIdGivesNoTexture) {
  R().CreateShaderResource("tex.shader", v::ShaderResourceType::Vertex);
  EXPECT_EQ(R().GetTextureResource("tex.shader"), nullptr);
  EXPECT_EQ(CountLines("GetTextureResource: Wrong resource type!"), 1u);
  // The id is already taken by a shader, so even the lookup that otherwise makes a placeholder
  // gives null, and the shader stays registered.
  EXPECT_EQ(R().GetTextureResourceOrPlaceholder("tex.shader"), nullptr);
  EXPECT_NE(R().GetShaderResource("tex.shader"), nullptr);
  EXPECT_EQ(CountLines("Creating dummy texture resource"), 0u);
}

TEST_F(TextureResources, UnusablePathsAreRefusedWithoutBlocking) {
  const std::string garbage = home.Path() + "garbage.png";
  qvtest::WriteFile(garbage, "not an image at all");
  const std::string fifo = home.Path() + "pipe.png";
  // Nobody opens this pipe for writing, so a blocking open for reading would hang the test run
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string tooWide = home.Path() + "wide.png";
  WritePng(tooWide, TextureResource::kMaxImageSide + 1, 1, 1);
  const std::string maxSide = home.Path() + "max.png";
  WritePng(maxSide, TextureResource::kMaxImageSide, 1, 1);

  const struct {
    std::string path;
    const char *line; // nullptr: accepted
  } cases[] = {
      {home.Path() + "absent.png", "GetTextureResource: Cannot open file!"},
      {home.Path(), "GetTextureResource: Cannot open file!"}, // a folder
      {fifo, "GetTextureResource: Cannot open file!"},        // would block a plain open
      {"/dev/zero", "GetTextureResource: Cannot open file!"}, // endless
      {garbage, "GetTextureResource: File corrupt!"},
      {tooWide, "GetTextureResource: Image too large"},
      {maxSide, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    // Several cases expect the same text, so lines left from the case before would spoil the count
    // of one.
    log().Clear();
    TextureResource *t = R().GetTextureResource(c.path);
    if (c.line) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(CountLines(c.line), 1u);
      EXPECT_FALSE(R().HasResource(c.path)) << "nothing registered";
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetWidth(), TextureResource::kMaxImageSide);
    }
  }
}

TEST_F(TextureResources, LoadDataCopesWithAFileThatChangedOrWent) {
  const std::string path = home.Path() + "changing.png";
  WritePng(path, 4, 4, 4);
  TextureResource *t = R().GetTextureResource(path);
  ASSERT_NE(t, nullptr);

  // A different size would not fit the resource's description: no pixels.
  WritePng(path, 8, 2, 4);
  // The new file has as many pixels as the old one, 8 x 2 = 4 x 4 = 16, so comparing byte counts
  // would not notice the change; width and height must be compared.
  TextureResource::Data data = t->LoadData(true);
  EXPECT_EQ(data.pixels, nullptr);
  EXPECT_EQ(data.size, 0u);
  EXPECT_TRUE(t->IsLoaded()) << "an undecodable file counts as loaded";
  EXPECT_EQ(CountLines("is 8x2, expected 4x4"), 1u);
  t->UnloadData();

  // Same size, other channel count: decoded to the resource's own layout.
  WritePng(path, 4, 4, 1);
  // The file now holds 16 bytes of pixels, but the resource was described with four channels, so
  // 64 bytes come back even though no expansion was asked for.
  data = t->LoadData(false);
  ASSERT_NE(data.pixels, nullptr);
  EXPECT_EQ(data.size, 4u * 4u * 4u);
  t->UnloadData();

  // Cut short after its header (a download that stopped): the header
  // still reads, the pixels do not; the log names the file and a reason,
  // also where the decoder gives an empty one (a cut before the image
  // data, right after the 33 bytes of signature and header).
  const std::string cutPath = home.Path() + "cut.png";
  WritePng(cutPath, 64, 64, 4);
  const std::string whole = qvtest::ReadFile(cutPath);
  // Half of more than 80 bytes is at least 40, so the first cut lies beyond the 33 bytes of
  // signature and header and the second exactly at their end.
  ASSERT_GT(whole.size(), 80u);
  for (const std::size_t keep : {whole.size() / 2, std::size_t{33}}) {
    SCOPED_TRACE(keep);
    // The length in the name gives each cut an id of its own; under a shared name the second
    // lookup would return the first cut's resource. This path hides the outer one, which is still
    // needed after the loop.
    const std::string path = cutPath + std::to_string(keep);
    qvtest::WriteFile(path, whole.substr(0, keep));
    TextureResource *cut = R().GetTextureResource(path);
    ASSERT_NE(cut, nullptr);
    data = cut->LoadData(true);
    EXPECT_EQ(data.pixels, nullptr);
    EXPECT_TRUE(cut->IsLoaded());
    EXPECT_EQ(CountLines("Cannot decode '" + path + "'"), 1u);
    EXPECT_EQ(CountLines("'" + path + "': !"), 0u) << "the reason is empty";
    cut->UnloadData();
  }

  Poco::File(path).remove();
  log().Clear();
  data = t->LoadData(true);
  EXPECT_EQ(data.pixels, nullptr);
  // Differs from the undecodable file above: a file that cannot be opened leaves the resource
  // unloaded.
  EXPECT_FALSE(t->IsLoaded());
  EXPECT_EQ(CountLines("v::TextureResource::LoadData: Cannot open file!"), 1u);
}

TEST_F(TextureResources, CreationOptionsDecideThePixelStorage) {
  // The size column is width x height x bytes per pixel, where RGB8 takes four bytes (3 x 2 x 4 =
  // 24) and RGBA32F sixteen (2 x 2 x 16 = 64). It is 0 where no block is allocated: for DXT1 even
  // with keepData set, and for the target because keepData is off.
  const struct {
    const char *id;
    TextureFormat format;
    int width, height, depth;
    bool keepData;
    std::uint64_t size;
  } cases[] = {
      {"create.a8", TextureFormat::A8, 16, 16, 1, true, 256},
      {"create.rgb8", TextureFormat::RGB8, 3, 2, 3, true, 24}, // four bytes a pixel
      {"create.rgba32f", TextureFormat::RGBA32F, 2, 2, 4, true, 64},
      {"create.dxt1", TextureFormat::DXT1, 8, 8, 4, true, 0},
      {"create.target", TextureFormat::RGBA8, 8, 8, 4, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    TextureResource *t = R().CreateTextureResource(c.id, 0, c.format, c.width, c.height, c.depth,
                                                   c.keepData ? 0 : 1, c.keepData, 52);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetSize(), c.size);
    EXPECT_EQ(t->GetPixels() != nullptr, c.size > 0);
    EXPECT_EQ(t->GetFlags(), 52u);
    EXPECT_EQ(t->GetUsage(), c.keepData ? 0 : 1);
    EXPECT_FALSE(t->IsFileBacked());
    if (c.size > 0) {
      EXPECT_EQ(std::vector<std::uint8_t>(t->GetPixels(), t->GetPixels() + c.size),
                std::vector<std::uint8_t>(c.size, 0));
    }
    // An existing id is left as it was.
    EXPECT_EQ(R().CreateTextureResource(c.id, 0, TextureFormat::L8, 1, 1, 1, 0, false, 0), t);
    EXPECT_EQ(t->GetFormat(), c.format);
    // Not file-backed: unloading keeps the pixels.
    t->UnloadData();
    EXPECT_EQ(t->GetSize(), c.size);
  }

  // A resource created without data counts as loaded from the start, although it has no pixel
  // block to show.
  TextureResource *outside =
      R().CreateTextureResourceWithoutData("create.outside", 7, TextureFormat::RGBA8, 4, 4, 4);
  ASSERT_NE(outside, nullptr);
  EXPECT_TRUE(outside->IsWithoutData());
  EXPECT_TRUE(outside->IsLoaded());
  EXPECT_FALSE(outside->GetKeepData());
  EXPECT_EQ(outside->GetPixels(), nullptr);
}

// The context is only a member here and is not made current by the fixture; a test does that
// itself with CurrentContext, which leaves room for checking a write without one.
class TextureUpload : public rdtest::WithFakeDevice {
protected:
  TextureResource *Make(bool keepData) {
    // The two choices need separate ids: creating an id that exists returns the old resource with
    // its old storage, whatever keepData says.
    return R().CreateTextureResource(keepData ? "upload.keep" : "upload.nokeep", 0,
                                     TextureFormat::A8, 16, 16, 1, 0, keepData, 0);
  }
  // Removes both ids so that the next test starts with zeroed pixels instead of getting this
  // test's resource back. It runs before the base class tears its part down.
  void TearDown() override {
    R().RemoveResource("upload.keep");
    R().RemoveResource("upload.nokeep");
    rdtest::WithFakeDevice::TearDown();
  }
  rdtest::FakeContext context;
};

TEST_F(TextureUpload, UpdateRegionWritesRowsAndUploadsTheRectangle) {
  TextureResource *t = Make(true);
  rdtest::CurrentContext current(&context);
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  t->UpdateRegion(2, 3, 4, 2, bytes);

  // In the 16-wide image a region row starts at y * 16 + x: row 3 at 3 * 16 + 2 = 50, and the next
  // one 16 bytes later at 66.
  std::vector<std::uint8_t> expected(256, 0);
  std::memcpy(&expected[50], bytes, 4);
  std::memcpy(&expected[66], bytes + 4, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(t->GetPixels(), t->GetPixels() + 256), expected);

  ASSERT_EQ(context.uploads.size(), 1u);
  const auto &u = context.uploads[0];
  EXPECT_TRUE(u.region);
  EXPECT_EQ(u.texture, t);
  EXPECT_EQ(u.level, 0);
  EXPECT_EQ(u.x, 2);
  EXPECT_EQ(u.y, 3);
  EXPECT_EQ(u.width, 4);
  EXPECT_EQ(u.height, 2);
  EXPECT_EQ(u.format, TextureFormat::A8);
  EXPECT_EQ(u.pixels, t->GetPixels()) << "the whole block, not the region";
}

TEST_F(TextureUpload, RegionsOutsideTheImageAreRefused) {
  TextureResource *t = Make(true);
  rdtest::CurrentContext current(&context);
  // Large enough for the biggest refused case, 16 x 17, so that no case describes more source
  // bytes than exist.
  std::vector<std::uint8_t> bytes(16 * 17, 0xff);
  const struct {
    int x, y, w, h;
  } cases[] = {
      {-1, 0, 2, 2}, {0, -1, 2, 2}, {15, 0, 2, 1},  {0, 15, 1, 2},
      {0, 0, 0, 1},  {0, 0, 1, 0},  {0, 0, 16, 17}, {2147483647, 0, 1, 1},
  };
  // The cases cross one edge each or have an empty side; 15 + 2 = 17 is just past the 16 columns.
  // In the last one x + w does not fit in an int, so a check that simply adds the two could wrap
  // and let it through.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    t->UpdateRegion(c.x, c.y, c.w, c.h, bytes.data());
  }
  EXPECT_TRUE(context.uploads.empty());
  EXPECT_EQ(std::vector<std::uint8_t>(t->GetPixels(), t->GetPixels() + 256),
            std::vector<std::uint8_t>(256, 0));
  t->UpdateRegion(0, 0, 16, 16, bytes.data()); // the whole image is inside
  EXPECT_EQ(context.uploads.size(), 1u);
}

TEST_F(TextureUpload, SetDataUploadsAtOnceOrDefers) {
  TextureResource *t = Make(true);
  std::vector<std::uint8_t> bytes(300);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t(1));
  {
    rdtest::CurrentContext current(&context);
    factory.calls.clear();
    t->SetData(bytes.data(), 256, false);
    ASSERT_EQ(context.uploads.size(), 1u);
    const auto &u = context.uploads[0];
    EXPECT_FALSE(u.region);
    EXPECT_EQ(u.texture, t);
    EXPECT_EQ(u.level, 0);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.y, 0);
    EXPECT_EQ(u.width, 16);
    EXPECT_EQ(u.height, 16);
    EXPECT_EQ(u.format, TextureFormat::A8);
    EXPECT_EQ(u.pixels, t->GetPixels());
    EXPECT_EQ(std::memcmp(t->GetPixels(), bytes.data(), 256), 0);
    EXPECT_TRUE(factory.calls.empty());

    // Writes 2, 3, 4 over 1, 2, 3. Byte 3 keeps its 4, where a fourth copied byte would have made
    // it 5.
    t->SetData(bytes.data() + 1, 3, true);
    EXPECT_EQ(context.uploads.size(), 1u) << "deferred: no upload";
    EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseTexture", t}}));
    EXPECT_EQ(t->GetPixels()[0], 2);
    EXPECT_EQ(t->GetPixels()[3], 4) << "the rest is left as it was";

    // More bytes than the image holds: the excess is dropped.
    t->SetData(bytes.data(), bytes.size(), false);
    EXPECT_EQ(t->GetSize(), 256u);
    EXPECT_EQ(context.uploads.size(), 2u);
  }
  // Without a current context the change waits for the next use.
  factory.calls.clear();
  // The false asks for an upload at once, but with no context current the write ends like a
  // deferred one: the pixels are stored and the device's texture is released.
  t->SetData(bytes.data(), 16, false);
  EXPECT_EQ(context.uploads.size(), 2u);
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseTexture", t}}));
}

TEST_F(TextureUpload, ResourcesWithoutKeptPixelsIgnoreWrites) {
  TextureResource *t = Make(false);
  rdtest::CurrentContext current(&context);
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  // Forgets calls from creating the resource, so the empty list below speaks only for the three
  // ignored writes.
  factory.calls.clear();
  t->SetData(bytes, 4, false);
  t->SetData(bytes, 4, true);
  t->UpdateRegion(0, 0, 2, 2, bytes);
  EXPECT_TRUE(context.uploads.empty());
  EXPECT_TRUE(factory.calls.empty());
  EXPECT_EQ(t->GetPixels(), nullptr);
}

TEST_F(TextureResources, DestroyingAResourceEmptiesItsLinks) {
  TextureResource *t =
      R().CreateTextureResource("link.texture", 0, TextureFormat::RGBA8, 2, 2, 4, 0, false, 0);
  v::Link<TextureResource> a(t);
  v::Link<TextureResource> b(t);
  EXPECT_EQ(t->GetLinks().Count(), 2u);
  // The resource clears the links registered with it, so their holders see an empty link and not a
  // dangling pointer. The plain pointer t gets no such notice and must not be used from here on.
  R().RemoveResource("link.texture");
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_TRUE(b.IsEmpty());
}

} // namespace
