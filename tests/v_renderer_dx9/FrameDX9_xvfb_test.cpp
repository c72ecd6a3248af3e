// Whole frames through the DX9 back-end: the application's render pass
// with a device loss, and one frame of a textured quad checked call by call.

#include "DX9ContextFixture.h"

#include "v/v_App.h"
#include "v/v_Display.h"

#include <algorithm>

namespace {

using ::testing::IsEmpty;

class CountingApp : public v::App {
public:
  int renders = 0;

protected:
  void OnRender(v::Display *) override { ++renders; }
};

class DX9Factory : public v::RenderDeviceFactory {
public:
  DX9Factory() : v::RenderDeviceFactory("DX9") {}
  v::RenderDevice *Create() override { return new v::dx9::PdrRenderDevice; }
};

// Index of the last line containing the text, or -1.
long LastLine(const std::vector<std::string> &lines, const std::string &text) {
  for (long i = static_cast<long>(lines.size()) - 1; i >= 0; --i) {
    if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos)
      return i;
  }
  return -1;
}

// A loss found by frame N's present is reset at the end of frame N + 1,
// through the application's two calls around its displays, and frame N + 2
// draws again.
TEST(FrameDX9, LossIsResetAtTheEndOfTheNextFrame) {
  QVTEST_REQUIRE_DISPLAY();
  d3d9rec::Recorder recorder;
  {
    CountingApp app;
    DX9Factory factory;
    v::RenderDevice::SetPreferredNames({"DX9"});
    v::Display *display = app.CreateDisplay(320, 240);
    ASSERT_NE(display, nullptr);
    auto *device =
        static_cast<v::dx9::PdrRenderDevice *>(v::RenderDevice::GetDefaultRenderDevice(false));
    ASSERT_NE(device, nullptr);
    app.Render();
    EXPECT_EQ(app.renders, 1);

    recorder.LoseDevice();
    recorder.ClearCalls();
    app.Render(); // frame N: its present finds the device lost
    EXPECT_EQ(device->GetDeviceLostCounter(), 1u);
    EXPECT_EQ(recorder.Count(".Reset("), 0u);
    EXPECT_EQ(app.renders, 2);

    recorder.ClearCalls();
    app.Render(); // frame N + 1: nothing to draw into, reset at its end
    EXPECT_EQ(app.renders, 2);
    EXPECT_EQ(device->GetDeviceLostCounter(), 0u);
    EXPECT_FALSE(recorder.IsDeviceLost());
    const long reset = LastLine(recorder.Calls(), ".Reset(");
    ASSERT_GE(reset, 0);
    EXPECT_EQ(reset, static_cast<long>(recorder.Calls().size()) - 1) << recorder.CallText();

    app.Render(); // frame N + 2
    EXPECT_EQ(app.renders, 3);
    EXPECT_NE(recorder.Count("CreateAdditionalSwapChain({320x240"), 0u);

    app.RemoveDisplay(display);
    app.DispatchEvents();
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }
  EXPECT_THAT(recorder.Faults(), IsEmpty());
}

// The order of every call of a first frame, as a whole, so that a change of
// it shows as a diff of the checked-in text.
class TexturedQuadFrameDX9 : public dx9test::ContextFixture {};

TEST_F(TexturedQuadFrameDX9, CallLogMatchesTheGoldenText) {
  device = std::make_unique<v::dx9::PdrRenderDevice>();
  context.reset(static_cast<v::dx9::PdrRenderContext *>(device->CreateRenderContext({})));
  ASSERT_NE(context, nullptr);
  context->viewport = {0, 0, 1024, 768};
  MakeQuad();
  ASSERT_TRUE(context->BeginFrame());
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  clear.color = {0.1f, 0.1f, 0.1f, 1.0f};
  context->Clear(clear);
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  context->EndFrame();
  context->SwapBuffers();
  dx9test::ExpectGolden(recorder.CallText(), "dx9/textured_quad_frame.txt");
}

} // namespace
