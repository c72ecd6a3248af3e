// What the back-end leaves in Direct3D 9 (buffer contents, surfaces, pixels,
// the context's records), checked the same way on both realisations.

#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_TextureCube_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_RenderTarget.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Buffer.h>

#include "DX9Realisations.h"
#include "DX9TestSupport.h"
#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace d3d9;
using ::testing::IsEmpty;

// Runs the same tests against two realisations of Direct3D 9 and compares what the back-end leaves
// there, byte for byte, with values worked out by hand. Most tests call MakeContext, drive
// framework objects through the context, then read the native side back through a lock, a surface
// copy or ReadPixels. The buffer test instead wraps a bare device in a stub and needs no context.
// The realisation outlives the device and context, and TearDown asks it for faults once both are
// gone.
template <class R> class OutcomesDX9 : public ::testing::Test {
protected:
  void SetUp() override { QVTEST_REQUIRE_DISPLAY(); }
  void TearDown() override {
    // The context was created by the device, so it goes first. Faults are read after both resets
    // so that those raised while objects are being destroyed count too. In a test that never
    // called MakeContext both pointers are null and the resets do nothing.
    context.reset();
    device.reset();
    EXPECT_THAT(realisation.Faults(), IsEmpty());
  }

  void MakeContext() {
    device = std::make_unique<v::dx9::PdrRenderDevice>();
    // The fixture takes ownership of the returned context. The downcast rests on the device being
    // a PdrRenderDevice, and it is needed to reach GetNativeContext.
    context.reset(static_cast<v::dx9::PdrRenderContext *>(device->CreateRenderContext({})));
    ASSERT_NE(context, nullptr);
  }
  v::dx9::PdrNativeRenderContext &Native() { return context->GetNativeContext(); }
  IDirect3DDevice9 &D3D() { return *v::dx9::PdrNativeRenderContext::GetDirect3DDevice(); }

  // The bytes of a native buffer, read through a read-only lock.
  template <class B> static std::vector<std::uint8_t> Contents(B *native, std::size_t size) {
    void *data = nullptr;
    // Offset 0 with size 0 locks the whole buffer. A null buffer or a failed lock gives an empty
    // vector, which cannot equal the non-empty bytes the tests expect, so the failure shows up in
    // the comparison.
    if (native == nullptr || FAILED(native->Lock(0, 0, &data, D3DLOCK_READONLY)))
      return {};
    // The copy is made before Unlock because the locked pointer is not valid after it.
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t *>(data),
                                    static_cast<std::uint8_t *>(data) + size);
    native->Unlock();
    return bytes;
  }
  static std::vector<std::uint8_t> Fill(v::Buffer &buffer, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(buffer.GetSize());
    // Consecutive values make a shifted or partly copied buffer visible: 48 bytes from 100 run
    // from 100 to 147. The values are bytes, so a longer run would wrap from 255 to 0.
    std::iota(bytes.begin(), bytes.end(), first);
    std::memcpy(buffer.Lock(v::Buffer::WRITE), bytes.data(), bytes.size());
    buffer.Unlock();
    return bytes;
  }

  // The first `row` bytes of each of `rows` rows of a surface, read through
  // a read-only lock (a lockable level's own bytes).
  static std::vector<std::uint8_t> Rows(IDirect3DSurface9 *surface, std::size_t row, int rows) {
    D3DLOCKED_RECT locked{};
    if (surface == nullptr || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
      return {};
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < rows; ++y) {
      // Rows lie Pitch bytes apart, which may be more than the pixels need. With 2-byte rows and a
      // pitch of 4, bytes 0 to 1 and 4 to 5 are taken and the padding is left out, so the result
      // is tightly packed.
      const auto *start = static_cast<const std::uint8_t *>(locked.pBits) + y * locked.Pitch;
      bytes.insert(bytes.end(), start, start + row);
    }
    surface->UnlockRect();
    return bytes;
  }
  // The level of the resource's texture, made on first use.
  std::vector<std::uint8_t> Level(v::TextureResource &resource, std::size_t row, int rows) {
    v::dx9::PdrTexture2D *texture = device->GetPdrTexture2D(&resource);
    IDirect3DSurface9 *surface = nullptr;
    if (texture == nullptr || texture->GetTexture() == nullptr ||
        FAILED(texture->GetTexture()->GetSurfaceLevel(0, &surface)))
      return {};
    std::vector<std::uint8_t> bytes = Rows(surface, row, rows);
    // GetSurfaceLevel added a reference, which is given back once Rows has copied the bytes.
    surface->Release();
    return bytes;
  }
  std::vector<std::uint8_t> Read(v::TextureResource &resource) {
    // The buffer from ReadPixels is owned here and freed on return; a null result becomes an empty
    // vector.
    std::unique_ptr<Poco::Buffer<std::uint8_t>> pixels(context->ReadPixels(&resource));
    return pixels ? std::vector<std::uint8_t>(pixels->begin(), pixels->end())
                  : std::vector<std::uint8_t>{};
  }

  // Declared before the device and context, so it is constructed before them and destroyed after
  // them.
  R realisation;
  std::unique_ptr<v::dx9::PdrRenderDevice> device;
  std::unique_ptr<v::dx9::PdrRenderContext> context;
};

using Realisations = ::testing::Types<dx9test::RecordedD3D9, dx9test::LayerD3D9>;
TYPED_TEST_SUITE(OutcomesDX9, Realisations, dx9test::RealisationNames);

TYPED_TEST(OutcomesDX9, BuffersHoldTheCPUCopyFromCreationAndAfterEachUpdate) {
  // No MakeContext here, so the window library has to be started by the test itself before a
  // device is created.
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  IDirect3DDevice9 *d3d = dx9test::CreateDevice();
  ASSERT_NE(d3d, nullptr);
  dx9test::DeviceStub stub(d3d);

  v::VertexBuffer vertices(4, 12, v::Buffer::DYNAMIC, 1);
  // 4 vertices of 12 bytes make 48 bytes, holding 1 to 48. The constructor below must upload them
  // without a call to Update.
  std::vector<std::uint8_t> bytes = this->Fill(vertices, 1);
  v::dx9::PdrVertexBuffer nativeVertices(stub, vertices);
  EXPECT_EQ(this->Contents(nativeVertices.GetNative(), 48), bytes);
  // Creating the native buffer must also clear the modified mark, since the upload has already
  // taken place.
  EXPECT_FALSE(vertices.IsModified());
  // The second fill, 100 to 147, differs from the first at every position, so a byte left over
  // from creation would fail the comparison.
  bytes = this->Fill(vertices, 100);
  nativeVertices.Update(vertices);
  EXPECT_EQ(this->Contents(nativeVertices.GetNative(), 48), bytes);

  // Both index widths, 16 and 32 bits: 6 indices take 12 or 24 bytes.
  for (const int size : {2, 4}) {
    v::IndexBuffer indices(6, size, v::Buffer::STATIC, 1);
    bytes = this->Fill(indices, 7);
    v::dx9::PdrIndexBuffer nativeIndices(stub, indices);
    EXPECT_EQ(this->Contents(nativeIndices.GetNative(), bytes.size()), bytes) << size;
  }
}

TYPED_TEST(OutcomesDX9, SwapChainFollowsTheWindowsFramebufferSize) {
  this->MakeContext();
  // The resize comes before BeginFrame, where the back-end is expected to take up the new size.
  this->realisation.Resize(this->Native().GetWindow(), 320, 200);
  ASSERT_TRUE(this->context->BeginFrame());
  IDirect3DSurface9 *copy = nullptr;
  // GetRenderTargetData requires a system memory destination with the size and format of its
  // source, so its success proves the back buffer is 320 × 200.
  ASSERT_EQ(this->D3D().CreateOffscreenPlainSurface(320, 200, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                    &copy, nullptr),
            D3D_OK);
  // Only a back buffer of the new size copies into it.
  EXPECT_EQ(this->D3D().GetRenderTargetData(this->Native().GetBackBuffer(), copy), D3D_OK);
  copy->Release();
  this->context->EndFrame();
}

TYPED_TEST(OutcomesDX9, ClearOfTheWindowReadsBackAsItsColour) {
  this->MakeContext();
  this->realisation.Resize(this->Native().GetWindow(), 64, 48);
  ASSERT_TRUE(this->context->BeginFrame());
  this->context->viewport = {0, 0, 64, 48};
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR | v::ClearState::DEPTH | v::ClearState::STENCIL;
  // Half intensity is 0.5 × 255 = 127.5, expected below as 127.
  clear.color = {1.0f, 0.5f, 0.0f, 1.0f};
  this->context->Clear(clear);
  const auto pixels = qvtest::ReadSurfaceRGBA(this->D3D(), *this->Native().GetBackBuffer(), 64, 48,
                                              D3DFMT_X8R8G8B8);
  ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
  // The first and the last pixel, at byte offsets 0 and 12284, show that the clear reached
  // opposite corners. Alpha is left out because X8R8G8B8 does not store it.
  for (const std::size_t at : {std::size_t{0}, pixels.size() - 4})
    EXPECT_THAT(std::vector<int>(pixels.begin() + at, pixels.begin() + at + 3),
                ::testing::ElementsAre(255, 127, 0));
  this->context->EndFrame();
}

// A lost present marks the device and drops every binding; after the reset
// at the end of the next frame the window draws again.
TYPED_TEST(OutcomesDX9, LossIsRecoveredThroughTheDevicesReset) {
  this->MakeContext();
  ASSERT_TRUE(this->context->BeginFrame());
  this->context->EndFrame();
  this->realisation.LoseDevice();
  // The loss is noticed by the present: the counter goes to 1, and the shader, index buffer and
  // swap chain are let go.
  this->context->SwapBuffers();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 1u);
  EXPECT_EQ(this->context->GetCurrentVertexShader(), nullptr);
  EXPECT_EQ(this->context->GetCurrentIndexBuffer(), nullptr);
  EXPECT_EQ(this->Native().GetSwapChain(), nullptr);

  this->device->NotifyDeviceLost();
  // While the device is lost BeginFrame refuses the frame, yet EndFrame and SwapBuffers are still
  // called, as a frame loop would do.
  EXPECT_FALSE(this->context->BeginFrame());
  this->context->EndFrame();
  this->context->SwapBuffers();
  this->device->ResetDevice();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 0u);

  ASSERT_TRUE(this->context->BeginFrame());
  // The swap chain dropped at the loss exists again once BeginFrame has succeeded.
  EXPECT_NE(this->Native().GetSwapChain(), nullptr);
  this->context->EndFrame();
  this->context->SwapBuffers();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 0u);
}

// Uploads convert the framework's pixels to Direct3D's byte order, row by
// row at the level's pitch.
TYPED_TEST(OutcomesDX9, TexturePixelsArriveInDirect3DByteOrder) {
  this->MakeContext();
  struct Case {
    const char *what;
    v::TextureFormat format;
    int depth;
    std::vector<std::uint8_t> pixels; // 2 × 2
    // Bytes in a row of the native level, not of the source: RGB8 comes in with 6 bytes a row but
    // is stored as 8, four for each of its 2 pixels.
    std::size_t row;
    std::vector<std::uint8_t> level;
  };
  const Case cases[] = {
      {"RGB8 of three channels: B, G, R, 255",
       v::TextureFormat::RGB8,
       3,
       {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6},
       8,
       {30, 20, 10, 255, 60, 50, 40, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
      {"RGBA8: B, G, R, A",
       v::TextureFormat::RGBA8,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       8,
       {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}},
      {"A8 copied", v::TextureFormat::A8, 1, {7, 8, 9, 10}, 2, {7, 8, 9, 10}},
      {"L8A8 copied",
       v::TextureFormat::L8A8,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8},
       4,
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v::TextureResource resource("tex", c.format, 2, 2, c.depth, false, 0, true, 0, false);
    resource.SetData(c.pixels.data(), c.pixels.size(), true);
    EXPECT_EQ(this->Level(resource, c.row, 2), c.level);
    // The resource is local to this iteration, so the device's texture for it is released while
    // the resource still exists.
    this->device->ReleaseTexture(&resource);
  }
}

TYPED_TEST(OutcomesDX9, CubeFacesArriveInTheirOwnFace) {
  this->MakeContext();
  std::unique_ptr<v::TextureResource> faces[6];
  for (int i = 0; i < 6; ++i) {
    std::vector<std::uint8_t> pixels;
    // Each face has its own colour, so swapped faces cannot pass. Face 4 is given as 4, 14, 24,
    // 255 and must read back as 24, 14, 4, 255.
    for (int p = 0; p < 4; ++p)
      pixels.insert(pixels.end(),
                    {std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i), 255});
    faces[i] = std::make_unique<v::TextureResource>("face", v::TextureFormat::RGBA8, 2, 2, 4, false,
                                                    0, true, 0, false);
    faces[i]->SetData(pixels.data(), pixels.size(), true);
  }
  // The argument order has to match D3DCUBEMAP_FACES, in which 0 to 5 stand for +X, -X, +Y, -Y, +Z
  // and -Z, because the loop below uses the same index for both.
  v::TextureCube cube(faces[0].get(), faces[1].get(), faces[2].get(), faces[3].get(),
                      faces[4].get(), faces[5].get());
  v::dx9::PdrTextureCube *texture = this->device->GetPdrTextureCube(&cube);
  ASSERT_NE(texture->GetNativeTexture(), nullptr);
  auto *native = static_cast<IDirect3DCubeTexture9 *>(texture->GetNativeTexture());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    IDirect3DSurface9 *face = nullptr;
    ASSERT_EQ(native->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &face), D3D_OK);
    const std::uint8_t b = std::uint8_t(20 + i), g = std::uint8_t(10 + i), r = std::uint8_t(i);
    EXPECT_EQ(this->Rows(face, 8, 2),
              (std::vector<std::uint8_t>{b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255}));
    face->Release();
  }
  this->device->ReleaseTextureObject(&cube);
}

// A render target cleared through the context reads back in the resource's
// layout, R, G, B, A, top row first.
TYPED_TEST(OutcomesDX9, ClearedRenderTargetReadsBackInTheResourcesLayout) {
  this->MakeContext();
  struct Case {
    const char *what;
    v::TextureFormat format;
    int depth;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"RGBA8", v::TextureFormat::RGBA8, 4, {51, 102, 153, 204, 51, 102, 153, 204}},
      {"RGB8 of four channels (X8R8G8B8): alpha 255",
       v::TextureFormat::RGB8,
       4,
       {51, 102, 153, 255, 51, 102, 153, 255}},
      {"RGB8 of three channels: three bytes a pixel",
       v::TextureFormat::RGB8,
       3,
       {51, 102, 153, 51, 102, 153}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v::TextureResource resource("rt", c.format, 2, 1, c.depth, false, 1, false, 0, false);
    v::Texture2D texture(&resource);
    v::RenderTarget target;
    target.SetColorAttachment(0, &texture, true);
    this->context->renderTarget = &target;
    this->context->viewport = {0, 0, 2, 1};
    v::ClearState clear;
    clear.flags = v::ClearState::COLOR;
    // These values fall on whole bytes, so no rounding is involved: 0.2 × 255 = 51, then 102, 153
    // and 204.
    clear.color = {0.2f, 0.4f, 0.6f, 0.8f};
    this->context->Clear(clear);
    // The target is a local, so the context must not keep pointing at it after this iteration. It
    // is also unbound before the read-back.
    this->context->renderTarget = nullptr;
    EXPECT_EQ(this->Read(resource), c.expected);
    this->device->ReleaseTexture(&resource);
  }
}

TYPED_TEST(OutcomesDX9, UpdatesWriteTheirBlockOnly) {
  this->MakeContext();
  v::TextureResource resource("m", v::TextureFormat::RGBA8, 64, 8, 4, false, 0, false, 0, false);
  std::vector<std::uint8_t> image(64 * 8 * 4);
  for (std::size_t i = 0; i < image.size(); i += 4) {
    const auto pixel = i / 4;
    // Each source pixel carries its own position, column in red and row in green, so a texel tells
    // which source pixel it came from.
    image[i] = static_cast<std::uint8_t>(pixel % 64);
    image[i + 1] = static_cast<std::uint8_t>(pixel / 64);
    image[i + 2] = 7;
    image[i + 3] = 9;
  }
  // The block starts at (2, 3) and is 4 wide and 5 high. The data is the whole 64 × 8 image, and
  // the block is taken from the same position in it: texel (2, 3) must hold red 2 and green 3.
  this->context->UpdateTextureRegion(&resource, 5, 2, 3, 4, 5, v::TextureFormat::RGBA8,
                                     image.data());
  const std::vector<std::uint8_t> level = this->Level(resource, 64 * 4, 8);
  ASSERT_EQ(level.size(), 64u * 8u * 4u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t *p = level.data() + (y * 64 + x) * 4;
      // Columns 2 to 5 and rows 3 to 7. Texel (5, 7) must read 7, 7, 5, 9 in B, G, R, A order,
      // while its neighbour (6, 7) must still be zero.
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      const std::vector<std::uint8_t> expected =
          inside ? std::vector<std::uint8_t>{7, std::uint8_t(y), std::uint8_t(x), 9}
                 : std::vector<std::uint8_t>{0, 0, 0, 0};
      ASSERT_EQ(std::vector<std::uint8_t>(p, p + 4), expected) << x << "," << y;
    }
  }

  v::TextureResource rgb("rgb", v::TextureFormat::RGB8, 4, 2, 3, false, 0, false, 0, false);
  const std::uint8_t block[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Here the data is the block alone, tightly packed in rows of 6 bytes, so the second row starts
  // at 7. It goes to columns 1 and 2; columns 0 and 3 stay zero, alpha included, while written
  // texels get alpha 255.
  this->context->UpdateTexture(&rgb, 0, 1, 0, 2, 2, v::TextureFormat::RGB8, block);
  EXPECT_EQ(this->Level(rgb, 16, 2),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 3, 2, 1, 255, 6,  5,  4,  255, 0, 0, 0, 0,
                                       0, 0, 0, 0, 9, 8, 7, 255, 12, 11, 10, 255, 0, 0, 0, 0}));
}

} // namespace
