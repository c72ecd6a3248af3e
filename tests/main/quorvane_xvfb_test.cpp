// The real program under the test X server, with HOME and the XDG folders in
// the test's temporary folder.
#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/String.h>

#include <chrono>
#include <csignal>
#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string ProgramPath() {
  // Test executables live in <build>/tests, the program in <build>/main.
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  Poco::Path self(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
  return self.parent().popDirectory().pushDirectory("main").setFileName("quorvane").toString();
}

// The program's main window on the test X server: the one on the screen
// with the product name as its title (the devices' hidden windows share the
// title), searched depth first; 0 when there is none.
Window FindWindow(Display *display, Window under, const char *title) {
  char *name = nullptr;
  if (XFetchName(display, under, &name) != 0 && name != nullptr) {
    const bool match = std::string(name) == title;
    XFree(name);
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

// The colour (red, green, blue) that the X server shows at the middle of the
// program's main window; none while the window is not on the screen.
std::optional<std::array<int, 3>> WindowCentre() {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return std::nullopt;
  std::optional<std::array<int, 3>> colour;
  const Window window = FindWindow(display, DefaultRootWindow(display), "Quorvane");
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

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(Poco::File(ProgramPath()).exists()) << ProgramPath();
    logPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.log";
    cfgPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.cfg";
  }
  void TearDown() override {
    if (running) {
      Poco::Process::kill(*running);
      running->wait();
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
  bool WaitFor(const std::function<bool()> &done, int seconds = 30) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  bool WaitForLog(const std::string &text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }
  // Ends the running instance the way a termination request does.
  int Stop() {
    kill(static_cast<pid_t>(running->id()), SIGTERM);
    const int code = running->wait();
    running.reset();
    return code;
  }
  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::string logPath, cfgPath;
  std::unique_ptr<Poco::ProcessHandle> running;
};

TEST_F(Program, SecondStartHandsItsFileToTheRunningInstance) {
  Start({"--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  // Leave the first passes time to bind the hand-off socket.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"some dir/scene.qvproj"}), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  const std::string expected = Poco::Path::current() + "some dir/scene.qvproj";
  EXPECT_TRUE(WaitForLog("Hand-off: open '" + expected + "'")) << Log();

  EXPECT_EQ(Stop(), 0);
  const std::string log = Poco::trimRight(Log());
  EXPECT_THAT(log.substr(log.rfind('\n') + 1), ::testing::EndsWith("[v.App] Calling exit()..."));
  EXPECT_TRUE(Poco::File(cfgPath).exists());
  // Debug logging is never left on in the saved file.
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.debug: false\r\n"));
}

TEST_F(Program, NoProbeArgumentIsTakenOutOnceAndSkipsProbing) {
  Start({"--general.renderer.noprobe=true", "--general.renderer.noprobe=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  // Every OpenGL and OpenGL ES back-end skips its probe.
  EXPECT_EQ(Count(log, "Not probing!"), 4) << log;
  // The second copy reaches the application, which does not know it.
  EXPECT_EQ(Count(log, "Ignoring argument: "), 1) << log;
  EXPECT_EQ(Stop(), 0);
}

TEST_F(Program, ChosenRendererIsUsedAndWrittenBack) {
  const struct {
    const char *name;
    const char *channel;
  } renderers[] = {{"GL2", "[v.gl2."}, {"ES3", "[v.es3."}};
  for (const auto &r : renderers) {
    SCOPED_TRACE(r.name);
    // Each run's own log.
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + r.name});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(qvtest::ReadFile(cfgPath),
                HasSubstr(std::string("general.renderer: ") + r.name + "\r\n"));
    EXPECT_THAT(Log(), HasSubstr(r.channel));
  }
}

// The window shows on OpenGL ES 3 what it shows on OpenGL 3: the frame's
// clear colour (0.1 grey) at its middle. The ES 3 run logs the driver's
// version lines under its own channel.
TEST_F(Program, ES3WindowShowsWhatGL3Shows) {
  std::array<int, 3> shown[2] = {};
  const char *const names[2] = {"GL3", "ES3"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + names[i]});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    // The first frames may come after the window is mapped.
    std::optional<std::array<int, 3>> centre;
    ASSERT_TRUE(WaitFor([&] {
      centre = WindowCentre();
      return centre && (*centre)[0] != 0;
    })) << "no picture in the window";
    shown[i] = *centre;
    EXPECT_EQ(Stop(), 0);
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(shown[1][c], shown[0][c], 1) << "channel " << c;
    EXPECT_NEAR(shown[0][c], 26, 1) << "channel " << c;
  }
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("[v.es3.PdrRenderDevice] VERSION                  : OpenGL ES 3."));
  EXPECT_THAT(log,
              HasSubstr("[v.es3.PdrRenderDevice] SHADING_LANGUAGE_VERSION : OpenGL ES GLSL ES"));
  EXPECT_THAT(log, HasSubstr("[v.es3.PdrRenderDevice] RENDERER                 : "));
}

// A driver that offers no OpenGL ES 3 context (Mesa told to stop at ES 2)
// fails the probe: ES 3 stays unregistered and the next preferred back-end
// is chosen and written back.
TEST_F(Program, ES3FallsBackWhenItCannotBeCreated) {
  qvtest::ScopedEnv env;
  env.Set("MESA_GLES_VERSION_OVERRIDE", "2.0");
  if (Poco::File(logPath).exists())
    Poco::File(logPath).remove();
  Start({"--general.renderer=ES3"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.renderer: GL3\r\n"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("[v.gl3.PdrRenderDevice]"));
  EXPECT_THAT(log, Not(HasSubstr("[v.es3.PdrRenderDevice]")));
}

} // namespace
