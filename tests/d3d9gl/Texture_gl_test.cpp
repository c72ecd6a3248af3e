/*
 * Draws small textures through the Direct3D 9 interface and compares the pixels that come back,
 * covering formats, locks, cube faces, render targets and device loss. The fixture prepares a
 * device, a 16 × 16 target, shaders and a quad. A test fills a texture through a lock, Draw
 * renders it into the target and reads that back, and At picks out a pixel. A8R8G8B8 texels are
 * written as B, G, R, A bytes but compared as R, G, B, A. Draw leaves its texture bound, so the
 * tests clear stage 0 before releasing what they drew.
 */
#include "d3d9gl/d3d9gl_Runtime.h"
#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include "qvtest_D3D9GL.h"
#include "qvtest_Env.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace d3d9;
using v::d3d9gl::ShaderBlob;
using Pixel = std::array<int, 4>;

constexpr UINT kSize = 16;

// A device drawing a full-target quad that samples texture stage 0 (a 2D
// texture, or a cube texture along the direction in c0) into an A8R8G8B8
// render-target texture.
class D3D9GLTextures : public ::testing::Test {
protected:
  // Builds the objects in order of dependence and leaves the flat shaders, quad and target bound,
  // so a test can call Draw straight away. A test that needs the cube shader or another viewport
  // sets it itself.
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kSize;
    p.BackBufferHeight = kSize;
    p.Windowed = 1;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    // GetSurfaceLevel hands out a reference of its own, so the surface and its texture are
    // released separately.
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, targetSurface), D3D_OK);

    ShaderBlob vertex;
    vertex.stage = ShaderBlob::kVertex;
    vertex.glsl = R"(#version 410
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
void main()
{
    v_texcoord = a_texcoord;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";
    // Each entry ties a Direct3D usage and index to a GLSL attribute location: POSITION 0 feeds
    // location 0 and TEXCOORD 0 feeds location 1. These must agree with the layout qualifiers in
    // the source above.
    vertex.inputs = {{D3DDECLUSAGE_POSITION, 0, 0}, {D3DDECLUSAGE_TEXCOORD, 0, 1}};
    Make(vertex, flatShader);
    ShaderBlob flat;
    flat.stage = ShaderBlob::kPixel;
    flat.glsl = R"(#version 410
uniform sampler2D image;
in vec2 v_texcoord;
layout(location = 0) out vec4 color;
void main()
{
    color = texture(image, v_texcoord);
}
)";
    // The sampler register is the texture stage, so the uniform reads whatever SetTexture(0, ...)
    // bound.
    flat.samplers = {{"image", 0}};
    Make(flat, flatPixel);
    ShaderBlob cube;
    cube.stage = ShaderBlob::kPixel;
    cube.glsl = R"(#version 410
layout(std140) uniform PixelConstants { vec4 direction; };
uniform samplerCube image;
layout(location = 0) out vec4 color;
void main()
{
    color = texture(image, direction.xyz);
}
)";
    cube.block = "PixelConstants";
    cube.blockSize = 16;
    // Float register 0 fills bytes 0 to 15 of the block, which is the whole of the vec4 direction.
    // A test therefore steers the lookup by setting the single constant c0.
    cube.copies = {{ShaderBlob::kFloat, 0, 0, 16}};
    cube.samplers = {{"image", 0}};
    Make(cube, cubePixel);

    // Two floats of position take bytes 0 to 7 and two of texture coordinate take bytes 8 to 15.
    // That gives the stride of 16 passed to SetStreamSource.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {D3DDECL_END_STREAM, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Texture coordinate (0, 0) at the top left.
    const float quad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    void *data = nullptr;
    // An offset and size of 0 lock the entire buffer.
    vertices->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vertices->Unlock();
    device->SetVertexShader(flatShader);
    device->SetPixelShader(flatPixel);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, 16);
    // With culling off, the winding of the strip does not decide whether the quad appears.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Also runs when SetUp stopped early. The pointers start out null and null ones are skipped, so
  // just the objects that were made are released. The device goes after the objects created from
  // it, and the Direct3D object goes last.
  void TearDown() override {
    if (device != nullptr) {
      device->SetTexture(0, nullptr);
      device->SetRenderTarget(0, nullptr);
    }
    for (IUnknown *object :
         std::initializer_list<IUnknown *>{flatShader, flatPixel, cubePixel, declaration, vertices,
                                           targetSurface, target, device, d3d})
      if (object != nullptr)
        object->Release();
  }

  // The type of the pointer chooses the create call. The choice is made at compile time because
  // the two calls take different interface types, and the branch not taken would not compile.
  template <class S> void Make(const ShaderBlob &blob, S *&shader) {
    const auto bytes = qvtest::GLSLBytecode(blob);
    const auto *tokens = reinterpret_cast<const DWORD *>(bytes.data());
    HRESULT result;
    if constexpr (std::is_same_v<S, IDirect3DVertexShader9>)
      result = device->CreateVertexShader(tokens, &shader);
    else
      result = device->CreatePixelShader(tokens, &shader);
    ASSERT_EQ(result, D3D_OK);
  }

  // The target after drawing the quad with the texture on stage 0.
  std::vector<std::uint8_t> Draw(IDirect3DBaseTexture9 *texture) {
    device->SetTexture(0, texture);
    // Clearing to transparent black keeps an earlier draw's pixels from being mistaken for this
    // one's.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    return qvtest::ReadSurfaceRGBA(*device, *targetSurface, kSize, kSize, D3DFMT_A8R8G8B8);
  }
  // Rows are tightly packed at 4 bytes a pixel with the top row first, so (5, 8) starts at byte (8
  // × 16 + 5) × 4 = 532. The coordinates are not checked against kSize.
  static Pixel At(const std::vector<std::uint8_t> &pixels, UINT x, UINT y) {
    const std::uint8_t *p = pixels.data() + (static_cast<std::size_t>(y) * kSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // A managed texture of one pixel's bytes repeated over kSize × kSize.
  IDirect3DTexture9 *Solid(D3DFORMAT format, const std::vector<std::uint8_t> &pixel) {
    // The caller owns the returned texture and must release it. If creation fails, the failure is
    // recorded and null comes back, which the tests check before going on.
    IDirect3DTexture9 *texture = nullptr;
    EXPECT_EQ(device->CreateTexture(kSize, kSize, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    if (texture == nullptr)
      return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSize; ++y) {
      // Rows are stepped by the reported pitch, which need not equal the width times the pixel
      // size.
      auto *row = static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch;
      for (UINT x = 0; x < kSize; ++x)
        std::memcpy(row + x * pixel.size(), pixel.data(), pixel.size());
    }
    texture->UnlockRect(0);
    return texture;
  }

  // A member rather than a local of SetUp, so it lasts until after TearDown has released the
  // device.
  qvtest::D3D9GLInstallation installation;
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *device = nullptr;
  IDirect3DTexture9 *target = nullptr;
  IDirect3DSurface9 *targetSurface = nullptr;
  IDirect3DVertexShader9 *flatShader = nullptr;
  IDirect3DPixelShader9 *flatPixel = nullptr;
  IDirect3DPixelShader9 *cubePixel = nullptr;
  IDirect3DVertexDeclaration9 *declaration = nullptr;
  IDirect3DVertexBuffer9 *vertices = nullptr;
};

// Gives the low byte first, so 0.5 becomes 0x00, 0x38. A value other than 1 or 0.5 comes out as
// zero, so a new test value needs its own bit pattern here.
std::vector<std::uint8_t> Half(float value) {
  // IEEE half of the few values used here.
  std::uint16_t bits = value == 1.0f ? 0x3C00 : value == 0.5f ? 0x3800 : 0x0000;
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)};
}

std::vector<std::uint8_t> Float(float value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Puts channel encodings one after another in memory order, to make one pixel for Solid.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto &part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Bytes in Direct3D's memory order, and what a shader reads: channels a
// format lacks read as 1, A8 has no colour and A8L8 repeats its luminance.
TEST_F(D3D9GLTextures, FormatsShowShadersWhatDirect3DShowsThem) {
  struct Case {
    const char *name;
    D3DFORMAT format;
    std::vector<std::uint8_t> pixel;
    Pixel expected;
  };
  // Expected values are the channels scaled to 0 to 255. For G16R16 the first two bytes form
  // 0x8000, and 32768 / 65535 × 255 is about 127.5, hence 128 for red; the next two are 0xFFFF,
  // hence 255 for green. Blue and alpha are lacking and read as 1, which is 255.
  const std::vector<Case> cases = {
      {"A8R8G8B8 (B, G, R, A)", D3DFMT_A8R8G8B8, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {"X8R8G8B8: alpha 1 whatever the fourth byte",
       D3DFMT_X8R8G8B8,
       {10, 20, 30, 7},
       {30, 20, 10, 255}},
      {"A8: alpha the byte, no colour", D3DFMT_A8, {200}, {0, 0, 0, 200}},
      {"A8L8: luminance, then alpha", D3DFMT_A8L8, {90, 160}, {90, 90, 90, 160}},
      {"G16R16", D3DFMT_G16R16, {0x00, 0x80, 0xFF, 0xFF}, {128, 255, 255, 255}},
      {"R16F", D3DFMT_R16F, Half(0.5f), {128, 255, 255, 255}},
      {"G16R16F", D3DFMT_G16R16F, Join({Half(1.0f), Half(0.5f)}), {255, 128, 255, 255}},
      {"A16B16G16R16F",
       D3DFMT_A16B16G16R16F,
       Join({Half(0.5f), Half(1.0f), Half(0.0f), Half(0.5f)}),
       {128, 255, 0, 128}},
      {"R32F", D3DFMT_R32F, Float(1.0f), {255, 255, 255, 255}},
      {"G32R32F", D3DFMT_G32R32F, Join({Float(0.0f), Float(1.0f)}), {0, 255, 255, 255}},
      {"A32B32G32R32F",
       D3DFMT_A32B32G32R32F,
       Join({Float(1.0f), Float(0.0f), Float(0.5f), Float(1.0f)}),
       {255, 0, 128, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9 *texture = Solid(c.format, c.pixel);
    ASSERT_NE(texture, nullptr);
    // The texture is one solid colour, so a single pixel from the middle stands for the whole
    // target.
    const Pixel got = At(Draw(texture), kSize / 2, kSize / 2);
    // One step of tolerance is needed because 0.5 × 255 is 127.5 and may round either way.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], c.expected[i], 1) << "channel " << i;
    device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST_F(D3D9GLTextures, LockedRectangleChangesOnlyThatRectangle) {
  IDirect3DTexture9 *texture = Solid(D3DFMT_A8R8G8B8, {0, 0, 255, 255}); // red
  ASSERT_NE(texture, nullptr);
  // Right and bottom are exclusive: columns 4 to 9 and rows 2 to 5, which is 6 × 4 pixels.
  const RECT rect{4, 2, 10, 6};
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    // The locked pointer starts at the rectangle's own top left corner, so x and y count from 0
    // here, not from 4 and 2.
    auto *row = static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch;
    for (int x = 0; x < 6; ++x) {
      const std::uint8_t blue[4] = {255, 0, 0, 255};
      std::memcpy(row + x * 4, blue, 4);
    }
  }
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  const auto pixels = Draw(texture);
  for (UINT y = 0; y < kSize; ++y) {
    for (UINT x = 0; x < kSize; ++x) {
      // Texture and target are both 16 × 16, so texels and pixels line up one to one and the
      // rectangle's edges can be checked exactly.
      const bool inside = x >= 4 && x < 10 && y >= 2 && y < 6;
      ASSERT_EQ(At(pixels, x, y), inside ? (Pixel{0, 0, 255, 255}) : (Pixel{255, 0, 0, 255}))
          << "at " << x << ", " << y;
    }
  }
  // A read-only lock writes nothing back: what it hands out is the level.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Clears the first texel in the handed-out memory. That texel lies outside the blue rectangle,
  // so it must still be drawn red after the unlock.
  std::memset(locked.pBits, 0, 4);
  texture->UnlockRect(0);
  EXPECT_EQ(At(Draw(texture), 0, 0), (Pixel{255, 0, 0, 255}));
  device->SetTexture(0, nullptr);
  texture->Release();
}

// Out of range or twice: an error code, and no memory handed out.
TEST_F(D3D9GLTextures, BadLocksAreRefused) {
  IDirect3DTexture9 *texture = Solid(D3DFMT_A8R8G8B8, {1, 2, 3, 4});
  ASSERT_NE(texture, nullptr);
  D3DLOCKED_RECT locked{};
  // In turn: a right edge of 17 on a 16-wide level, a negative left edge, an empty width (4 to 4),
  // and a left edge beyond the right one.
  for (const RECT &rect :
       {RECT{0, 0, 17, 4}, RECT{-1, 0, 4, 4}, RECT{4, 4, 4, 8}, RECT{8, 2, 4, 6}}) {
    EXPECT_EQ(texture->LockRect(0, &locked, &rect, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked.pBits, nullptr);
  }
  // The texture has a single level, so level 1 does not exist.
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  D3DLOCKED_RECT second{};
  // A refused second lock must leave the first one standing: the next unlock succeeds, and the one
  // after it finds nothing locked.
  EXPECT_EQ(texture->LockRect(0, &second, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(second.pBits, nullptr);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
  texture->Release();
  // A render target is read through GetRenderTargetData, not locked.
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  // Usages that do not suit the format, or more than one level.
  IDirect3DTexture9 *refused = nullptr;
  // A depth format cannot be a colour target, and a render target cannot live in the managed pool.
  // Both are invalid calls, while asking for two levels is answered with "not available".
  EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                                  &refused, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                  &refused, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused, nullptr),
            D3DERR_NOTAVAILABLE);
  // None of the refused calls may have stored a pointer, so there is nothing to release.
  EXPECT_EQ(refused, nullptr);

  // Block-compressed textures start empty and lock in whole 4 × 4 blocks.
  IDirect3DTexture9 *compressed = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &compressed, nullptr),
            D3D_OK);
  ASSERT_EQ(compressed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 4 * 8); // four blocks of 8 bytes a block row
  EXPECT_EQ(compressed->UnlockRect(0), D3D_OK);
  // The left edge of 2 falls inside a 4 × 4 block; the other edges are multiples of 4.
  const RECT unaligned{2, 0, 8, 4};
  EXPECT_EQ(compressed->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
  compressed->Release();
}

// Fills each face with its own colour through its surface, then looks along the six axes. A
// swapped pair of faces would show up as the wrong colour.
TEST_F(D3D9GLTextures, CubeFacesAreSampledInDirect3DsFaceOrder) {
  IDirect3DCubeTexture9 *cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
            D3D_OK);
  // Face f gets the colour (40 f, 255 - 40 f, 10 f).
  for (int f = 0; f < 6; ++f) {
    IDirect3DSurface9 *face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &face), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(face->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
      auto *row = static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch;
      for (int x = 0; x < 4; ++x) {
        // The bytes run B, G, R, A. Face 3 stores 30, 135, 120, 255 and is expected back as (120,
        // 135, 30, 255). The largest multiple, 40 × 5 = 200, still fits a byte.
        const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(10 * f),
                                      static_cast<std::uint8_t>(255 - 40 * f),
                                      static_cast<std::uint8_t>(40 * f), 255};
        std::memcpy(row + x * 4, bgra, 4);
      }
    }
    face->UnlockRect();
    face->Release();
  }
  device->SetPixelShader(cubePixel);
  // Listed in the order of the face numbers: +X, -X, +Y, -Y, +Z, -Z. Entry f must therefore hit
  // face f.
  const float axes[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                            {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    device->SetPixelShaderConstantF(0, axes[f], 1);
    // The direction is constant over the quad, so all pixels sample the same point and (3, 3) is
    // an arbitrary pick.
    EXPECT_EQ(At(Draw(cube), 3, 3), (Pixel{40 * f, 255 - 40 * f, 10 * f, 255}));
  }
  device->SetTexture(0, nullptr);
  cube->Release();
}

// Drawn into, read back top row first; its top half is where clip space is
// above 0.
TEST_F(D3D9GLTextures, RenderTargetTextureReadsBackTopRowFirst) {
  IDirect3DTexture9 *texture = Solid(D3DFMT_A8R8G8B8, {0, 255, 0, 255}); // green
  ASSERT_NE(texture, nullptr);
  // Only the upper half of the target.
  const D3DVIEWPORT9 upper{0, 0, kSize, kSize / 2, 0.0f, 1.0f};
  device->SetTexture(0, texture);
  // Draw is not used here, because the background must be opaque blue and the clear must come
  // before the viewport shrinks. Direct3D confines Clear to the viewport, so in the other order
  // the lower half would not turn blue.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  device->SetViewport(&upper);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  const auto pixels =
      qvtest::ReadSurfaceRGBA(*device, *targetSurface, kSize, kSize, D3DFMT_A8R8G8B8);
  EXPECT_EQ(At(pixels, 5, 0), (Pixel{0, 255, 0, 255}));
  // Row 7 is the last one inside the 8-row viewport and row 8 the first outside it, so these two
  // checks pin the edge.
  EXPECT_EQ(At(pixels, 5, kSize / 2 - 1), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(At(pixels, 5, kSize / 2), (Pixel{0, 0, 255, 255}));
  // A copy of another size or format is refused.
  IDirect3DSurface9 *copy = nullptr;
  // The size matches the target; X8R8G8B8 against A8R8G8B8 is the difference that gets the copy
  // refused.
  ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                &copy, nullptr),
            D3D_OK);
  EXPECT_EQ(device->GetRenderTargetData(targetSurface, copy), D3DERR_INVALIDCALL);
  copy->Release();
  device->SetTexture(0, nullptr);
  texture->Release();
}

// A managed texture keeps its pixels through a device loss and reset, and a
// depth texture is a depth-stencil surface.
TEST_F(D3D9GLTextures, ManagedTextureSamplesAfterALossAndReset) {
  IDirect3DTexture9 *texture = Solid(D3DFMT_A8R8G8B8, {0, 128, 255, 255});
  ASSERT_NE(texture, nullptr);
  v::d3d9gl::InjectDeviceLoss();
  // The default-pool render target goes before the reset, as the back-end
  // releases it.
  targetSurface->Release();
  // Cleared so that TearDown does not release the surface again if the test stops before a new one
  // is made. The same goes for the target below.
  targetSurface = nullptr;
  target->Release();
  target = nullptr;
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = kSize;
  p.BackBufferHeight = kSize;
  p.Windowed = 1;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
  device->SetRenderTarget(0, targetSurface);
  // Reset puts device state back to its defaults, so everything Draw relies on is bound again. The
  // shaders, declaration and managed vertex buffer themselves are the ones made in SetUp.
  device->SetVertexShader(flatShader);
  device->SetPixelShader(flatPixel);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, vertices, 0, 16);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The texture was filled before the loss and is not written again, so the colour must come from
  // the managed copy. Bytes 0, 128, 255 read back as red 255, green 128, blue 0.
  EXPECT_EQ(At(Draw(texture), 8, 8), (Pixel{255, 128, 0, 255}));

  IDirect3DTexture9 *depth = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8,
                                  D3DPOOL_DEFAULT, &depth, nullptr),
            D3D_OK);
  IDirect3DSurface9 *depthSurface = nullptr;
  ASSERT_EQ(depth->GetSurfaceLevel(0, &depthSurface), D3D_OK);
  EXPECT_EQ(device->SetDepthStencilSurface(depthSurface), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  // The depth surface is unbound before its references are given up.
  device->SetDepthStencilSurface(nullptr);
  depthSurface->Release();
  depth->Release();
  device->SetTexture(0, nullptr);
  texture->Release();
}

} // namespace
