// What the back-end leaves in Direct3D 9 (buffer contents, surfaces, pixels,
// the context's records), checked the same way on both realisations.

#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"

#include "v/v_Buffer.h"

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

template <class R> class OutcomesDX9 : public ::testing::Test {
protected:
  void SetUp() override { QVTEST_REQUIRE_DISPLAY(); }
  void TearDown() override {
    context.reset();
    device.reset();
    EXPECT_THAT(realisation.Faults(), IsEmpty());
  }

  void MakeContext() {
    device = std::make_unique<v::dx9::PdrRenderDevice>();
    context.reset(static_cast<v::dx9::PdrRenderContext *>(device->CreateRenderContext({})));
    ASSERT_NE(context, nullptr);
  }
  v::dx9::PdrNativeRenderContext &Native() { return context->GetNativeContext(); }
  IDirect3DDevice9 &D3D() { return *v::dx9::PdrNativeRenderContext::GetDirect3DDevice(); }

  // The bytes of a native buffer, read through a read-only lock.
  template <class B> static std::vector<std::uint8_t> Contents(B *native, std::size_t size) {
    void *data = nullptr;
    if (native == nullptr || FAILED(native->Lock(0, 0, &data, D3DLOCK_READONLY)))
      return {};
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t *>(data),
                                    static_cast<std::uint8_t *>(data) + size);
    native->Unlock();
    return bytes;
  }
  static std::vector<std::uint8_t> Fill(v::Buffer &buffer, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(buffer.GetSize());
    std::iota(bytes.begin(), bytes.end(), first);
    std::memcpy(buffer.Lock(v::Buffer::WRITE), bytes.data(), bytes.size());
    buffer.Unlock();
    return bytes;
  }

  R realisation;
  std::unique_ptr<v::dx9::PdrRenderDevice> device;
  std::unique_ptr<v::dx9::PdrRenderContext> context;
};

using Realisations = ::testing::Types<dx9test::RecordedD3D9, dx9test::LayerD3D9>;
TYPED_TEST_SUITE(OutcomesDX9, Realisations, dx9test::RealisationNames);

TYPED_TEST(OutcomesDX9, BuffersHoldTheCPUCopyFromCreationAndAfterEachUpdate) {
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  IDirect3DDevice9 *d3d = dx9test::CreateDevice();
  ASSERT_NE(d3d, nullptr);
  dx9test::DeviceStub stub(d3d);

  v::VertexBuffer vertices(4, 12, v::Buffer::DYNAMIC, 1);
  std::vector<std::uint8_t> bytes = this->Fill(vertices, 1);
  v::dx9::PdrVertexBuffer nativeVertices(stub, vertices);
  EXPECT_EQ(this->Contents(nativeVertices.GetNative(), 48), bytes);
  EXPECT_FALSE(vertices.IsModified());
  bytes = this->Fill(vertices, 100);
  nativeVertices.Update(vertices);
  EXPECT_EQ(this->Contents(nativeVertices.GetNative(), 48), bytes);

  for (const int size : {2, 4}) {
    v::IndexBuffer indices(6, size, v::Buffer::STATIC, 1);
    bytes = this->Fill(indices, 7);
    v::dx9::PdrIndexBuffer nativeIndices(stub, indices);
    EXPECT_EQ(this->Contents(nativeIndices.GetNative(), bytes.size()), bytes) << size;
  }
}

TYPED_TEST(OutcomesDX9, SwapChainFollowsTheWindowsFramebufferSize) {
  this->MakeContext();
  this->realisation.Resize(this->Native().GetWindow(), 320, 200);
  ASSERT_TRUE(this->context->BeginFrame());
  IDirect3DSurface9 *copy = nullptr;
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
  clear.color = {1.0f, 0.5f, 0.0f, 1.0f};
  this->context->Clear(clear);
  const auto pixels = qvtest::ReadSurfaceRGBA(this->D3D(), *this->Native().GetBackBuffer(), 64, 48,
                                              D3DFMT_X8R8G8B8);
  ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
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
  this->context->SwapBuffers();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 1u);
  EXPECT_EQ(this->context->GetCurrentVertexShader(), nullptr);
  EXPECT_EQ(this->context->GetCurrentIndexBuffer(), nullptr);
  EXPECT_EQ(this->Native().GetSwapChain(), nullptr);

  this->device->NotifyDeviceLost();
  EXPECT_FALSE(this->context->BeginFrame());
  this->context->EndFrame();
  this->context->SwapBuffers();
  this->device->ResetDevice();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 0u);

  ASSERT_TRUE(this->context->BeginFrame());
  EXPECT_NE(this->Native().GetSwapChain(), nullptr);
  this->context->EndFrame();
  this->context->SwapBuffers();
  EXPECT_EQ(this->device->GetDeviceLostCounter(), 0u);
}

} // namespace
