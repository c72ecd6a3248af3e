#pragma once

// A fake back-end whose render contexts own a real hidden window (no GL
// context), so displays can be built and driven under an X server without a
// real render device.

#include "v_RenderTestSupport.h"

#include <GLFW/glfw3.h>

#include <Poco/Types.h>

namespace apptest {

class WindowContext : public rdtest::FakeContext {
public:
  explicit WindowContext(v::RenderDevice *device, const v::VarMap &options)
      : rdtest::FakeContext(device, options) {
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(64, 64, "", nullptr, nullptr);
    ++live;
    glfwDefaultWindowHints();
    if (window != nullptr)
      properties_["window"] = static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(window));
  }
  ~WindowContext() override {
    if (window != nullptr)
      glfwDestroyWindow(window);
    --live;
  }
  GLFWwindow *window = nullptr;
  // Contexts alive in the process, so tests can see a display die.
  static inline int live = 0;
};

class WindowDevice : public rdtest::FakeDevice {
public:
  using rdtest::FakeDevice::FakeDevice;
  WindowContext *lastContext = nullptr;

protected:
  v::RenderContext *NewRenderContext(const v::VarMap &options) override {
    lastContext = new WindowContext(this, options);
    return lastContext;
  }
};

class WindowDeviceFactory : public v::RenderDeviceFactory {
public:
  WindowDeviceFactory() : v::RenderDeviceFactory("WINDOWFAKE") {}
  v::RenderDevice *Create() override { return new WindowDevice(GetName(), calls); }
  std::vector<rdtest::Call> calls;
};

} // namespace apptest
