#pragma once

// An X server started by the test itself (Xvfb), for what must not meet the
// other tests on the shared one.

#include "qvtest_Env.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// An X server of the test's own, for settings that would disturb the other
// tests on the shared one: resources, missing extensions. DISPLAY points at
// it while the object lives.
class PrivateXServer {
public:
  // Extra arguments for the server ("-extension", "GLX"); the resource
  // text, when given, is put in the screen's RESOURCE_MANAGER property, where
  // clients read settings such as "Xft.dpi".
  PrivateXServer(const std::vector<std::string> &extra, const std::string &resources) {
    std::vector<std::string> args = {"-displayfd",   "1",         "-screen", "0",
                                     "1920x1080x24", "-nolisten", "tcp",     "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    Poco::Pipe out;
    handle = std::make_unique<Poco::ProcessHandle>(
        Poco::Process::launch("Xvfb", args, nullptr, &out, nullptr));
    Poco::PipeInputStream stream(out);
    std::string number;
    std::getline(stream, number);
    if (number.empty())
      return;
    name = ":" + number;
    env.Set("DISPLAY", name);
    if (!resources.empty()) {
      Display *display = XOpenDisplay(name.c_str());
      if (display == nullptr)
        return;
      XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char *>(resources.c_str()),
                      static_cast<int>(resources.size()));
      XSync(display, False);
      XCloseDisplay(display);
    }
  }
  ~PrivateXServer() {
    Poco::Process::kill(*handle);
    handle->wait();
  }
  bool IsRunning() const { return !name.empty(); }

private:
  std::unique_ptr<Poco::ProcessHandle> handle;
  std::string name;
  qvtest::ScopedEnv env;
};

// The window library on an X server of the test's own while the object
// lives: the clipboard is one selection per server, so a copy and the read
// that checks it cannot meet another test process's copy. Before, the
// library is ended; after, it is started again on the shared server when
// it ran before.
class OwnWindowServer {
public:
  OwnWindowServer() {
    wasRunning_ = glfwGetX11Display() != nullptr;
    glfwGetError(nullptr);
    glfwTerminate();
    server_ = std::make_unique<PrivateXServer>(std::vector<std::string>{}, "");
    ready_ = server_->IsRunning() && InitWindowLibrary();
  }
  ~OwnWindowServer() {
    glfwTerminate();
    server_.reset();
    if (wasRunning_)
      InitWindowLibrary();
  }
  OwnWindowServer(const OwnWindowServer &) = delete;
  OwnWindowServer &operator=(const OwnWindowServer &) = delete;
  bool IsReady() const { return ready_; }

private:
  std::unique_ptr<PrivateXServer> server_;
  bool wasRunning_ = false;
  bool ready_ = false;
};

} // namespace qvtest
