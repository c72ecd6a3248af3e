/*
 * Checks how 2D, cube and array textures are created and filled on a recording Direct3D 9 device.
 * A back-end texture picks format, usage and pool from its framework resource, creates the native
 * texture in its constructor and, where the resource keeps CPU pixels, locks the level and copies
 * them in. The copy goes through the row pitch and changes the byte order where Direct3D's
 * differs, and is also tested directly on plain memory. The fixtures read the recorder's surfaces
 * to compare the stored bytes, and the call list and live objects to check locks and releases.
 */
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_TextureCube_DX9.h"

#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include "DX9TestSupport.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace d3d9;
using v::TextureFormat;
using v::dx9::PdrTexture2D;

// A resource with CPU pixels (keepData) holding `bytes` from its start.
std::unique_ptr<v::TextureResource> Resource(TextureFormat format, int width, int height, int depth,
                                             const std::vector<std::uint8_t> &bytes = {},
                                             int usage = 0) {
  // The last `true` but two keeps the pixels on the CPU side, which is what makes the back-end
  // texture lock and fill its level on creation, even when no bytes are passed here.
  auto resource = std::make_unique<v::TextureResource>("tex", format, width, height, depth, false,
                                                       usage, true, 0, false);
  if (!bytes.empty())
    resource->SetData(bytes.data(), bytes.size(), true);
  return resource;
}

class TexturesDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_INFORMATION);
    log.Clear();
  }
  // Textures local to a test body are already destroyed at this point, so a fault raised while
  // releasing them is caught as well.
  void TearDown() override { EXPECT_THAT(recorder.Faults(), IsEmpty()); }

  // The bytes of the level as locked rows: `row` bytes of each of `rows`.
  static std::vector<std::uint8_t> Rows(const d3d9rec::Surface &surface, std::size_t row,
                                        int rows) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < rows; ++y) {
      // Rows start a pitch apart, which may be more than their pixels take. Copying `row` bytes
      // leaves the padding out, so tests need not know the pitch.
      const std::uint8_t *start = surface.bytes.data() + y * surface.pitch;
      bytes.insert(bytes.end(), start, start + row);
    }
    return bytes;
  }
  static d3d9rec::Surface &Level(const PdrTexture2D &texture) {
    // The cast holds because the recording device makes its own Texture type. The native texture
    // must not be null, so tests whose creation may fail check that first.
    return *static_cast<d3d9rec::Texture *>(texture.GetTexture())->level0;
  }

  d3d9rec::Recorder recorder;
  d3d9rec::Device *device = dx9test::MakeDevice(recorder);
  dx9test::DeviceStub stub{device};
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
};

TEST_F(TexturesDX9, FrameworkFormatsMapToDirect3DFormats) {
  // Indexed by the framework's format code; 0 stands for a format without a Direct3D counterpart.
  // The long values are four-character codes, low byte first: 0x31545844 is the bytes 44 58 54 31,
  // or DXT1. Entries left off the end would be 0, so a new format has to be added here too.
  const DWORD expected[v::kTextureFormatCount] = {
      0,   0,   0,   28,  0,   51,         22,         21,         21, 22, 21, 34, 111,
      112, 113, 114, 115, 116, 0x31545844, 0x33545844, 0x35545844, 75, 77, 71, 75,
  };
  for (int code = 0; code < v::kTextureFormatCount; ++code)
    EXPECT_EQ(v::dx9::ToD3DFormat(static_cast<TextureFormat>(code)), expected[code])
        << "code " << code;
}

TEST_F(TexturesDX9, UsageAndPoolFollowTheResource) {
  struct Case {
    TextureFormat format;
    int usage;
    DWORD d3dUsage;
    D3DPOOL pool;
  };
  // Direct3D 9 does not allow render targets or depth buffers in the managed pool, so these need
  // the default one. For depth formats the format decides: D16 becomes a depth buffer with usage 0
  // as well as D24S8 with usage 1.
  const Case cases[] = {
      {TextureFormat::RGBA8, 0, 0, D3DPOOL_MANAGED},
      {TextureFormat::RGBA8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
      {TextureFormat::D16, 0, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT},
      {TextureFormat::D24S8, 1, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    // Made without kept pixels, unlike by the Resource helper, so creation can be watched without
    // an upload.
    auto resource = std::make_unique<v::TextureResource>("t", c.format, 4, 2, 4, false, c.usage,
                                                         false, 0, false);
    // Drops the calls of the case before, so the count of one below belongs to this texture.
    recorder.ClearCalls();
    PdrTexture2D texture(stub, resource.get());
    ASSERT_NE(texture.GetTexture(), nullptr);
    const auto *made = static_cast<d3d9rec::Texture *>(texture.GetTexture());
    EXPECT_EQ(made->usage, c.d3dUsage);
    EXPECT_EQ(made->pool, c.pool);
    // No CPU pixels: created, nothing locked.
    EXPECT_EQ(recorder.Count("LockRect"), 0u);
    EXPECT_EQ(recorder.Count("CreateTexture(4, 2, 1, "), 1u);
  }
}

TEST_F(TexturesDX9, FormatsWithoutADirect3DCounterpartFailCreation) {
  for (TextureFormat format :
       {TextureFormat::None, TextureFormat::RGB5A1, TextureFormat::RGBA4, TextureFormat::L8}) {
    log.Clear();
    auto resource = Resource(format, 2, 2, 1);
    PdrTexture2D texture(stub, resource.get());
    EXPECT_EQ(texture.GetNativeTexture(), nullptr);
    EXPECT_TRUE(log.Contains("v.dx9.PdrTexture2D: CreateTexture failed!"));
  }
  // The device was not asked at all, although the log line is the same as for a creation it
  // refuses.
  EXPECT_EQ(recorder.Count("CreateTexture"), 0u);
}

// Rows are written at the locked pitch, converted to Direct3D's byte order.
TEST_F(TexturesDX9, PixelsArriveInDirect3DByteOrder) {
  struct Case {
    const char *what;
    TextureFormat format;
    int depth;
    std::vector<std::uint8_t> pixels; // 2 × 2
    // Pixel bytes without pitch padding: two pixels take 8 bytes in a 32-bit format, 2 in A8 and 4
    // in L8A8.
    std::size_t row;                  // bytes of a locked row
    std::vector<std::uint8_t> locked;
  };
  // Three-channel pixels grow to four bytes, so 10 20 30 in RGB8 is stored as 30 20 10 255, while
  // BGR8 has the right order already and just gains the 255. With four channels the step through
  // the source is 4 bytes: a step of 3 would take the 99 as the red of the next pixel.
  const Case cases[] = {
      {"RGB8 of three channels: B, G, R, 255",
       TextureFormat::RGB8,
       3,
       {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6},
       8,
       {30, 20, 10, 255, 60, 50, 40, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
      {"RGB8 of four channels: the fourth byte skipped, not the next pixel",
       TextureFormat::RGB8,
       4,
       {10, 20, 30, 99, 40, 50, 60, 99, 1, 2, 3, 99, 4, 5, 6, 99},
       8,
       {30, 20, 10, 255, 60, 50, 40, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
      {"BGR8 stays B, G, R with 255",
       TextureFormat::BGR8,
       3,
       {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6},
       8,
       {10, 20, 30, 255, 40, 50, 60, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
      {"RGBA8: B, G, R, A",
       TextureFormat::RGBA8,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       8,
       {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}},
      {"BGRA8 copied",
       TextureFormat::BGRA8,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"A8 copied", TextureFormat::A8, 1, {7, 8, 9, 10}, 2, {7, 8, 9, 10}},
      {"L8A8 copied",
       TextureFormat::L8A8,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8},
       4,
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto resource = Resource(c.format, 2, 2, c.depth, c.pixels);
    PdrTexture2D texture(stub, resource.get());
    ASSERT_NE(texture.GetTexture(), nullptr);
    EXPECT_EQ(Rows(Level(texture), c.row, 2), c.locked);
    // A level left locked could not be used for drawing, so the unlock is part of the upload.
    EXPECT_FALSE(Level(texture).locked);
  }
}

TEST_F(TexturesDX9, UploadLocksTheWholeLevelOnce) {
  auto resource = Resource(TextureFormat::RGBA8, 3, 1, 4, std::vector<std::uint8_t>(12, 1));
  PdrTexture2D texture(stub, resource.get());
  // The complete call list is compared: one level in the managed pool, then a single lock. The
  // null rectangle means the whole level, so there is no lock for each row.
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("device#1.CreateTexture(3, 1, 1, 0x0, A8R8G8B8, MANAGED, null) -> tex#1",
                          "tex#1.LockRect(0, null, 0x0)", "tex#1.UnlockRect(0)"));
}

TEST_F(TexturesDX9, CreationAndLockFailuresAreLogged) {
  auto resource = Resource(TextureFormat::RGBA8, 2, 2, 4);
  // An armed failure is used up by one call, which is why the second texture below is created
  // normally from the same resource.
  recorder.FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  {
    PdrTexture2D texture(stub, resource.get());
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_TRUE(log.Contains("v.dx9.PdrTexture2D: CreateTexture failed!"));
  }
  recorder.FailNext("LockRect");
  PdrTexture2D unfilled(stub, resource.get());
  // A failed lock costs the contents, not the texture: it stays usable but unfilled. The lock was
  // not obtained, so there must be no unlock either.
  EXPECT_NE(unfilled.GetTexture(), nullptr);
  EXPECT_TRUE(log.Contains("v.dx9.PdrTexture2D: LockRect failed!"));
  EXPECT_EQ(recorder.Count("UnlockRect"), 0u);
}

// A file that cannot be read leaves the texture as created.
TEST_F(TexturesDX9, UnreadablePixelsAreNotCopied) {
  v::TextureResource missing("/nonexistent/quorvane.png", TextureFormat::RGBA8, 2, 2, 4, true, 0,
                             false, 0, false);
  PdrTexture2D texture(stub, &missing);
  ASSERT_NE(texture.GetTexture(), nullptr);
  EXPECT_TRUE(log.Contains("v::TextureResource::LoadData: Cannot open file!"));
  EXPECT_THAT(Rows(Level(texture), 8, 2), ::testing::Each(0));
  // The level is locked before the pixels turn out to be unreadable, so the lock has to be undone
  // on this path too.
  EXPECT_EQ(recorder.Count("tex#1.UnlockRect(0)"), 1u);
}

TEST_F(TexturesDX9, TextureIsReleasedWithItsObjectAndForgetsAGoneResource) {
  auto resource = Resource(TextureFormat::A8, 1, 1, 1);
  {
    PdrTexture2D texture(stub, resource.get());
    EXPECT_EQ(texture.GetResource(), resource.get());
    // The back-end texture does not keep its resource alive. When the resource dies first, the
    // pointer must turn null instead of dangling.
    resource.reset();
    EXPECT_EQ(texture.GetResource(), nullptr);
  }
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
}

TEST_F(TexturesDX9, CopyPixelsToLockedRectReadsTheBlockAtItsPlaceInTheSource) {
  std::vector<std::uint8_t> source(8 * 4 * 4); // 8 × 4 RGBA pixels
  // Each byte holds its own index, 0 to 127, so the expected values name the source bytes they
  // came from.
  std::iota(source.begin(), source.end(), 0);
  std::vector<std::uint8_t> target(2 * 12, 0xEE); // 2 rows, pitch 12
  // A row of two pixels takes 8 bytes and the pitch is 12, so 4 bytes of 0xEE after each row must
  // survive.
  const D3DLOCKED_RECT locked{12, target.data()};
  // The block is 2 by 2 at (2, 1) in an image 8 pixels wide. It starts at byte (1 * 8 + 2) * 4 =
  // 40, whose pixel 40 41 42 43 is stored as 42 41 40 43; the next row starts 8 * 4 = 32 bytes
  // later, at 72.
  v::dx9::CopyPixelsToLockedRect(locked, source.data(), source.size(), TextureFormat::RGBA8, 4, 2,
                                 2, 8, 2, 1);
  EXPECT_THAT(target, ElementsAreArray<std::uint8_t>(
                          {42, 41, 40, 43, 46, 45, 44, 47, 0xEE, 0xEE, 0xEE, 0xEE, //
                           74, 73, 72, 75, 78, 77, 76, 79, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// The source ends inside the second row: the first row arrives, the part of
// the second that exists arrives, nothing is read or written beyond.
TEST_F(TexturesDX9, CopyPixelsToLockedRectStopsWhereTheSourceEnds) {
  const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  std::vector<std::uint8_t> target(3 * 8, 0xEE);
  const D3DLOCKED_RECT locked{8, target.data()};
  // Three rows of 8 bytes would need 24, and the source has 14. That is three whole pixels, 12
  // bytes; the remaining 13 and 14 are half a pixel and are not written, even though BGRA8 needs
  // no conversion.
  v::dx9::CopyPixelsToLockedRect(locked, source.data(), source.size(), TextureFormat::BGRA8, 4, 2,
                                 3, 2, 0, 0);
  EXPECT_THAT(target,
              ElementsAreArray<std::uint8_t>({1,    2,    3,    4,    5,    6,    7,    8,    //
                                              9,    10,   11,   12,   0xEE, 0xEE, 0xEE, 0xEE, //
                                              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// --- cube and array textures ------------------------------------------------------------

class CubeTexturesDX9 : public TexturesDX9 {
protected:
  // Six 2 × 2 RGB8 faces of three channels; face i's pixels are all
  // (i, 10 + i, 20 + i).
  void MakeFaces() {
    // Colours differ from face to face, so a face uploaded to the wrong side is noticed: face 3
    // holds (3, 13, 23) and is stored as 23 13 3 255.
    for (int i = 0; i < 6; ++i) {
      std::vector<std::uint8_t> pixels;
      for (int p = 0; p < 4; ++p)
        pixels.insert(pixels.end(), {std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i)});
      faces[i] = Resource(TextureFormat::RGB8, 2, 2, 3, pixels);
    }
  }
  d3d9rec::Surface &Face(const v::dx9::PdrTextureCube &cube, int i) {
    return *static_cast<d3d9rec::CubeTexture *>(cube.GetNativeTexture())->faces[i];
  }
  // Owns the faces, while the cube is given plain pointers. As fixture members they outlive the
  // cubes made in the test bodies.
  std::unique_ptr<v::TextureResource> faces[6];
};

TEST_F(CubeTexturesDX9, FacesArriveRowByRowWithAlpha255AndAMissingFaceIsSkipped) {
  MakeFaces();
  v::TextureCube cube(faces[0].get(), faces[1].get(), nullptr, faces[3].get(), faces[4].get(),
                      faces[5].get());
  v::dx9::PdrTextureCube texture(stub, cube);
  ASSERT_NE(texture.GetNativeTexture(), nullptr);
  EXPECT_EQ(recorder.Count("CreateCubeTexture(2, 1, 0x0, X8R8G8B8, MANAGED, null) -> cube#1"), 1u);
  std::vector<std::string> reached;
  // Cuts off the returned surface's name, leaving the face and level numbers to compare.
  for (const std::string &line : recorder.CallsContaining("GetCubeMapSurface"))
    reached.push_back(line.substr(0, line.find(" ->")));
  // The numbers keep their places around the gap: leaving out face 2 must not move face 3 into its
  // slot.
  EXPECT_THAT(reached,
              ElementsAre("cube#1.GetCubeMapSurface(0, 0)", "cube#1.GetCubeMapSurface(1, 0)",
                          "cube#1.GetCubeMapSurface(3, 0)", "cube#1.GetCubeMapSurface(4, 0)",
                          "cube#1.GetCubeMapSurface(5, 0)"));
  for (int i : {0, 1, 3, 4, 5}) {
    SCOPED_TRACE(i);
    const std::uint8_t b = std::uint8_t(20 + i), g = std::uint8_t(10 + i), r = std::uint8_t(i);
    EXPECT_EQ(Rows(Face(texture, i), 8, 2),
              (std::vector<std::uint8_t>{b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255}));
  }
  EXPECT_THAT(Rows(Face(texture, 2), 8, 2), ::testing::Each(0));
  // Every surface taken was given back.
  EXPECT_THAT(recorder.LiveObjects(), ElementsAre("cube#1"));
}

TEST_F(CubeTexturesDX9, FailuresAreLoggedAndStopTheUpload) {
  MakeFaces();
  v::TextureCube cube(faces[0].get(), faces[1].get(), faces[2].get(), faces[3].get(),
                      faces[4].get(), faces[5].get());
  struct Case {
    const char *method;
    const char *line;
    // The expected number of UnlockRect calls.
    std::size_t locks;
  };
  const Case cases[] = {
      {"CreateCubeTexture", "v.dx9.PdrTextureCube: CreateCubeTexture failed!", 0},
      {"GetCubeMapSurface", "v.dx9.PdrTextureCube: GetCubeMapSurface failed!", 0},
      {"LockRect", "v.dx9.PdrTextureCube: LockRect failed!", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    log.Clear();
    recorder.ClearCalls();
    // Just one call fails, so zero unlocks also proves that the upload stopped there. Had it gone
    // on to the other faces, their locks would have succeeded and been undone.
    recorder.FailNext(c.method);
    {
      v::dx9::PdrTextureCube texture(stub, cube);
      EXPECT_TRUE(log.Contains(c.line));
      EXPECT_EQ(recorder.Count("UnlockRect"), c.locks);
    }
    // Checked after the texture's scope has ended: neither the cube nor a surface taken before the
    // failure may be left.
    EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
  }
}

TEST_F(CubeTexturesDX9, ArrayTextureHasNoDirect3DTexture) {
  // Array textures have no counterpart in Direct3D 9, so the object takes no framework texture and
  // makes no device call. It still reports its kind and carries sampler values, and callers have
  // to expect the null native texture.
  v::dx9::PdrTexture2DArray array(stub);
  EXPECT_EQ(array.GetNativeTexture(), nullptr);
  EXPECT_EQ(array.GetKind(), v::dx9::PdrTexture::kTexture2DArray);
  EXPECT_THAT(array.sampler, ElementsAre(1, 1, 1, 1, 0));
  EXPECT_THAT(recorder.Calls(), IsEmpty());
}

} // namespace
