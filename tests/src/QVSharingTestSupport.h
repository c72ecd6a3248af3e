#pragma once

// The sharing classes on the real driver: an OpenGL 3 device with a
// current context, the application object with its preferences and shaders,
// and a sender list of the test's own (the program's threads and the tools
// find it through QV_SHARE_REGISTRY).

#include "QVAppGLTestSupport.h"

#include "qvtest_Env.h"
#include "qvtest_Share.h"

#include "v/v_Notification.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_share/v_ShareLibrary.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <Poco/Path.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace sharingtest {

class SharingGL : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    env.Set("QV_SHARE_REGISTRY", registry.Name());
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "GL3";
    app->mDeviceCaps = device->GetCaps();
    Deliver();
  }

  // One main-loop pass: the application's notifications, then its events.
  void Deliver() {
    app->GetNotificationQueue().Dispatch();
    app->DispatchEvents();
  }
  // The names in the test's sender list now.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    const int count = lister.GetSenderCount();
    for (int i = 0; i < count; ++i) {
      char name[256] = {};
      if (lister.GetSender(i, name, 256))
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string ToolPath(const std::string &tool) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    Poco::Path self(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
    return self.parent().popDirectory().pushDirectory("tools").setFileName(tool).toString();
  }

  qvtest::share::ScopedRegistryName registry;
  qvtest::ScopedEnv env;
  v::ShareLibrary lister{registry.Name()};
};

} // namespace sharingtest
