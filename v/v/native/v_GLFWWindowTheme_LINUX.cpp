#include "v/native/v_GLFWWindowTheme_LINUX.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/Thread.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace v {

namespace {

// gsettings answers from a local database in milliseconds; a desktop session
// that makes it hang must not hold up opening a window for long.
constexpr int kGSettingsTimeoutMs = 2000;

std::string ReadColorScheme() {
  try {
    Poco::Pipe output;
    const std::vector<std::string> args{"get", "org.gnome.desktop.interface", "color-scheme"};
    // Started directly, never through a shell. Its error text shares the pipe,
    // so a failing run yields no match instead of noise on our stderr.
    Poco::ProcessHandle handle =
        Poco::Process::launch("gsettings", args, nullptr, &output, &output);
    int waited = 0;
    while (handle.tryWait() == -1) {
      if (waited >= kGSettingsTimeoutMs) {
        Poco::Process::kill(handle);
        handle.wait();
        return {};
      }
      Poco::Thread::sleep(10);
      waited += 10;
    }
    Poco::PipeInputStream in(output);
    std::string text;
    Poco::StreamCopier::copyToString(in, text);
    return Poco::trim(text);
  } catch (const Poco::Exception &) {
    return {};
  }
}

// The answer PrefetchDesktopPreference is reading, until ApplyTitleBar takes
// it; guarded by its lock.
std::mutex gPrefetchLock;
std::future<bool> gPrefetched;

// The prefetched answer when there is one (waiting for it), else a fresh one.
bool TakeDesktopPreference() {
  std::future<bool> prefetched;
  {
    const std::lock_guard<std::mutex> lock(gPrefetchLock);
    prefetched = std::move(gPrefetched);
  }
  return prefetched.valid() ? prefetched.get() : GLFWWindowTheme::DesktopPrefersDark();
}

} // namespace

void GLFWWindowTheme::PrefetchDesktopPreference() {
  const std::lock_guard<std::mutex> lock(gPrefetchLock);
  if (!gPrefetched.valid())
    gPrefetched = std::async(std::launch::async, &GLFWWindowTheme::DesktopPrefersDark);
}

bool GLFWWindowTheme::DesktopPrefersDark() {
  if (Poco::endsWith(Poco::Environment::get("GTK_THEME", ""), std::string(":dark")))
    return true;
  return ReadColorScheme() == "'prefer-dark'";
}

void GLFWWindowTheme::ApplyTitleBar(GLFWwindow *window) {
  if (window == nullptr || !TakeDesktopPreference())
    return;
  ::Display *display = glfwGetX11Display();
  const ::Window xid = glfwGetX11Window(window);
  if (display == nullptr || xid == 0)
    return;
  const Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  static const unsigned char kDark[] = "dark";
  XChangeProperty(display, xid, variant, utf8, 8, PropModeReplace, kDark, 4);
  XFlush(display);
}

} // namespace v
