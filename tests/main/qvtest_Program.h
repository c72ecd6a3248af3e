#pragma once
// The real program under the test X server, with HOME and the XDG folders in
// the test's temporary folder. The fixture gives it a stand-in `zenity`
// first on PATH, which records its arguments and answers at once, drives it
// with xdotool and grabs its window; every grab is also saved as a PNG in the
// artifact folder ($QV_TEST_ARTIFACT_DIR, else test-artifacts/).
#include "qvtest_Env.h"
#include "qvtest_Screenshot.h"
#include "qvtest_Wait.h"
#include "qvtest_XServer.h"

#include <gmock/gmock.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>
#include <Poco/TemporaryFile.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace qvtest {

// The default shader at time t without audio, at (ux, uy) in -1..1 with uy
// pointing up.
inline Rgb DefaultShader(double t, double ux, double uy) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {byte(std::abs(std::sin(std::cos(t + 3 * uy) * 2 * ux + t))),
          byte(std::abs(std::cos(std::sin(t + 2 * ux) * 3 * uy + t))), 0};
}

inline std::string ProgramPath() {
  // Test executables live in <build>/tests, the program in <build>/main.
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  Poco::Path self(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
  return self.parent().popDirectory().pushDirectory("main").setFileName("quorvane").toString();
}

// A tool built beside the program (in <build>/tools): qvshare-send,
// qvshare-recv.
inline std::string ToolPath(const std::string &tool) {
  Poco::Path program(ProgramPath());
  return program.parent().popDirectory().pushDirectory("tools").setFileName(tool).toString();
}

// The program's main window on the test X server: the one on the screen
// with the product name as its title (the devices' hidden windows share the
// title), searched depth first; 0 when there is none.
inline Window FindWindow(Display *display, Window under, const char *title) {
  // The title is the product name, then the version mark and the document's
  // name; it is not plain Latin-1, so it is read in the property's own
  // encoding, whose first bytes are the ASCII product name.
  XTextProperty name{};
  if (XGetWMName(display, under, &name) != 0 && name.value != nullptr) {
    const std::string text(reinterpret_cast<const char *>(name.value), name.nitems);
    XFree(name.value);
    const bool match = text.rfind(title, 0) == 0;
    XWindowAttributes attributes{};
    if (match && XGetWindowAttributes(display, under, &attributes) != 0 &&
        attributes.map_state == IsViewable)
      return under;
  }
  Window root = 0;
  Window parent = 0;
  Window *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0)
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i)
    found = FindWindow(display, children[i], title);
  if (children != nullptr)
    XFree(children);
  return found;
}

// The program creates and destroys hidden windows while it starts, so a
// window listed by the tree walk may be gone by the time it is asked for its
// name: such a request fails and the walk goes on. Xlib's own handler would
// end the test process instead.
inline int IgnoreXError(Display *, XErrorEvent *) {
  return 0;
}

// The colour (red, green, blue) that the X server shows at the middle of the
// program's main window; none while the window is not on the screen.
inline std::optional<std::array<int, 3>> WindowCentre() {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return std::nullopt;
  struct HandlerGuard {
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    ~HandlerGuard() { XSetErrorHandler(previous); }
  } handlerGuard;
  std::optional<std::array<int, 3>> colour;
  const Window window = FindWindow(display, DefaultRootWindow(display), "Quorvane ");
  XWindowAttributes attributes{};
  if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
      attributes.map_state == IsViewable) {
    XImage *image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (image != nullptr) {
      const unsigned long pixel = XGetPixel(image, 0, 0);
      auto channel = [&](unsigned long mask) {
        return static_cast<int>((pixel & mask) >> std::countr_zero(mask));
      };
      colour = {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return colour;
}

// --- driving the program's window on a server of the test's own ---
//
// On the shared server the other test programs' windows open on top and
// take the keyboard focus when they show (there is no window manager to give
// it back), so tests that type or click run the program on a PrivateXServer
// and still check that the window holds the keyboard around the keys they
// send.

// A wrapper of the same name in $HOME/bin (first on PATH, see the fixture)
// runs each helper program under `timeout`, so a call that waits on an X
// server that never answers fails instead of hanging the test. A call on a
// loaded server takes seconds: kHelperSeconds is far past that, and several
// such calls still fit in ctest's limit of a test.
inline constexpr int kHelperSeconds = 60;
inline bool LimitHelperPrograms(int seconds) {
  const std::string bin = std::string(std::getenv("HOME")) + "bin/";
  // The real programs: the wrappers an earlier test of this process wrote
  // stay in the folder, which is first on PATH.
  std::string path;
  std::istringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (folder + "/" != bin && folder != bin)
      path += (path.empty() ? "" : ":") + folder;
  for (const char *name : {"xdotool", "import"}) {
    Poco::Path real;
    if (!Poco::Path::find(path, name, real) || real.toString().rfind(bin, 0) == 0)
      return false;
    qvtest::WriteFile(bin + name, "#!/bin/sh\nexec timeout -k 2 " + std::to_string(seconds) + " '" +
                                      real.toString() + "' \"$@\"\n");
    Poco::File(bin + name).setExecutable(true);
  }
  return true;
}

inline std::string Xdotool(const std::vector<std::string> &args) {
  return Poco::trim(Capture("xdotool", args).second);
}

inline bool HoldsKeyboard(const std::string &window) {
  return Xdotool({"getwindowfocus"}) == window;
}

// Raises the window and gives it the keyboard, asking again until it holds
// it; false when it does not within the seconds.
inline bool TakeKeyboard(const std::string &window,
                         int seconds = static_cast<int>(kWaitLimit.count())) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    Xdotool({"windowraise", window});
    Xdotool({"windowfocus", window});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (HoldsKeyboard(window))
      return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// A click of the first button at a point of the window, sent only while the
// window holds the keyboard and is the one under the pointer; false when it
// was not sent. What the click does may close the window.
inline bool ClickOn(const std::string &window, int x, int y) {
  if (!TakeKeyboard(window))
    return false;
  Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string where = "\n" + Xdotool({"getmouselocation", "--shell"}) + "\n";
  if (where.find("\nWINDOW=" + window + "\n") == std::string::npos)
    return false;
  Xdotool({"click", "1"});
  return true;
}

// A click into the window (the code, say) after which it still holds the
// keyboard, so keys can follow.
inline bool ClickInto(const std::string &window, int x, int y) {
  return ClickOn(window, x, y) && HoldsKeyboard(window);
}

// Keys sent (xdotool "key" or "type" arguments) while the window holds the
// keyboard; false when it did not hold it before or lost it on the way.
inline bool SendKeys(const std::string &window, const std::vector<std::string> &args) {
  if (!HoldsKeyboard(window))
    return false;
  Capture("xdotool", args);
  return HoldsKeyboard(window);
}

// The Dialbay panel's Project and Pass tabs open with their preview
// (header, picture at its default height, resize handle): the panels under
// it begin this many rows lower than right under the tab bar.
inline constexpr int kDialbayBelowPreview = 177;
// A folded panel of the Dialbay panel's lists is its header alone: a
// separator row and the header's band, this many rows in all.
inline constexpr int kDialbayHeader = 26;
// The header bands' grey (hovered a little lighter).
inline bool IsDialbayHeaderGrey(const Rgb &p) {
  return p.r >= 88 && p.r <= 106 && p.r == p.g && p.g == p.b;
}

// A grab of the window as the screen shows it, raised first.
inline bool TakeRaised(Screenshot &shot, const std::string &window) {
  Xdotool({"windowraise", window});
  return shot.Take(window);
}

// What the window system sends when the user closes a window. A window
// that has gone in the meantime makes the request fail quietly; Xlib's own
// handler would end the test process.
inline bool SendCloseRequest(const std::string &window) {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return sent != 0;
}

// The program's one visible window whose title matches the pattern; empty
// while there is none or more than one.
inline std::string NamedWindow(int pid, const std::string &pattern) {
  const std::string found = Xdotool(
      {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", pattern});
  return found.find('\n') == std::string::npos ? found : std::string();
}

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    sharedDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    ASSERT_TRUE(Poco::File(ProgramPath()).exists()) << ProgramPath();
    // A home of the test's own: preferences, log, autosaved project and
    // runtime folder start empty for each test, also when all tests run in
    // one process.
    home = std::make_unique<qvtest::TempHome>();
    logPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.log";
    cfgPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.cfg";
    // Every test starts from no settings and an empty log, as in a process
    // of its own: the tests of one process share the home folder, and a
    // window size, a hidden panel or a log line of an earlier test must not
    // reach this one.
    const Poco::File settings(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane");
    if (settings.exists())
      Poco::File(settings).remove(true);
    // The stand-in dialog program: it records one argument per line and
    // answers at once, as if the box had been dismissed.
    const std::string home = std::getenv("HOME");
    zenityArgsPath = home + "zenity-arguments.txt";
    // Nor the dialogs an earlier test asked for and answered.
    for (const std::string &left : {zenityArgsPath, home + "file-dialog-answers.txt"})
      if (Poco::File(left).exists())
        Poco::File(left).remove();
    qvtest::WriteFile(home + "bin/zenity",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + zenityArgsPath + "'\nexit 0\n");
    Poco::File(home + "bin/zenity").setExecutable(true);
    const char *path = std::getenv("PATH");
    env.Set("PATH", home + "bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
    // A sanitizer build checks the program for memory errors but not for
    // leaks at exit: the program leaves its application object and the GL
    // driver's allocations to the ending process on purpose. (The tests of
    // the parts, in process, do check for leaks.)
    env.Set("ASAN_OPTIONS", "detect_leaks=0");
    // A second start waits for the running instance to take its file, as
    // long as any wait of the tests: on a loaded machine the instance's
    // frames, or a killed one's end, may take longer than a user's start
    // waits. A test of that wait's end unsets it.
    env.Set("QV_TEST_HANDOFF_WAIT", std::to_string(kWaitLimitMs));
  }
  void TearDown() override {
    if (running) {
      Poco::Process::kill(*running);
      running->wait();
    }
    ownServer.reset();
    home.reset();
    const char *display = std::getenv("DISPLAY");
    if (!sharedDisplay.empty()) {
      EXPECT_EQ(display != nullptr ? display : "", sharedDisplay)
          << "the test left DISPLAY on another X server; the later tests of this process need "
             "the shared one";
    }
  }

  void Start(const std::vector<std::string> &args) {
    running = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(ProgramPath(), args));
  }
  int Run(const std::vector<std::string> &args) {
    Poco::ProcessHandle h = Poco::Process::launch(ProgramPath(), args);
    return h.wait();
  }
  std::string Log() const {
    return Poco::File(logPath).exists() ? qvtest::ReadFile(logPath) : std::string();
  }
  // Polls until done or the seconds have passed by the clock and at least
  // two polls a second, up to 60, were made: a slow poll (a screen grab on a
  // loaded machine takes a second) gets some slack, but cannot stretch the
  // wait into ctest's time limit as a count of polls alone did. The
  // program's doings are waited for kWaitLimit (qvtest_Wait.h): a passing
  // run never waits that long.
  bool WaitFor(const std::function<bool()> &done,
               int seconds = static_cast<int>(kWaitLimit.count())) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const int leastPolls = std::min(seconds * 2, 60);
    for (int polls = 0; polls < leastPolls || std::chrono::steady_clock::now() < end; ++polls) {
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  bool WaitForLog(const std::string &text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }
  // Waits until the running instance takes second starts: its hand-off
  // socket is there, in the runtime folder given or else the test's. The
  // program binds it after "Init... DONE!", and a second start before then
  // finds no one to hand its file to.
  bool WaitForHandOffSocket(std::string runtime = "") {
    if (runtime.empty())
      runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string socket = Poco::Path(runtime).makeDirectory().toString() + "Quorvane.sock";
    return WaitFor([&] { return Poco::File(socket).exists(); });
  }
  // Ends the running instance the way a termination request does.
  // A program that does not end within kWaitLimit (stuck in a start-up
  // message box, say) is killed and reported as -1, so a hang fails this
  // test alone instead of outliving it and holding the instance lock.
  int Stop() {
    kill(static_cast<pid_t>(running->id()), SIGTERM);
    return WaitForExit();
  }
  // The running instance's exit code once it has ended by itself; killed
  // and -1 when it does not end within kWaitLimit.
  int WaitForExit() {
    const auto pid = static_cast<pid_t>(running->id());
    int status = 0;
    pid_t done = 0;
    WaitFor([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; });
    if (done != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      running.reset();
      ADD_FAILURE() << "the program did not end within " << kWaitLimit.count() << " s\n" << Log();
      return -1;
    }
    running.reset();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  // The running instance's visible window (its id as xdotool gives it);
  // empty when none shows within kWaitLimit.
  std::string WaitForWindow() {
    std::string window;
    const bool shown = WaitFor([&] {
      window = Poco::trim(
          Capture("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(running->id())})
              .second);
      return !window.empty() && window.find('\n') == std::string::npos;
    });
    return shown ? window : std::string();
  }
  // A grab of the window, also saved as <test name>-<name>.png.
  Screenshot Grab(const std::string &window, const std::string &name) {
    Screenshot shot;
    EXPECT_TRUE(shot.Take(window)) << name;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (shot.width > 0)
      shot.SavePng(std::string(info->test_suite_name()) + "." + info->name() + "-" + name);
    return shot;
  }
  // Waits until the window shows more than black at the point: the window
  // shows before its first frame (which compiles the shaders) is drawn.
  Screenshot WaitForFirstFrame(const std::string &window, int x, int y) {
    Screenshot shot;
    WaitForFirstFrame(window, x, y, shot);
    return shot;
  }
  // The same, false when it did not within the wait; the last grab goes to
  // `shot`.
  bool WaitForFirstFrame(const std::string &window, int x, int y, Screenshot &shot) {
    return WaitFor([&] {
      if (!shot.Take(window) || shot.width <= x || shot.height <= y)
        return false;
      const Rgb p = shot.At(x, y);
      return p.r + p.g + p.b > 0;
    });
  }
  // A click of the first button at a point of the window. The window is
  // raised and given the keyboard first: other tests' windows may open on
  // the same server, and with no window manager nothing else does it.
  void Click(const std::string &window, int x, int y) {
    Capture("xdotool", {"windowraise", window});
    Capture("xdotool", {"windowfocus", "--sync", window});
    Capture("xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Capture("xdotool", {"click", "1"});
  }
  // Clicks through points of the window, a moment apart, as a user opens a
  // menu and its submenus; false when a click did not reach the window.
  bool ClickThrough(const std::string &window, const std::vector<std::pair<int, int>> &points) {
    for (const auto &[x, y] : points) {
      if (!ClickInto(window, x, y))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return true;
  }
  // What the window system sends when the user closes the window.
  static void RequestClose(const std::string &window) { ASSERT_TRUE(SendCloseRequest(window)); }
  // Starts the program on an X server of the test's own (there clicks and
  // keys reach only it), the helper programs limited to the seconds, and
  // returns at once: false when the server did not come up.
  bool LaunchOnOwnServer(const std::vector<std::string> &args, int helperSeconds = kHelperSeconds) {
    // The earlier server of a test that starts twice goes first: each
    // server puts back the DISPLAY it found, so one made while the other
    // still lives would put back the ended one's, and every later test of
    // the process would find no X server.
    ownServer.reset();
    ownServer = std::make_unique<PrivateXServer>(std::vector<std::string>{}, "");
    if (!ownServer->IsRunning() || !LimitHelperPrograms(helperSeconds))
      return false;
    Start(args);
    return true;
  }
  // Starts the program on an X server of the test's own (there clicks and
  // keys reach only it), with time limits on the helper programs, and waits
  // for its window and for its first frame at the point: the window, empty
  // when it did not come up. The server lives as long as the test. The
  // first grab that showed the frame goes to `firstFrame` when given.
  std::string StartOnOwnServer(const std::vector<std::string> &args, int x = 700, int y = 600,
                               Screenshot *firstFrame = nullptr) {
    if (!LaunchOnOwnServer(args))
      return {};
    if (!WaitForLog("[N][v.App] Init... DONE!"))
      return {};
    const std::string window = WaitForWindow();
    if (!window.empty()) {
      Screenshot shot = WaitForFirstFrame(window, x, y);
      if (firstFrame != nullptr)
        *firstFrame = std::move(shot);
    }
    return window;
  }
  // Starts the program with the arguments, waits for its window and asks
  // it to close: the exit code, -1 when it did not come up or did not end.
  int StartAndClose(const std::vector<std::string> &args) {
    Start(args);
    if (!WaitForLog("Init... DONE!"))
      return -1;
    const std::string window = WaitForWindow();
    if (window.empty())
      return -1;
    RequestClose(window);
    return WaitForExit();
  }
  // Waits until the save question ("The project has been modified!") shows
  // at the middle of the 1280 x 720 window: the box is made as it is asked
  // (and logged) but takes its place and lays its buttons out with the next
  // frame, which a loaded machine draws seconds later; a click before then
  // lands on whatever is under the box's buttons, or on its buttons while
  // they are not yet where they will be. False when it did not show.
  bool WaitForSaveQuestionDrawn(const std::string &window) {
    Screenshot shot;
    return WaitFor([&] {
      if (!TakeRaised(shot, window) || shot.width < 1280 || shot.height < 720)
        return false;
      // The box's grey face around and below its row of buttons.
      const auto face = [&](int x, int y) {
        const Rgb p = shot.At(x, y);
        return std::abs(p.r - 77) <= 3 && p.g == p.r && p.b == p.r;
      };
      return face(450, 440) && face(560, 425) && face(600, 370) && face(830, 440);
    });
  }
  // A file of the program's configuration folder, and writing one there
  // before a start.
  static std::string ConfFile(const std::string &name) {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/" + name;
  }
  static void WriteConf(const std::string &name, const std::string &text) {
    Poco::File(ConfFile("")).createDirectories();
    qvtest::WriteFile(ConfFile(name), text);
  }
  // A new document opens the Project tab's Properties and Audio panels
  // under the preview, and they push its parameters towards the window's
  // bottom. A click on each header, the upper one first, folds them; true
  // once the next header has moved up under each, so that the "Parameters"
  // header begins kDialbayBelowPreview + 2 * kDialbayHeader rows under the
  // tab bar.
  bool FoldDialbayDocumentPages(const std::string &window) {
    constexpr int tabBar = 50;
    for (int i = 0; i < 2; ++i) {
      const int middle = tabBar + kDialbayBelowPreview + i * kDialbayHeader + kDialbayHeader / 2;
      if (!ClickOn(window, 1100, middle))
        return false;
      Screenshot shot;
      if (!WaitFor([&] {
            return TakeRaised(shot, window) &&
                   IsDialbayHeaderGrey(shot.At(1150, middle + kDialbayHeader));
          }))
        return false;
    }
    return true;
  }
  // Edit > Preferences in the 1280 x 720 window, then the page tab at the
  // index (0 General ... 5 Audio) down the dialog's left side; false when a
  // click did not reach the window. ClosePreferences clicks "Done".
  static constexpr int kEditX = 90, kBarY = 12, kPreferencesX = 116, kPreferencesY = 239;
  static constexpr int kTabX = 420, kFirstTabY = 155, kTabStep = 31;
  static constexpr int kDoneX = 862, kDoneY = 582;
  bool OpenPreferencesPage(const std::string &window, int tab) {
    return ClickThrough(
        window,
        {{kEditX, kBarY}, {kPreferencesX, kPreferencesY}, {kTabX, kFirstTabY + tab * kTabStep}});
  }
  bool ClosePreferences(const std::string &window) {
    return ClickThrough(window, {{kDoneX, kDoneY}});
  }
  // What the shown stage's code holds, copied out through the clipboard:
  // a click into the code at the point, Ctrl+A and Ctrl+C. A marker put on
  // the clipboard first tells the copy from what an earlier one left there.
  // Empty when the copy did not arrive within 10 s.
  std::string CopiedCode(const std::string &window, int x = 200, int y = 200) {
    const std::string marker = "(nothing copied yet)";
    const std::string file = std::string(std::getenv("HOME")) + "clipboard-marker.txt";
    qvtest::WriteFile(file, marker);
    // xclip stays behind as the clipboard's owner until the program takes it.
    const auto read = [] {
      return Capture("timeout", {"10", "xclip", "-o", "-selection", "clipboard"}).second;
    };
    if (Capture("sh", {"-c", "xclip -selection clipboard -i '" + file + "' >/dev/null 2>&1"})
                .first != 0 ||
        !WaitFor([&] { return read() == marker; }, 10))
      return {};
    if (!ClickInto(window, x, y) || !SendKeys(window, {"key", "ctrl+a", "ctrl+c"}))
      return {};
    std::string copied;
    return WaitFor(
               [&] {
                 copied = read();
                 return !copied.empty() && copied != marker;
               },
               10)
               ? copied
               : std::string();
  }
  std::string ZenityArguments() const {
    return Poco::File(zenityArgsPath).exists() ? qvtest::ReadFile(zenityArgsPath) : std::string();
  }

  std::string logPath, cfgPath, zenityArgsPath;
  // The X server the test found, which it must leave DISPLAY on.
  std::string sharedDisplay;
  std::unique_ptr<qvtest::TempHome> home;
  qvtest::ScopedEnv env;
  std::unique_ptr<Poco::ProcessHandle> running;
  // The server of StartOnOwnServer; it goes after the program is ended.
  std::unique_ptr<PrivateXServer> ownServer;

  // --- file dialogs ---
  // From now on the stand-in dialog program answers each file dialog
  // (zenity's --file-selection) with the next of these lines, in order; an
  // empty line, or none left, cancels that dialog. Message boxes still
  // answer at once, and every call's arguments are still recorded, one per
  // line.
  void AnswerFileDialogs(const std::vector<std::string> &answers) {
    const std::string home = std::getenv("HOME");
    fileDialogAnswersPath = home + "file-dialog-answers.txt";
    std::string lines;
    for (const std::string &answer : answers)
      lines += answer + "\n";
    qvtest::WriteFile(fileDialogAnswersPath, lines);
    qvtest::WriteFile(home + "bin/zenity", "#!/bin/sh\n"
                                           "printf '%s\\n' \"$@\" >> '" +
                                               zenityArgsPath +
                                               "'\n"
                                               "[ \"$1\" = --file-selection ] || exit 0\n"
                                               "answers='" +
                                               fileDialogAnswersPath +
                                               "'\n"
                                               "line=$(head -n 1 \"$answers\")\n"
                                               "tail -n +2 \"$answers\" > \"$answers.rest\"\n"
                                               "mv \"$answers.rest\" \"$answers\"\n"
                                               "[ -n \"$line\" ] || exit 1\n"
                                               "printf '%s\\n' \"$line\"\n");
    Poco::File(home + "bin/zenity").setExecutable(true);
  }
  // The answers not yet taken by a file dialog.
  std::string UnusedFileDialogAnswers() const {
    return Poco::File(fileDialogAnswersPath).exists() ? qvtest::ReadFile(fileDialogAnswersPath)
                                                      : std::string();
  }
  std::string fileDialogAnswersPath;
};

// Pixels of code: the output of the default shader has no blue at all; the
// cores of the white glyphs are (almost) pure white, so the output behind
// them changes them by less than a step.
inline std::vector<std::pair<int, int>> CodePixels(const Screenshot &shot, int x0, int y0, int x1,
                                                   int y1) {
  std::vector<std::pair<int, int>> pixels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (shot.At(x, y).b > 250)
        pixels.emplace_back(x, y);
  return pixels;
}

// Pixels brighter than mid-grey in a rectangle of the grab: text drawn in
// white (a disabled view's text is grey).
inline int LitPixels(const Screenshot &shot, int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb p = shot.At(x, y);
      lit += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
    }
  return lit;
}

// The project file's text: a zlib stream, inflated; empty when it is not one.
inline std::string Inflate(const std::string &bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return {};
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string text;
  char buffer[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef *>(buffer);
    stream.avail_out = sizeof(buffer);
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer, sizeof(buffer) - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? text : std::string();
}

// The value of a "key: value" line of a saved preference file; empty when
// the key is not there.
inline std::string SavedValue(const std::string &text, const std::string &key) {
  Poco::RegularExpression line("^" + key + ": ([^\\r\\n]*)\\r?$",
                               Poco::RegularExpression::RE_MULTILINE);
  std::vector<std::string> groups;
  return line.split(text, groups) == 2 ? groups[1] : std::string();
}

} // namespace qvtest
