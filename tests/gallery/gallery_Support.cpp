#include "gallery_Support.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Resource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "qvtest_Env.h"

#include <GLFW/glfw3.h>

namespace gallery {

namespace {

// Drawn through RenderToTexture, it draws the whole frame of a GUI root
// instead of one view: the snapshot helper binds the target and restores
// what it borrowed around it.
class FrameOfGUI : public v::GUIView {
public:
  explicit FrameOfGUI(v::GUI &gui) : gui_(gui) {}
  void Render(v::Graphics2D &) override { gui_.RenderFrame(); }

private:
  v::GUI &gui_;
};

} // namespace

glm::vec4 Over(const glm::vec4 &under, const glm::vec4 &over) {
  glm::vec4 out = under * (1.0f - over.a) + over * over.a;
  out.a = 1.0f;
  return out;
}

void GalleryTest::SetUp() {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  device_ = v::RenderDevice::CreateDefaultRenderDevice("GL3");
  ASSERT_NE(device_, nullptr);
  context_.reset(device_->CreateRenderContext({}));
  ASSERT_NE(context_, nullptr);
  ASSERT_TRUE(context_->BeginGPUFrame());
  v::LoadBuiltInResources();
  display_ = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
  display_->SetCurrent();
  gui_ = display_->GetGUI();
  gui_->backgroundColor = kBlack;
}

void GalleryTest::TearDown() {
  // The GUI lets go of the hovered view when it goes.
  display_.reset();
  v::Resources::GetInstance().ReleaseAll();
  context_.reset();
  if (device_)
    v::RenderDevice::DestroyDefaultRenderDevice();
  glfwTerminate();
}

qvtest::ViewSnapshot GalleryTest::Frame(const std::string &name) {
  v::GUIView *frame = new FrameOfGUI(*gui_);
  qvtest::ViewSnapshot shot(*frame, kWidth, kHeight, *context_, *gui_->GetGraphics(),
                            "gallery_" + name, false);
  frame->Release();
  return shot;
}

} // namespace gallery
