#include "gallery_Support.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Resource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "qvtest_Env.h"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace gallery {

glm::vec4 Over(const glm::vec4 &under, const glm::vec4 &over) {
  glm::vec4 out = under * (1.0f - over.a) + over * over.a;
  out.a = 1.0f;
  return out;
}

float Luma(const glm::vec4 &color) {
  return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
}

glm::vec4 RootRect(const v::GUIView &view) {
  const glm::vec2 origin = view.ConvertPointToRoot({view.frame.x, view.frame.y});
  return {origin.x, origin.y, view.frame.z, view.frame.w};
}

std::pair<float, float> LumaRange(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect) {
  float low = 1.0f;
  float high = 0.0f;
  for (float y = rect.y + 1; y < rect.y + rect.w - 1; y += 1.0f)
    for (float x = rect.x + 1; x < rect.x + rect.z - 1; x += 1.0f) {
      const float l = Luma(shot.At(x, y));
      low = std::min(low, l);
      high = std::max(high, l);
    }
  return {low, high};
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
  return qvtest::SnapshotGUI(*gui_, kWidth, kHeight, *context_, "gallery_" + name);
}

} // namespace gallery
