#pragma once

// A real OpenGL 3 (or, for a fixture that asks, OpenGL ES 3) device and
// window context, current on this thread, with the application object and
// its built-in shaders: the ground of the tests that draw with the program's
// own classes on the real driver.

#include "QVBuiltInResources.h"
#include "Quorvane.h"

#include "qvtest_Env.h"

#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rendertest {

class AppGLTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    const std::string backEnd = BackEnd();
    if (backEnd == "ES3") {
      ASSERT_TRUE(v::es3::CheckAndRegisterRenderDevice(true));
    } else {
      ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    }
    device = v::RenderDevice::CreateDefaultRenderDevice(backEnd);
    ASSERT_NE(device, nullptr);
    context.reset(device->CreateRenderContext({}));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->BeginGPUFrame());
    app = std::make_unique<Quorvane>();
    QVBuiltInResources::Load();
  }
  void TearDown() override {
    BeforeTearDown();
    app.reset();
    v::Resources::GetInstance().ReleaseAll();
    v::RenderContext::SetCurrent(nullptr);
    context.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    glfwTerminate();
  }
  // What a test made that must go before the application and the context.
  virtual void BeforeTearDown() {}
  // "GL3" or "ES3".
  virtual std::string BackEnd() const { return "GL3"; }

  v::RenderDevice *device = nullptr;
  std::unique_ptr<v::RenderContext> context;
  std::unique_ptr<Quorvane> app;
};

} // namespace rendertest
