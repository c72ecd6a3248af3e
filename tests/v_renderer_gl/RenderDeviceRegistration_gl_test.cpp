#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v/v_RenderDevice.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Backend {
  const char *name;
  const char *space;
  const char *api;
  bool (*registration)(bool);
  void (*registrationToProbe)();
};

const Backend kBackends[] = {
    {"GL2", "gl2", "GL", &v::gl2::CheckAndRegisterRenderDevice,
     &v::gl2::RegisterRenderDeviceToProbe},
    {"GL3", "gl3", "GL", &v::gl3::CheckAndRegisterRenderDevice,
     &v::gl3::RegisterRenderDeviceToProbe},
    {"ES2", "es2", "ES", &v::es2::CheckAndRegisterRenderDevice,
     &v::es2::RegisterRenderDeviceToProbe},
    {"ES3", "es3", "ES", &v::es3::CheckAndRegisterRenderDevice,
     &v::es3::RegisterRenderDeviceToProbe},
};

int CountLines(const std::string &text) {
  const auto lines = qvtest::LogCapture::Get().Lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&text](const std::string &l) {
    return l.ends_with("[v] " + text);
  }));
}

// Counts the windows created on the X server from its construction on,
// through a connection of its own that watches the root window. Tests run
// side by side on one server: only the windows of the client that created
// a given window count (one client's identifiers differ in the low bits).
class WindowCreations {
public:
  WindowCreations() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) {
      XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
      XSync(display_, False);
    }
  }
  ~WindowCreations() {
    if (display_ != nullptr)
      XCloseDisplay(display_);
  }
  WindowCreations(const WindowCreations &) = delete;
  WindowCreations &operator=(const WindowCreations &) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // Windows created since construction or the previous call by the client
  // that created `window`.
  int Take(GLFWwindow *window) {
    const XID own = window != nullptr ? glfwGetX11Window(window) : 0;
    XSync(display_, False);
    int created = 0;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify && ((event.xcreatewindow.window ^ own) >> 16) == 0)
        ++created;
    }
    return created;
  }

private:
  ::Display *display_;
};

GLFWwindow *DeviceWindow(const v::RenderDevice &device) {
  return reinterpret_cast<GLFWwindow *>(device.GetProperties().GetPointer("window", 0));
}

// Takes the four back-ends out of the registry, so each test registers
// them in an order of its own whatever earlier tests of the process did.
void UnregisterBackends() {
  for (const Backend &b : kBackends) {
    const auto &factories = v::RenderDevice::GetFactories();
    if (const auto it = factories.find(b.name); it != factories.end())
      v::RenderDevice::UnregisterFactory(b.name, it->second);
  }
}

class GLRegistration : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    qvtest::LogCapture::Get().Clear();
    UnregisterBackends();
  }
  void TearDown() override {
    v::RenderDevice::DestroyDefaultRenderDevice();
    UnregisterBackends();
    glfwTerminate();
  }
};

// A driver with every context the back-ends need passes all probes; probing
// again keeps one entry per name.
TEST_F(GLRegistration, ProbingRegistersEveryBackend) {
  for (int round = 1; round <= 2; ++round) {
    for (const Backend &b : kBackends) {
      EXPECT_TRUE(b.registration(false)) << b.name;
      const std::string prefix = std::string("v.") + b.space + ".CheckAndRegisterRenderDevice...";
      EXPECT_EQ(CountLines(prefix), round) << b.name;
      EXPECT_EQ(CountLines(prefix + " SUCCESS!"), round) << b.name;
      EXPECT_EQ(CountLines(prefix + " Not probing!"), 0) << b.name;
    }
  }
  EXPECT_EQ(v::RenderDevice::GetFactoryNames(),
            (std::vector<std::string>{"GL2", "GL3", "ES2", "ES3"}));
  EXPECT_EQ(glfwGetCurrentContext(), nullptr) << "the probe windows are gone";
}

// Registered to probe, the back-ends log nothing until their probes run;
// then each logs the lines of a probing registration, once.
TEST_F(GLRegistration, DeferredProbesLogTheLinesOfAProbingRegistration) {
  for (const Backend &b : kBackends)
    b.registrationToProbe();
  for (const Backend &b : kBackends)
    EXPECT_EQ(CountLines(std::string("v.") + b.space + ".CheckAndRegisterRenderDevice..."), 0);
  v::RenderDevice::ProbePendingFactories();
  v::RenderDevice::ProbePendingFactories();
  for (const Backend &b : kBackends) {
    const std::string prefix = std::string("v.") + b.space + ".CheckAndRegisterRenderDevice...";
    EXPECT_EQ(CountLines(prefix), 1) << b.name;
    EXPECT_EQ(CountLines(prefix + " SUCCESS!"), 1) << b.name;
  }
  EXPECT_EQ(v::RenderDevice::GetFactoryNames(),
            (std::vector<std::string>{"GL2", "GL3", "ES2", "ES3"}));
}

// The probe that runs because its back-end makes the device next opens the
// window the device's context would open and leaves it to the device: one
// window proves the back-end and serves the device. (A first context of the
// process is made before counting: it may also try versions the driver
// lacks.)
TEST_F(GLRegistration, TheProbeBeforeTheDeviceLeavesItsWindowToTheDevice) {
  for (const Backend &b : kBackends) {
    ASSERT_TRUE(b.registration(true)) << b.name;
    ASSERT_NE(v::RenderDevice::CreateDefaultRenderDevice(b.name), nullptr) << b.name;
    v::RenderDevice::DestroyDefaultRenderDevice();
  }
  WindowCreations windows;
  ASSERT_TRUE(windows.IsOpen());
  for (const Backend &b : kBackends) {
    b.registrationToProbe();
    qvtest::LogCapture::Get().Clear();
    v::RenderDevice *device = v::RenderDevice::CreateDefaultRenderDevice(b.name);
    ASSERT_NE(device, nullptr) << b.name;
    EXPECT_EQ(windows.Take(DeviceWindow(*device)), 1) << b.name;
    const std::string prefix = std::string("v.") + b.space + ".CheckAndRegisterRenderDevice...";
    EXPECT_EQ(CountLines(prefix), 1) << b.name;
    EXPECT_EQ(CountLines(prefix + " SUCCESS!"), 1) << b.name;
    // The window it took is a working context of the back-end.
    EXPECT_EQ(device->GetProperties().GetString("api", ""), b.api) << b.name;
    EXPECT_GT(device->GetProperties().GetInt("majorversion", 0), 1) << b.name;
    v::RenderDevice::DestroyDefaultRenderDevice();
    EXPECT_EQ(glfwGetCurrentContext(), nullptr) << b.name;
  }
  // The registry's readers make no device: their probes keep no window.
  for (const Backend &b : kBackends)
    b.registrationToProbe();
  v::RenderDevice::ProbePendingFactories();
  v::RenderDevice *device = v::RenderDevice::CreateDefaultRenderDevice("GL3");
  ASSERT_NE(device, nullptr);
  // The four probe windows and the device's own.
  EXPECT_EQ(windows.Take(DeviceWindow(*device)), 5);
}

// Each factory makes a complete device of its own back-end.
TEST_F(GLRegistration, FactoriesCreateTheirDevices) {
  for (const Backend &b : kBackends)
    ASSERT_TRUE(b.registration(true)) << b.name;
  for (const Backend &b : kBackends) {
    v::RenderDevice *device = v::RenderDevice::CreateDefaultRenderDevice(b.name);
    ASSERT_NE(device, nullptr) << b.name;
    EXPECT_EQ(device->GetName(), b.name);
    EXPECT_EQ(device->GetProperties().GetString("api", ""), b.api) << b.name;
    EXPECT_NE(device->GetProperties().GetPointer("window", 0), 0) << b.name;
    // Its own context was current; destroying it leaves none, and the next
    // back-end starts from a clean slate.
    v::RenderDevice::DestroyDefaultRenderDevice();
    EXPECT_EQ(glfwGetCurrentContext(), nullptr) << b.name;
  }
  // The preferred name wins over registration order.
  v::RenderDevice::SetPreferredNames({"ES2", "GL3"});
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(true);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetName(), "ES2");
}

} // namespace
