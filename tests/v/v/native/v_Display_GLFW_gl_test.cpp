// A display on a real OpenGL device: what its window shows.

#include "v/native/v_Display_GLFW.h"
#include "v/v_App.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderState.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xutil.h>

namespace {

// Clears every frame to one colour.
class ClearingApp : public v::App {
protected:
  void OnRender(v::Display *display) override {
    v::ClearState clear;
    clear.flags = v::ClearState::COLOR;
    clear.color = {0.2f, 0.4f, 0.6f, 1.0f};
    display->GetRenderContext()->Clear(clear);
  }
};

// The 0xRRGGBB the X server holds at a point of the window.
unsigned long PixelAt(GLFWwindow *window, int x, int y) {
  ::Display *display = glfwGetX11Display();
  XSync(display, False);
  XImage *image = XGetImage(display, glfwGetX11Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr)
    return 0xffffffffUL;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

// A window's context is made at 2 x 2 and the window sized afterwards, while
// hidden: the first frame after Show still fills the whole window, rather
// than going to buffers of the old size and leaving the window black until
// the second.
TEST(DisplayGLFW, TheFirstFrameAfterShowFillsAWindowSizedWhileHidden) {
  QVTEST_REQUIRE_DISPLAY();
  ClearingApp app;
  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  v::RenderDevice::SetPreferredNames({"GL3"});
  auto *display = static_cast<v::PdrDisplay *>(app.CreateDisplay(320, 240));
  ASSERT_NE(display, nullptr);
  display->SetSize(640, 400);
  display->Show();
  app.Render();

  EXPECT_EQ(PixelAt(display->GetWindow(), 320, 200), 0x336699UL);
  EXPECT_EQ(PixelAt(display->GetWindow(), 630, 390), 0x336699UL);

  app.RemoveDisplay(display);
  app.DispatchEvents();
  v::RenderDevice::DestroyDefaultRenderDevice();
  v::RenderDevice::SetPreferredNames({});
}

} // namespace
