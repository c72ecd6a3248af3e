/*
 * Runs the DX9 native render context through its life on the recording fake. A context holds a
 * GLFW window, a swap chain with its back buffer and, if asked for, a depth-stencil surface, while
 * the Direct3D interface object and the device are reached through static getters and shared
 * between contexts. The tests construct a context from options, go through BeginFrame, EndFrame
 * and Present, and compare the calls recorded on the way. After a loss the order is fixed: Present
 * notices it and drops the surfaces, the caller resets the device, and the next BeginFrame makes
 * them again.
 */
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"

#include "DX9TestSupport.h"
#include "qvtest_LogCapture.h"

#include <GLFW/glfw3.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using v::dx9::PdrNativeRenderContext;

class NativeContextDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    log.Clear();
  }
  // The tests keep their contexts as locals, which are gone by now, so faults in the calls of
  // their destructors are caught as well.
  void TearDown() override { EXPECT_THAT(recorder.Faults(), IsEmpty()); }

  std::unique_ptr<PdrNativeRenderContext> Make(const v::VarMap &options) {
    return std::make_unique<PdrNativeRenderContext>(options);
  }

  // Opened before a context is made, so that what its constructor logs at debug level reaches the
  // capture too.
  dx9test::DebugLogs debug{"v.dx9.PdrNativeRenderContext"};
  d3d9rec::Recorder recorder;
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
};

// Only the key's presence counts, whatever its value: the render device's
// own context makes the window and the interface object, nothing more.
TEST_F(NativeContextDX9, NoDeviceOptionMakesOnlyTheWindowAndTheInterfaceObject) {
  auto context = Make(v::VarMap{{"nodevice", false}});
  EXPECT_NE(context->GetWindow(), nullptr);
  EXPECT_NE(PdrNativeRenderContext::GetDirect3D(), nullptr);
  EXPECT_EQ(PdrNativeRenderContext::GetDirect3DDevice(), nullptr);
  EXPECT_EQ(context->GetSwapChain(), nullptr);
  EXPECT_THAT(recorder.Calls(), ElementsAre("Direct3DCreate9(32) -> d3d9#1"));
  // With no device there is neither a swap chain nor a scene, and BeginFrame answers false without
  // making a call on the fake.
  EXPECT_FALSE(context->BeginFrame());
  EXPECT_TRUE(log.Contains("Init... DONE!"));
}

// The log line and the surface follow different rules. Either option being present is enough for
// the line, but the surface needs a value above zero: depth 0 logs and makes nothing, stencil 8
// logs and makes one. The format is D24S8 whichever of the two options asked for it.
TEST_F(NativeContextDX9, DepthStencilSurfaceIsMadeOnlyForAValueAboveZero) {
  struct Case {
    const char *what;
    v::VarMap options;
    bool logged;
    bool made;
  };
  const Case cases[] = {
      {"none asked", {}, false, false},
      {"depth 0", {{"depth", 0}}, true, false},
      {"stencil 8", {{"stencil", 8}}, true, true},
      {"depth 24, stencil 0", {{"depth", 24}, {"stencil", 0}}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    recorder.ClearCalls();
    auto context = Make(c.options);
    EXPECT_EQ(log.Contains("Creating DepthStencilSurface!"), c.logged);
    EXPECT_EQ(context->GetDepthStencilSurface() != nullptr, c.made);
    const auto made = recorder.CallsContaining("CreateDepthStencilSurface");
    if (c.made) {
      ASSERT_EQ(made.size(), 1u);
      // The surface number is left open because back buffers are numbered in the same series and
      // the count goes on from case to case.
      EXPECT_THAT(made[0], ::testing::StartsWith(
                               "device#1.CreateDepthStencilSurface(1024, 768, D24S8, 0, 0, 1, "
                               "null) -> surface#"));
    } else {
      EXPECT_THAT(made, IsEmpty());
    }
    context->Release();
  }
}

TEST_F(NativeContextDX9, MultisamplingIsTakenOnlyWhenTheAdapterHasTheCount) {
  // The counts the fake adapter claims to support: 4 is accepted below, and 8 falls back to 0,
  // which means no multisampling.
  recorder.sampleCounts = {2, 4};
  auto four = Make(v::VarMap{{"multisample", 4}, {"depth", 24}});
  EXPECT_EQ(four->GetPresentParameters().MultiSampleType, 4u);
  // The depth-stencil surface has to use the same sample count as the back buffer it is bound
  // with, hence the 4 here as well.
  EXPECT_EQ(recorder.Count("CreateDepthStencilSurface(1024, 768, D24S8, 4, 0, 1, null)"), 1u);
  EXPECT_EQ(recorder.Count("CheckDeviceMultiSampleType(0, 1, A8R8G8B8, 0, 4, null)"), 1u);

  auto eight = Make(v::VarMap{{"multisample", 8}});
  EXPECT_EQ(eight->GetPresentParameters().MultiSampleType, 0u);
  // The two contexts above did ask the adapter. The log is emptied to show that a count of 0 does
  // not.
  recorder.ClearCalls();
  auto none = Make(v::VarMap{{"multisample", 0}});
  EXPECT_EQ(none->GetPresentParameters().MultiSampleType, 0u);
  EXPECT_EQ(recorder.Count("CheckDeviceMultiSampleType"), 0u);
}

TEST_F(NativeContextDX9, FirstContextMakesTheDeviceAndASecondOnlyAddsItsSwapChain) {
  auto first = Make({});
  ASSERT_NE(PdrNativeRenderContext::GetDirect3DDevice(), nullptr);
  // The device is created for the first window, hwnd#1, but the parameters logged with it still
  // name no window (the null after the swap effect).
  EXPECT_EQ(recorder.Count(".CreateDevice(0, 1, hwnd#1, 0x40, {1024x768 UNKNOWN count 0 samples "
                           "0/0 swap 1 null windowed 1 autodepth 0/UNKNOWN flags 0 refresh 0 "
                           "interval 1}) -> device#1"),
            1u);
  // By now the context's own parameters do name its window, which the swap chain presents into.
  EXPECT_EQ(first->GetPresentParameters().hDeviceWindow, d3d9::ToHWND(first->GetWindow()));
  EXPECT_NE(first->GetBackBuffer(), nullptr);

  recorder.ClearCalls();
  auto second = Make({});
  // The second context finds the shared device and interface object in place and adds only a swap
  // chain for its own window.
  EXPECT_EQ(recorder.Count("CreateDevice"), 0u);
  EXPECT_EQ(recorder.Count("Direct3DCreate9"), 0u);
  EXPECT_THAT(recorder.CallsContaining("CreateAdditionalSwapChain"),
              ElementsAre(::testing::HasSubstr("hwnd#2 windowed 1")));
  EXPECT_NE(second->GetSwapChain(), first->GetSwapChain());

  // Release gives back everything a context holds, deepest first.
  recorder.ClearCalls();
  second->Release();
  // The back buffer belongs to the swap chain, so it is given back first.
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("surface#2.Release() -> 0", "swapchain#2.Release() -> 0"));
  EXPECT_EQ(second->GetWindow(), nullptr);
  first->Release();
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
}

// Minimised: the window has no pixels, so no scene begins and nothing is
// made again; the frame may still be ended (a refused EndScene is ignored).
TEST_F(NativeContextDX9, ZeroSizedFramebufferBeginsNoScene) {
  auto context = Make({});
  // Changes only the size the recorder reports; the real window keeps its pixels.
  recorder.SetFramebufferSize(context->GetWindow(), 0, 0);
  recorder.ClearCalls();
  EXPECT_FALSE(context->BeginFrame());
  EXPECT_THAT(recorder.Calls(), IsEmpty());
  context->EndFrame();
  // The EndFrame without a scene must not push the count of open scenes below zero.
  EXPECT_EQ(recorder.GetDevice()->state.scenes, 0);
}

TEST_F(NativeContextDX9, ResizeRemakesTheSwapChainAndDepthStencilAtTheNewSize) {
  auto context = Make(v::VarMap{{"stencil", 8}});
  // This test resizes the real window, so it can go on only if the framebuffer has taken the new
  // size by the time it is read.
  glfwSetWindowSize(context->GetWindow(), 800, 600);
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(context->GetWindow(), &width, &height);
  ASSERT_EQ(width, 800) << "the X server did not resize the window";
  recorder.ClearCalls();

  EXPECT_TRUE(context->BeginFrame());
  // Surface#1 is the back buffer and surface#2 the depth-stencil surface. The depth-stencil
  // surface is replaced first; then the back buffer is released before its swap chain, and the new
  // chain hands out surface#4. The scene begins only when all of them exist at 800 by 600.
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("surface#2.Release() -> 0",
                          "device#1.CreateDepthStencilSurface(800, 600, D24S8, 0, 0, 1, null) -> "
                          "surface#3",
                          "surface#1.Release() -> 0", "swapchain#1.Release() -> 0",
                          ::testing::AllOf(
                              ::testing::StartsWith("device#1.CreateAdditionalSwapChain({800x600 "),
                              ::testing::EndsWith("-> swapchain#2")),
                          "swapchain#2.GetBackBuffer(0, 0) -> surface#4", "device#1.BeginScene()"));
  EXPECT_EQ(context->GetWidth(), 800);
  EXPECT_EQ(context->GetHeight(), 600);

  // The same size again changes nothing.
  context->EndFrame();
  recorder.ClearCalls();
  EXPECT_TRUE(context->BeginFrame());
  // With an unchanged size, beginning the scene is the only call.
  EXPECT_THAT(recorder.Calls(), ElementsAre("device#1.BeginScene()"));
  context->EndFrame();
}

// A present that finds the device lost drops the surfaces and says so; until
// the device is reset no swap chain can be made and no frame begins; after
// the reset the next frame makes the swap chain and the depth-stencil
// surface again.
TEST_F(NativeContextDX9, LostDeviceDropsTheSurfacesUntilTheResetAndThenRemakesThem) {
  auto context = Make(v::VarMap{{"depth", 16}});
  // One complete frame before the loss shows that the later failures come from the loss alone.
  ASSERT_TRUE(context->BeginFrame());
  context->EndFrame();
  ASSERT_TRUE(context->Present());

  recorder.LoseDevice();
  log.Clear();
  EXPECT_FALSE(context->Present());
  EXPECT_TRUE(log.Contains("Lost Direct3D Device..."));
  EXPECT_TRUE(context->IsLost());
  EXPECT_EQ(context->GetSwapChain(), nullptr);
  EXPECT_EQ(context->GetBackBuffer(), nullptr);
  EXPECT_EQ(context->GetDepthStencilSurface(), nullptr);
  // Any default-pool object still held at this point would make the Reset below fail.
  EXPECT_THAT(recorder.LiveDefaultPoolObjects(), IsEmpty());

  EXPECT_FALSE(context->BeginFrame());
  context->EndFrame();
  EXPECT_FALSE(context->Present()); // still lost: reported again

  // The context does not reset the device on its own; the caller does it through the shared
  // device, with the context's present parameters.
  ASSERT_EQ(PdrNativeRenderContext::GetDirect3DDevice()->Reset(&context->GetPresentParameters()),
            d3d9::D3D_OK);
  EXPECT_TRUE(context->BeginFrame());
  EXPECT_NE(context->GetSwapChain(), nullptr);
  EXPECT_NE(context->GetDepthStencilSurface(), nullptr);
  // Read only after BeginFrame has succeeded, so the test leaves open which step clears the mark.
  EXPECT_FALSE(context->IsLost());
  context->EndFrame();
  EXPECT_TRUE(context->Present());
}

// The order of the calls of a context's life through a resize and a loss,
// checked as a whole so that any change of it shows as a diff.
TEST_F(NativeContextDX9, CallLogOfResizeLossAndRecoveryMatchesTheGoldenText) {
  auto context = Make(v::VarMap{{"stencil", 8}});
  // The size comes from the recorder rather than from a window resize, so the golden text does not
  // depend on how fast the X server reacts.
  recorder.SetFramebufferSize(context->GetWindow(), 800, 600);
  context->BeginFrame();
  context->EndFrame();
  context->Present();
  recorder.LoseDevice();
  context->Present();
  // A whole frame is run while the device is still lost, so the text also fixes which calls are
  // made in that state. Return values are not checked here.
  context->BeginFrame();
  context->EndFrame();
  context->Present();
  PdrNativeRenderContext::GetDirect3DDevice()->Reset(&context->GetPresentParameters());
  context->BeginFrame();
  context->EndFrame();
  context->Present();
  context->Release();
  dx9test::ExpectGolden(recorder.CallText(), "dx9/native_context_resize_loss.txt");
}

} // namespace
