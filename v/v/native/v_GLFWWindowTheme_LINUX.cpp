#include "v/native/v_GLFWWindowTheme_LINUX.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <Poco/Environment.h>
#include <Poco/String.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace v {

namespace {

// gsettings answers from a local database in milliseconds; a desktop session
// that makes it hang must not hold up opening a window for long.
constexpr int kGSettingsTimeoutMs = 2000;

// Runs gsettings for the colour scheme and returns what it printed, trimmed;
// empty when it cannot run, fails to answer in time or is killed.
//
// It runs while the program loads its libraries and opens its first window,
// so it is started with posix_spawn rather than fork: a forked copy of this
// process would mark every page of it copy-on-write until the child runs
// gsettings, and the window library's start-up paid for those faults.
std::string ReadColorScheme() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its error text shares the pipe, so a failing run yields no match
  // instead of noise on our stderr; nothing else of ours reaches it.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Started directly, never through a shell.
  char program[] = "gsettings";
  char get[] = "get";
  char schema[] = "org.gnome.desktop.interface";
  char key[] = "color-scheme";
  char *argv[] = {program, get, schema, key, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return {};
  }
  std::string text;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kGSettingsTimeoutMs);
  bool open = true;
  while (open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd readable{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) == 0) {
      kill(child, SIGKILL);
      text.clear();
      break;
    }
    char buffer[256];
    const ssize_t n = read(fds[0], buffer, sizeof(buffer));
    if (n > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      open = false;
  }
  close(fds[0]);
  // Its output closed is not its end: one that closed it and hangs is
  // given the same time limit, then killed.
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      text.clear();
      while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Poco::trim(text);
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
