/*
 * Runs a Direct3D 9 device realised on OpenGL through its public interface and checks the pixels
 * and error codes that come back. The fixture makes a hidden window, a device and an additional
 * swap chain, and makes that chain's back buffer render target 0. A typical test builds the colour
 * pipeline, clears, draws a rectangle, reads the back buffer into RGBA bytes and compares single
 * pixels with expected values. The COM pointers are raw and shared between the fixture's helpers
 * and the tests, so a test that replaces one must release the old object first. State set on the
 * device lasts until the test ends, since each test gets a fresh fixture.
 */
#include "d3d9gl/d3d9gl_Runtime.h"
#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include "qvtest_D3D9GL.h"
#include "v/v_Log.h"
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

// The size is unsigned and shared by the window, the back buffer and the pixel lookup. Some tests
// spell out 64 and 48 or probe fixed positions such as (50, 20), so a smaller size needs those
// changed too.
constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

// Copied byte for byte into vertex buffers, so the layout has to match the vertex declaration in
// MakePipeline: two floats at offset 0, the colour at offset 8, 12 bytes in all. Blue comes first
// because a D3DCOLOR 0xAARRGGBB is stored low byte first.
struct Vertex {
  float x, y;
  std::uint8_t b, g, r, a; // D3DCOLOR
};

// Each COM pointer holds one reference and is null until its object exists. A fatal failure in
// SetUp skips the test body but not TearDown, so the cleanup has to cope with a fixture that is
// only partly built.
class D3D9GLDevice : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    window = MakeWindow(kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    parameters = Parameters(window, kWidth, kHeight);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, ToHWND(window),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
              D3D_OK);
    // The tests draw into this additional chain, not into the one that comes with the device. That
    // lets a test release and recreate the chain while the device lives on, as the device-loss
    // test does.
    ASSERT_EQ(device->CreateAdditionalSwapChain(&parameters, &chain), D3D_OK);
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
  }
  void TearDown() override {
    // The order counts: what the device made is released before the device, and the device before
    // the IDirect3D9 object it came from. Null entries are objects the test never made or has
    // already given up.
    for (IUnknown *object : std::initializer_list<IUnknown *>{
             vertexShader, pixelShader, declaration, vertices, back, chain, device, d3d})
      if (object != nullptr)
        object->Release();
    // The windows go last because the swap chains released above present into them.
    for (GLFWwindow *w : windows)
      glfwDestroyWindow(w);
  }

  // Resets the GLFW hints first, so hints left by earlier code cannot change the window, then asks
  // for a hidden one. A window that was made is recorded in windows for TearDown to destroy;
  // callers must not destroy it themselves, and they get null on failure.
  GLFWwindow *MakeWindow(int width, int height) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow *made = GetRuntime()->createWindow(width, height, "d3d9gl test");
    if (made != nullptr)
      windows.push_back(made);
    return made;
  }
  static D3DPRESENT_PARAMETERS Parameters(GLFWwindow *target, UINT width, UINT height) {
    // Fields not set below stay zero, which means an unknown back buffer format, no multisampling
    // and no automatic depth-stencil surface. A test that needs depth therefore has to create and
    // bind its own surface.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    p.hDeviceWindow = ToHWND(target);
    p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return p;
  }

  // The colour pipeline: shaders, declaration and a vertex buffer of the
  // given vertices on stream 0.
  void MakePipeline(const std::vector<Vertex> &quad) {
    // Call this once per test: the objects made here overwrite the shader and declaration fields
    // without releasing earlier ones. To change the geometry afterwards, call SetVertices alone. A
    // failing ASSERT in a helper leaves only the helper, so the test body would go on with null
    // pointers.
    const auto vs = qvtest::GLSLBytecode(qvtest::ColourVertexBlob());
    const auto ps = qvtest::GLSLBytecode(qvtest::TintPixelBlob());
    ASSERT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD *>(vs.data()), &vertexShader),
              D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD *>(ps.data()), &pixelShader),
              D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 8, 4 /* D3DCOLOR */, 0, D3DDECLUSAGE_COLOR, 0},
        {D3DDECL_END_STREAM, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    SetVertices(quad);
    MakePipelineBindings();
  }
  // Binds what MakePipeline made (again after a reset dropped it).
  void MakePipelineBindings() {
    // Apart from SetVertices this is the only place that binds, and it expects all four objects to
    // exist. The device-loss test keeps the shaders and the declaration across the reset but needs
    // a new vertex buffer before it calls this.
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetVertexDeclaration(declaration);
    // With white in pixel constant 0 the vertex colours arrive unchanged. The test with two swap
    // chains overwrites this constant to tint white vertices.
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, white, 1);
  }
  void SetVertices(const std::vector<Vertex> &quad) {
    if (vertices != nullptr)
      vertices->Release();
    // Cleared before the creation below, so that a failure there does not leave a released pointer
    // for TearDown to release again.
    vertices = nullptr;
    // Four vertices give 48 bytes, the eight of the indexed test 96. The buffer is made to this
    // exact size, and the lock with offset 0 and size 0 covers all of it.
    const auto length = static_cast<UINT>(quad.size() * sizeof(Vertex));
    ASSERT_EQ(device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices,
                                         nullptr),
              D3D_OK);
    void *data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, quad.data(), length);
    vertices->Unlock();
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
  }
  // A rectangle in clip space as a triangle strip, in one colour.
  static std::vector<Vertex> Rectangle(float left, float top, float right, float bottom,
                                       D3DCOLOR color) {
    // Each cast keeps the low eight bits after the shift: 0x80FF0000 gives b 0, g 0, r 255 and a
    // 128.
    const auto b = static_cast<std::uint8_t>(color);
    const auto g = static_cast<std::uint8_t>(color >> 8);
    const auto r = static_cast<std::uint8_t>(color >> 16);
    const auto a = static_cast<std::uint8_t>(color >> 24);
    // Upper left, upper right, lower left, lower right: as a strip this makes two triangles, hence
    // the primitive count of 2 in the draws. The first one runs clockwise on the screen, which the
    // default culling keeps.
    return {{left, top, b, g, r, a},
            {right, top, b, g, r, a},
            {left, bottom, b, g, r, a},
            {right, bottom, b, g, r, a}};
  }
  // Clip-space x and y of a position in Direct3D's pixel coordinates (pixel
  // centres on whole numbers) of the whole back buffer.
  static float ClipX(float x) { return x / kWidth * 2.0f - 1.0f; }
  // Pixel rows count downwards and clip space y upwards, hence the subtraction: row 0 gives 1 and
  // row 48 gives -1. The float argument makes the division a float one although kHeight is
  // unsigned.
  static float ClipY(float y) { return 1.0f - y / kHeight * 2.0f; }

  std::vector<std::uint8_t> Read() {
    // Reads the fixture's own back buffer, whatever render target is bound at the moment. X8R8G8B8
    // has no alpha channel, so the expected pixels have alpha 255 even after a draw with vertex
    // alpha 0x80.
    return qvtest::ReadSurfaceRGBA(*device, *back, kWidth, kHeight, D3DFMT_X8R8G8B8);
  }
  static std::array<int, 4> At(const std::vector<std::uint8_t> &pixels, UINT x, UINT y) {
    // The row length is fixed to kWidth, so this suits only images from Read: pixel (2, 2) starts
    // at byte (2 * 64 + 2) * 4 = 520. Positions are not checked against the size of the vector.
    const std::uint8_t *p = pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // As the first member it is constructed before SetUp makes its first Direct3D call and destroyed
  // after TearDown has released the objects and windows.
  qvtest::D3D9GLInstallation installation;
  std::vector<GLFWwindow *> windows;
  GLFWwindow *window = nullptr;
  IDirect3D9 *d3d = nullptr;
  // Kept beyond SetUp because the device-loss test passes it again to Reset and to
  // CreateAdditionalSwapChain.
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice9 *device = nullptr;
  IDirect3DSwapChain9 *chain = nullptr;
  IDirect3DSurface9 *back = nullptr;
  IDirect3DVertexShader9 *vertexShader = nullptr;
  IDirect3DPixelShader9 *pixelShader = nullptr;
  IDirect3DVertexDeclaration9 *declaration = nullptr;
  IDirect3DVertexBuffer9 *vertices = nullptr;
};

using Pixel = std::array<int, 4>;

// Asking whether the system has the layer's Direct3D 9 opens nothing that
// stays (the hidden window, once open, keeps its context current); once it
// is open the answer comes from it.
TEST(D3D9GLRuntime, IsAvailableWithAGL45ContextAndOpensNothing) {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  // Starts without a current context, so that the null check below tells whether asking for
  // availability left one behind. An earlier test may have made one current.
  glfwMakeContextCurrent(nullptr);
  qvtest::D3D9GLInstallation installation;
  EXPECT_TRUE(v::d3d9gl::IsAvailable());
  EXPECT_EQ(glfwGetCurrentContext(), nullptr);
  IDirect3D9 *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_NE(glfwGetCurrentContext(), nullptr);
  EXPECT_TRUE(v::d3d9gl::IsAvailable());
  d3d->Release();
}

TEST_F(D3D9GLDevice, AdapterIsTheGLContext) {
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 16u);
  EXPECT_GE(caps.NumSimultaneousRTs, 1u);
  EXPECT_LE(caps.NumSimultaneousRTs, 4u);
  // The high word tells the stage, 0xFFFE for vertex and 0xFFFF for pixel shaders, and the low
  // word 0x0300 stands for version 3.0.
  EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
  D3DADAPTER_IDENTIFIER9 identifier{};
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
  EXPECT_THAT(identifier.Description, ::testing::StartsWith("Direct3D 9 on OpenGL ("));
  EXPECT_THAT(identifier.Description, ::testing::EndsWith(")"));
  // 17 is one more than the highest sample count Direct3D 9 names, 16, so it has to be refused on
  // every driver.
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                                            static_cast<D3DMULTISAMPLE_TYPE>(17), nullptr),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                                            D3DMULTISAMPLE_NONE, nullptr),
            D3D_OK);
  EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

TEST_F(D3D9GLDevice, ClearReadsBackFromTheSwapChainsBackBuffer) {
  // Red, green and blue all differ, so swapped channels would show: 0xFFFF7F00 has to read back as
  // 255, 127, 0.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF7F00u, 1.0f, 0), D3D_OK);
  const auto pixels = Read();
  ASSERT_EQ(pixels.size(), kWidth * kHeight * 4u);
  EXPECT_EQ(At(pixels, 0, 0), (Pixel{255, 127, 0, 255}));
  EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1), (Pixel{255, 127, 0, 255}));
}

TEST_F(D3D9GLDevice, ClearStaysInsideTheViewportAndTheScissorRectangle) {
  // Blackens the whole target while neither the viewport nor the scissor rectangle limits the
  // clear; the pixels outside the later white area rely on it.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  const D3DVIEWPORT9 viewport{8, 4, 20, 10, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  const RECT scissor{12, 0, 64, 48};
  device->SetScissorRect(&scissor);
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  const D3DRECT rect{0, 6, 64, 48};
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  const auto pixels = Read();
  // Viewport x 8..27, y 4..13; scissor from x 12; rectangle from y 6.
  EXPECT_EQ(At(pixels, 12, 6), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(At(pixels, 27, 13), (Pixel{255, 255, 255, 255}));
  // Each of these four lies one pixel outside the common area, x 12..27 and y 6..13, across a
  // different edge: the scissor's left, the clear rectangle's top, the viewport's right and its
  // bottom. A failure thus points to the limit that was ignored.
  EXPECT_EQ(At(pixels, 11, 6), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 12, 5), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 28, 13), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 27, 14), (Pixel{0, 0, 0, 255}));
  // Depth without a depth-stencil surface is refused.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// Clip space y points up, and the image is kept top row first: a quad in the
// upper left quarter is in the first rows and columns.
TEST_F(D3D9GLDevice, QuadInTheUpperLeftQuarterLandsInTheFirstRowsAndColumns) {
  MakePipeline(Rectangle(-1.0f, 1.0f, 0.0f, 0.0f, 0xFF00FF00u));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  const auto pixels = Read();
  // The probes keep two pixels away from the quad's edges, so this test checks orientation only
  // and does not depend on the rule for pixel centres. An upside-down image would fail here and at
  // the lower left.
  EXPECT_EQ(At(pixels, 2, 2), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(At(pixels, kWidth / 2 - 2, kHeight / 2 - 2), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(At(pixels, kWidth / 2 + 2, kHeight / 2 + 2), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 2, kHeight - 2), (Pixel{0, 0, 0, 255}));
}

// Direct3D 9 puts pixel centres on whole coordinates: a quad from x − 0.5 to
// x + w − 0.5 covers exactly the columns x to x + w − 1.
TEST_F(D3D9GLDevice, PixelAlignedQuadCoversExactlyItsPixels) {
  // The edges run from 7.5 to 15.5 and from 3.5 to 11.5, so the centres inside are columns 8 to 15
  // and rows 4 to 11. ClipX(7.5), for instance, is 7.5 / 64 * 2 - 1 = -0.765625.
  MakePipeline(Rectangle(ClipX(7.5f), ClipY(3.5f), ClipX(15.5f), ClipY(11.5f), 0xFFFFFFFFu));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  const auto pixels = Read();
  for (UINT y = 0; y < kHeight; ++y) {
    for (UINT x = 0; x < kWidth; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;
      // The red channel is enough to tell white from black. ASSERT stops at the first wrong pixel,
      // where EXPECT could report thousands.
      ASSERT_EQ(At(pixels, x, y)[0], inside ? 255 : 0) << "at " << x << ", " << y;
    }
  }
  // A quad over the whole of clip space covers every pixel, the first row
  // and column (centres on its top and left edges) included.
  SetVertices(Rectangle(-1, 1, 1, -1, 0xFF00FF00u));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  const auto whole = Read();
  for (const auto &[x, y] :
       {std::pair<UINT, UINT>{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
    EXPECT_EQ(At(whole, x, y), (Pixel{0, 255, 0, 255})) << "at " << x << ", " << y;
}

} // namespace

namespace {

// One full-window quad over a cleared background, with the render states of
// each row; the centre pixel read back.
TEST_F(D3D9GLDevice, RenderStatesDecideWhatADrawLeaves) {
  IDirect3DSurface9 *depth = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                              1, &depth, nullptr),
            D3D_OK);
  // Alpha 0x80 is 128 / 255, so blending over the blue background leaves red 128 and blue 255 -
  // 128 = 127, the values in the source alpha row.
  const auto clockwise = Rectangle(-1, 1, 1, -1, 0x80FF0000u); // red, alpha 0.5
  auto counterClockwise = clockwise;
  // Exchanging the two middle vertices reverses the winding of both triangles while the strip
  // still covers the same rectangle.
  std::swap(counterClockwise[1], counterClockwise[2]);
  MakePipeline(clockwise);
  struct Case {
    const char *name;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
    bool counterClockwise;
    Pixel expected;
  };
  // Blue, (0, 0, 255), is the cleared background, so a row expecting it says the draw left
  // nothing. Write mask 9 is red (1) plus alpha (8): the background's blue survives and the result
  // is magenta. The bias of 0.75 alone already exceeds the cleared depth of 0.5.
  const std::vector<Case> cases = {
      {"defaults (cull counter-clockwise, no blending)", {}, false, {255, 0, 0, 255}},
      {"counter-clockwise culled by default", {}, true, {0, 0, 255, 255}},
      {"cull clockwise", {{D3DRS_CULLMODE, D3DCULL_CW}}, false, {0, 0, 255, 255}},
      {"cull none", {{D3DRS_CULLMODE, D3DCULL_NONE}}, true, {255, 0, 0, 255}},
      {"source alpha over",
       {{D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
       false,
       {128, 0, 127, 255}},
      {"additive",
       {{D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ONE}},
       false,
       {255, 0, 255, 255}},
      {"red and alpha written only", {{D3DRS_COLORWRITEENABLE, 9}}, false, {255, 0, 255, 255}},
      {"depth less than the cleared 0.5 passes",
       {{D3DRS_ZENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESS}},
       false,
       {255, 0, 0, 255}},
      {"depth greater fails",
       {{D3DRS_ZENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_GREATER}},
       false,
       {0, 0, 255, 255}},
      {"depth bias pushes it behind",
       {{D3DRS_ZENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESS}, {D3DRS_DEPTHBIAS, FloatToDWORD(0.75f)}},
       false,
       {0, 0, 255, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetVertices(c.counterClockwise ? counterClockwise : clockwise);
    // Bound before the clear because clearing depth and stencil needs a depth-stencil surface;
    // D24S8 has both parts.
    device->SetDepthStencilSurface(depth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0000FFu,
                  0.5f, 0);
    // Applied after the clear, so every row starts from the same background. A state used in a new
    // row also has to join the list of defaults below, or it would carry over into the rows after
    // it.
    for (const auto &[state, value] : c.states)
      device->SetRenderState(state, value);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(At(Read(), kWidth / 2, kHeight / 2), c.expected);
    // Back to the defaults.
    for (const auto &[state, value] :
         std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>{{D3DRS_CULLMODE, D3DCULL_CCW},
                                                           {D3DRS_ALPHABLENDENABLE, 0},
                                                           {D3DRS_SRCBLEND, D3DBLEND_ONE},
                                                           {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                                                           {D3DRS_COLORWRITEENABLE, 0xF},
                                                           {D3DRS_ZENABLE, 0},
                                                           {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                                           {D3DRS_DEPTHBIAS, 0}})
      device->SetRenderState(state, value);
  }
  // Unbinds the surface before the test gives up its reference. It is a local object that TearDown
  // does not know.
  device->SetDepthStencilSurface(nullptr);
  depth->Release();
}

TEST_F(D3D9GLDevice, IndexedDrawsReadSixteenAndThirtyTwoBitIndicesFromTheirStart) {
  // Two quads: indices 0..3 the left half (green), 4..7 the right (blue).
  auto quads = Rectangle(-1, 1, 0, -1, 0xFF00FF00u);
  const auto right = Rectangle(0, 1, 1, -1, 0xFF0000FFu);
  // The right half's vertices become numbers 4 to 7 of one buffer, which is what makes a base
  // vertex of 4 select them.
  quads.insert(quads.end(), right.begin(), right.end());
  MakePipeline(quads);
  for (const D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    SCOPED_TRACE(format == D3DFMT_INDEX16 ? "16-bit" : "32-bit");
    const UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
    // Two triangles a quad, relative to its first vertex, after two unused
    // indices; the right quad is reached through the base vertex.
    const std::uint32_t list[] = {9, 9, 0, 1, 2, 2, 1, 3};
    IDirect3DIndexBuffer9 *indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(8 * size, D3DUSAGE_WRITEONLY, format, D3DPOOL_DEFAULT,
                                        &indices, nullptr),
              D3D_OK);
    void *data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    for (int i = 0; i < 8; ++i) {
      // Writes with the width of the format under test, so the same list takes 16 bytes in one
      // pass and 32 in the other.
      if (size == 2)
        static_cast<std::uint16_t *>(data)[i] = static_cast<std::uint16_t>(list[i]);
      else
        static_cast<std::uint32_t *>(data)[i] = list[i];
    }
    indices->Unlock();
    device->SetIndices(indices);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Base vertex 4 and start index 2: the two nines are skipped and 0, 1, 2, 2, 1, 3 become
    // vertices 4, 5, 6, 6, 5, 7. Reading from the buffer's start instead would meet index 9,
    // beyond the eight vertices even without the base.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 2, 2), D3D_OK);
    auto pixels = Read();
    EXPECT_EQ(At(pixels, 8, 20), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 50, 20), (Pixel{0, 0, 255, 255}));
    // Same indices with base vertex 0, and no clear in between. The refused draw further down
    // starts at index 4 and needs six, so it would end at 10 in a buffer of 8.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 2, 2), D3D_OK);
    pixels = Read();
    EXPECT_EQ(At(pixels, 8, 20), (Pixel{0, 255, 0, 255}));
    // Past the buffer's end: refused, nothing read.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 2), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr);
    indices->Release();
  }
}

TEST_F(D3D9GLDevice, DiscardLockRefillsABufferADrawHasRead) {
  MakePipeline(Rectangle(-1, 1, 1, -1, 0xFF00FF00u));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Covers only the left half, with as many vertices as before so that it fits the existing
  // buffer. The right half can then show whether the earlier draw kept its green after the refill.
  const auto red = Rectangle(-1, 1, 0, -1, 0xFFFF0000u);
  void *data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  std::memcpy(data, red.data(), red.size() * sizeof(Vertex));
  ASSERT_EQ(vertices->Unlock(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  const auto pixels = Read();
  EXPECT_EQ(At(pixels, 8, 20), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 50, 20), (Pixel{0, 255, 0, 255}));
  // What the buffer holds reads back as written.
  ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  // Compared before the next call, which is handed the same data pointer. That second lock is
  // refused, so a single Unlock ends the first one.
  EXPECT_EQ(std::memcmp(data, red.data(), red.size() * sizeof(Vertex)), 0);
  EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL); // locked already
  vertices->Unlock();
}

// What the layer does not realise fails with an error code and draws
// nothing.
TEST_F(D3D9GLDevice, UnrealisedCallsFailWithAnErrorCode) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  MakePipeline(Rectangle(-1, 1, 1, -1, 0xFFFFFFFFu));
  // The pixel shader and the declaration are put back after their refused draws, so that each of
  // the first three refusals has one missing binding as its cause.
  device->SetPixelShader(nullptr);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  device->SetPixelShader(pixelShader);
  device->SetVertexDeclaration(nullptr);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(0), 0, 2), D3DERR_INVALIDCALL);
  // The quad is white and covers the window, so a black centre shows that none of the refused
  // calls drew.
  EXPECT_EQ(At(Read(), kWidth / 2, kHeight / 2), (Pixel{0, 0, 0, 255}));

  IDirect3DSurface9 *surface = nullptr;
  EXPECT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface,
                                                nullptr),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(surface, nullptr);
  // Bytecode without GLSL (a Windows compiler's) makes no shader.
  const DWORD windowsBytecode[] = {0xFFFF0300u, 0x02000001u, 0x800F0800u, 0x0000FFFFu};
  // The first word above equals the pixel shader version the device reports in its caps, so a
  // matching version alone must not be enough to get a shader.
  IDirect3DPixelShader9 *shader = nullptr;
  EXPECT_EQ(device->CreatePixelShader(windowsBytecode, &shader), D3DERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
  // GLSL that does not compile makes none either.
  ShaderBlob broken = qvtest::TintPixelBlob();
  // Appended before the blob is packed, so the container stays well formed and only the
  // compilation can fail.
  broken.glsl += "this is not GLSL";
  const auto bytes = qvtest::GLSLBytecode(broken);
  EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD *>(bytes.data()), &shader),
            D3DERR_INVALIDCALL);
  // A vertex stage's bytecode is no pixel shader.
  const auto vertexBytes = qvtest::GLSLBytecode(qvtest::ColourVertexBlob());
  EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD *>(vertexBytes.data()), &shader),
            D3DERR_INVALIDCALL);
}

TEST_F(D3D9GLDevice, InjectedLossFailsPresentsUntilAResetSucceeds) {
  MakePipeline(Rectangle(-1, 1, 1, -1, 0xFF00FF00u));
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  // The present before this succeeds and the one after it fails, which ties the error to the
  // injected loss. Creating a swap chain has to fail with the same code while the loss lasts.
  v::d3d9gl::InjectDeviceLoss();
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_DEVICELOST);
  IDirect3DSwapChain9 *another = nullptr;
  EXPECT_EQ(device->CreateAdditionalSwapChain(&parameters, &another), D3DERR_DEVICELOST);
  // Default-pool objects the application holds block the reset.
  EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
  // The list holds the addresses of the fixture's fields so that the loop can null them; otherwise
  // TearDown, and SetVertices for the buffer, would release them a second time. The shaders and
  // the declaration stay held, and the reset has to succeed all the same.
  for (IUnknown **object : std::initializer_list<IUnknown **>{
           reinterpret_cast<IUnknown **>(&back), reinterpret_cast<IUnknown **>(&chain),
           reinterpret_cast<IUnknown **>(&vertices)}) {
    (*object)->Release();
    *object = nullptr;
  }
  // Only the next reset is made to fail: the first call uses that up and the device stays lost,
  // the second call gets through.
  v::d3d9gl::FailNextResets(1);
  EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
  EXPECT_TRUE(v::d3d9gl::IsDeviceLost());
  EXPECT_EQ(device->Reset(&parameters), D3D_OK);
  EXPECT_FALSE(v::d3d9gl::IsDeviceLost());

  // Drawing works again on a new swap chain; the reset dropped every binding.
  ASSERT_EQ(device->CreateAdditionalSwapChain(&parameters, &chain), D3D_OK);
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  device->SetRenderTarget(0, back);
  // The target is set, but stream, shaders and declaration are gone, so the draw is refused until
  // they are bound again.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  SetVertices(Rectangle(-1, 1, 1, -1, 0xFF00FF00u));
  MakePipelineBindings();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(At(Read(), kWidth / 2, kHeight / 2), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
}

TEST_F(D3D9GLDevice, TwoSwapChainsOnTwoWindowsDrawTheSameVertexBuffer) {
  MakePipeline(Rectangle(-1, 1, 1, -1, 0xFFFFFFFFu));
  // Made through the fixture's helper, so TearDown destroys this window too. The chain and back
  // buffer on it are locals and have to be released at the end of the test.
  GLFWwindow *second = MakeWindow(32, 24);
  ASSERT_NE(second, nullptr);
  D3DPRESENT_PARAMETERS secondParameters = Parameters(second, 32, 24);
  IDirect3DSwapChain9 *secondChain = nullptr;
  IDirect3DSurface9 *secondBack = nullptr;
  ASSERT_EQ(device->CreateAdditionalSwapChain(&secondParameters, &secondChain), D3D_OK);
  ASSERT_EQ(secondChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &secondBack), D3D_OK);

  // The vertices are white, so the constant alone decides the colour and one vertex buffer can
  // serve both targets.
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  device->SetRenderTarget(0, back);
  device->SetPixelShaderConstantF(0, red, 1);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  device->SetRenderTarget(0, secondBack);
  device->SetPixelShaderConstantF(0, blue, 1);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(secondChain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);

  // Both images are read after both presents, so drawing to the second window must not have
  // disturbed the first, and a back buffer has to keep its pixels through Present.
  EXPECT_EQ(At(Read(), 10, 10), (Pixel{255, 0, 0, 255}));
  const auto secondPixels = qvtest::ReadSurfaceRGBA(*device, *secondBack, 32, 24, D3DFMT_X8R8G8B8);
  ASSERT_EQ(secondPixels.size(), 32u * 24u * 4u);
  // Takes pixel (0, 0) by hand, because At assumes rows of 64 pixels and this image has 32.
  EXPECT_EQ((Pixel{secondPixels[0], secondPixels[1], secondPixels[2], secondPixels[3]}),
            (Pixel{0, 0, 255, 255}));
  // Takes the second back buffer off the device before its references are released.
  device->SetRenderTarget(0, back);
  secondBack->Release();
  secondChain->Release();
}

} // namespace
