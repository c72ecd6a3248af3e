// The real program under the test X server, with HOME and the XDG folders in
// the test's temporary folder.
#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/String.h>
#include <Poco/TemporaryFile.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <array>
#include <bit>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// What a helper program wrote to its standard output, and its exit code.
std::pair<int, std::string> Capture(const std::string &command,
                                    const std::vector<std::string> &args) {
  Poco::Pipe out;
  Poco::ProcessHandle handle = Poco::Process::launch(command, args, nullptr, &out, nullptr);
  Poco::PipeInputStream stream(out);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  return {handle.wait(), text};
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

std::ostream &operator<<(std::ostream &out, const Rgb &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A screenshot of one window, read from ImageMagick's binary PPM output. The
// whole screen is taken and cut to the window's rectangle: the window's own
// drawable does not hold what the GL driver presented.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;

  bool Take(const std::string &window) {
    std::map<std::string, int> geometry;
    std::istringstream lines(Capture("xdotool", {"getwindowgeometry", "--shell", window}).second);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos)
        geometry[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    Poco::TemporaryFile file;
    const std::string path = file.path() + ".ppm";
    Poco::TemporaryFile::registerForDeletion(path);
    const std::string crop = std::to_string(geometry["WIDTH"]) + "x" +
                             std::to_string(geometry["HEIGHT"]) + "+" +
                             std::to_string(geometry["X"]) + "+" + std::to_string(geometry["Y"]);
    if (Capture("import", {"-window", "root", "-crop", crop, "-depth", "8", "ppm:" + path}).first !=
        0)
      return false;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
      return false;
    bytes.resize(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size());
  }
  // Rows counted from the top.
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
  }
};

// The default shader at time t without audio, at (ux, uy) in -1..1 with uy
// pointing up.
Rgb DefaultShader(double t, double ux, double uy) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {byte(std::abs(std::sin(std::cos(t + 3 * uy) * 2 * ux + t))),
          byte(std::abs(std::cos(std::sin(t + 2 * ux) * 3 * uy + t))), 0};
}

bool Near(const Rgb &a, const Rgb &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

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

// The program creates and destroys hidden windows while it starts, so a
// window listed by the tree walk may be gone by the time it is asked for its
// name: such a request fails and the walk goes on. Xlib's own handler would
// end the test process instead.
int IgnoreXError(Display *, XErrorEvent *) {
  return 0;
}

// The colour (red, green, blue) that the X server shows at the middle of the
// program's main window; none while the window is not on the screen.
std::optional<std::array<int, 3>> WindowCentre() {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return std::nullopt;
  struct HandlerGuard {
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    ~HandlerGuard() { XSetErrorHandler(previous); }
  } handlerGuard;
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
  // A program that does not end within 30 s (stuck in a start-up message
  // box, say) is killed and reported as -1, so a hang fails this test alone
  // instead of outliving it and holding the hand-off port.
  int Stop() {
    const auto pid = static_cast<pid_t>(running->id());
    kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && done == 0; ++i) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      running.reset();
      ADD_FAILURE() << "the program did not end within 30 s of a termination request\n" << Log();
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

TEST_F(Program, MainWindowShowsTheDefaultShaderLive) {
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  // The visible window of this process.
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    window = Poco::trim(
        Capture("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(running->id())})
            .second);
    return !window.empty() && window.find('\n') == std::string::npos;
  })) << window;

  // The window shows before its first frame is drawn (the first frame
  // compiles the shaders): wait until it shows more than black.
  Screenshot first;
  ASSERT_TRUE(WaitFor([&] {
    if (!first.Take(window) || first.width < 640 || first.height < 360)
      return false;
    const Rgb centre = first.At(first.width / 2, first.height / 2);
    return centre.r + centre.g + centre.b > 0;
  }));

  // A few frames later, at different times of the clock.
  std::vector<Screenshot> shots(3);
  for (Screenshot &shot : shots) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(shot.Take(window));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
  }

  bool changed = false;
  for (const Screenshot &shot : shots) {
    // The centre shows red |sin t| and green |cos t|.
    const Rgb centre = shot.At(640, 360);
    EXPECT_LE(centre.b, 3) << centre;
    EXPECT_NEAR(std::hypot(centre.r, centre.g), 255.0, 8.0) << centre;
    changed = changed || !Near(centre, shots[0].At(640, 360), 2);

    // The centre fixes t up to the sign and a half turn; one of those four
    // times gives the picture at points away from the centre, the right way
    // up.
    const double t0 = std::atan2(centre.r, centre.g);
    const double pi = std::acos(-1.0);
    bool matched = false;
    for (double t : {t0, -t0, pi - t0, pi + t0}) {
      bool all = true;
      for (const auto &probe : {std::pair{0.5, 0.5}, std::pair{-0.5, 0.5}, std::pair{0.5, -0.5},
                                std::pair{-0.5, -0.5}, std::pair{0.25, 0.75}}) {
        const int x = static_cast<int>((probe.first + 1) / 2 * 1280);
        const int y = static_cast<int>((1 - (probe.second + 1) / 2) * 720);
        all = all && Near(shot.At(x, y), DefaultShader(t, probe.first, probe.second), 12);
      }
      matched = matched || all;
    }
    EXPECT_TRUE(matched) << "centre " << centre << ", (0.5, 0.5) " << shot.At(960, 180)
                         << ", (-0.5, -0.5) " << shot.At(320, 540);
  }
  // The shader runs on: the picture moves.
  EXPECT_TRUE(changed);
  EXPECT_EQ(Stop(), 0);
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
  const char *const names[2] = {"GL3", "ES3"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + names[i]});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    // Both back-ends show the live default shader: at the centre red |sin t|
    // and green |cos t| (so their length is 1 whatever the time), blue 0.
    // The first frames may come after the window is mapped.
    std::optional<std::array<int, 3>> centre;
    const bool shown = WaitFor([&] {
      centre = WindowCentre();
      return centre && (*centre)[2] <= 3 &&
             std::abs(std::hypot((*centre)[0], (*centre)[1]) - 255.0) <= 8.0;
    });
    EXPECT_TRUE(shown) << "centre " << (centre ? (*centre)[0] : -1) << ","
                       << (centre ? (*centre)[1] : -1) << "," << (centre ? (*centre)[2] : -1);
    EXPECT_EQ(Stop(), 0);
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
