#pragma once

// An X server started by the test itself (Xvfb), for what must not meet the
// other tests on the shared one.

#include "qvtest_Env.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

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

} // namespace qvtest
