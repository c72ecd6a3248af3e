#pragma once

// A GL 3 default device with one render context inside a GPU frame, for
// benchmarks that upload, draw or read back real textures. Made once per
// process and kept until it ends (the device outlives every benchmark).

#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <GLFW/glfw3.h>

#include <memory>

namespace qvbench {

struct GL3Scene {
  GL3Scene() {
    if (glfwInit() != GLFW_TRUE || !v::gl3::CheckAndRegisterRenderDevice(true)) {
      return;
    }
    device = v::RenderDevice::CreateDefaultRenderDevice("GL3");
    if (device == nullptr) {
      return;
    }
    context.reset(device->CreateRenderContext({}));
    ready = context && context->BeginGPUFrame();
  }
  v::RenderDevice *device = nullptr;
  std::unique_ptr<v::RenderContext> context;
  bool ready = false;
};

} // namespace qvbench
