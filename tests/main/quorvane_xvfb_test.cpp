// The real program under the test X server, with HOME and the XDG folders in
// the test's temporary folder. The fixture gives it a stand-in `zenity`
// first on PATH, which records its arguments and answers at once, drives it
// with xdotool and grabs its window; every grab is also saved as a PNG in the
// artifact folder ($QV_TEST_ARTIFACT_DIR, else test-artifacts/).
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
#include <set>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image_write.h>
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
  // Writes the grab as <artifact folder>/<name>.png; the path, empty when
  // it could not be written.
  std::string SavePng(const std::string &name) const {
    const char *dir = std::getenv("QV_TEST_ARTIFACT_DIR");
    std::string folder = dir != nullptr && *dir != 0 ? dir : "test-artifacts";
    if (folder.back() != '/')
      folder += '/';
    Poco::File(folder).createDirectories();
    const std::string path = folder + name + ".png";
    return stbi_write_png(path.c_str(), width, height, 3, bytes.data(), width * 3) != 0 ? path
                                                                                        : "";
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

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(Poco::File(ProgramPath()).exists()) << ProgramPath();
    logPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.log";
    cfgPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.cfg";
    // The stand-in dialog program: it records one argument per line and
    // answers at once, as if the box had been dismissed.
    const std::string home = std::getenv("HOME");
    zenityArgsPath = home + "zenity-arguments.txt";
    qvtest::WriteFile(home + "bin/zenity",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + zenityArgsPath + "'\nexit 0\n");
    Poco::File(home + "bin/zenity").setExecutable(true);
    const char *path = std::getenv("PATH");
    env.Set("PATH", home + "bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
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
    kill(static_cast<pid_t>(running->id()), SIGTERM);
    return WaitForExit();
  }
  // The running instance's exit code once it has ended by itself; killed
  // and -1 when it does not end within 30 s.
  int WaitForExit() {
    const auto pid = static_cast<pid_t>(running->id());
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
      ADD_FAILURE() << "the program did not end within 30 s\n" << Log();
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
  // empty when none shows within 30 s.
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
    WaitFor([&] {
      if (!shot.Take(window) || shot.width <= x || shot.height <= y)
        return false;
      const Rgb p = shot.At(x, y);
      return p.r + p.g + p.b > 0;
    });
    return shot;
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
  // What the window system sends when the user closes the window.
  static void RequestClose(const std::string &window) {
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
  }
  std::string ZenityArguments() const {
    return Poco::File(zenityArgsPath).exists() ? qvtest::ReadFile(zenityArgsPath) : std::string();
  }

  std::string logPath, cfgPath, zenityArgsPath;
  qvtest::ScopedEnv env;
  std::unique_ptr<Poco::ProcessHandle> running;
};

// An X server of the test's own, for settings that would disturb the other
// tests on the shared one: resources, missing extensions. DISPLAY points at
// it while the object lives.
class PrivateXServer {
public:
  // Extra arguments for the server ("-extension", "GLX"); the resource
  // text, when given, is put in the screen's RESOURCE_MANAGER property, where
  // clients read settings such as "Xft.dpi".
  PrivateXServer(const std::vector<std::string> &extra, const std::string &resources) {
    std::vector<std::string> args = {"-displayfd", "1", "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp", "-noreset"};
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

// Pixels of code: the output of the default shader has no blue at all; the
// cores of the white glyphs are (almost) pure white, so the output behind
// them changes them by less than a step.
std::vector<std::pair<int, int>> CodePixels(const Screenshot &shot, int x0, int y0, int x1,
                                            int y1) {
  std::vector<std::pair<int, int>> pixels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (shot.At(x, y).b > 250)
        pixels.emplace_back(x, y);
  return pixels;
}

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
  // Without the Dialbay panel beside it, the output fills the window under
  // the code.
  Start({"--general.ui.dialbaypanel=false"});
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
    Start({std::string("--general.renderer=") + names[i], "--general.ui.dialbaypanel=false"});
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

// --- start-up into the editor ---------------------------------------------------------

// A first start in fresh folders: the arguments that are neither options nor
// projects are logged, the window opens at its default place and size, and
// the code of the first stage is drawn over the live output.
TEST_F(Program, FirstStartOpensTheEditorOverTheLiveOutput) {
  Start({"--shader.eval=0", "notes.txt", "--nokey=1"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Ignoring argument: 'notes.txt'"));
  EXPECT_THAT(log, ::testing::ContainsRegex("Ignoring argument: [^\n]+: '--nokey=1'"));

  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const std::string geometry =
      Capture("xdotool", {"getwindowgeometry", "--shell", window}).second;
  EXPECT_THAT(geometry, HasSubstr("X=100\n"));
  EXPECT_THAT(geometry, HasSubstr("Y=50\n"));
  EXPECT_THAT(geometry, HasSubstr("WIDTH=1280\n"));
  EXPECT_THAT(geometry, HasSubstr("HEIGHT=720\n"));

  // Points of the output right of and below the code, inside the editor
  // area (the Dialbay panel takes the right quarter).
  const std::vector<std::pair<int, int>> outputPoints = {{700, 600}, {800, 400}, {400, 650}};
  WaitForFirstFrame(window, 700, 600);
  const Screenshot first = Grab(window, "first");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Screenshot second = Grab(window, "second");
  ASSERT_EQ(first.width, 1280);
  ASSERT_EQ(second.width, 1280);

  // The code: glyphs in the upper left, the same in both grabs (within one
  // step of rounding).
  const auto code = CodePixels(first, 30, 50, 640, 540);
  EXPECT_GT(code.size(), 500u);
  std::size_t steady = 0;
  for (const auto &[x, y] : code)
    steady += Near(first.At(x, y), second.At(x, y), 2) ? 1 : 0;
  EXPECT_GE(steady * 100, code.size() * 95) << steady << " of " << code.size();
  // The output under it runs on, and has no code over it there.
  bool moved = false;
  for (const auto &[x, y] : outputPoints) {
    EXPECT_LE(first.At(x, y).b, 3) << x << "," << y << " " << first.At(x, y);
    moved = moved || !Near(first.At(x, y), second.At(x, y), 2);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(Stop(), 0);
}

// Closing the window takes the normal exit path: a preference given on the
// command line is saved.
TEST_F(Program, CloseRequestSavesTheCommandLinePreference) {
  Start({"--shader.eval=0"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("shader.eval: 0\r\n"));
}

// A preference file of an older version names the font size by its older
// key; the value is taken and saved under the current one.
TEST_F(Program, OlderFontSizeKeyIsSavedUnderItsCurrentName) {
  qvtest::WriteFile(cfgPath, "editor.fontSize: 18\n");
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  const std::string saved = qvtest::ReadFile(cfgPath);
  EXPECT_THAT(saved, HasSubstr("editor.font.size: 18\r\n"));
}

// On the very first start the interface takes the window system's content
// scale (Xft.dpi / 96) and remembers it; at 96 dpi the scale stays 1 and is
// not announced.
TEST_F(Program, FirstStartTakesTheContentScale) {
  const struct {
    const char *dpi;
    const char *stored;
    bool announced;
  } cases[] = {{"192", "general.ui.scale: 2\r\n", true}, {"96", "general.ui.scale: 1\r\n", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dpi);
    Poco::File folder(Poco::Path(cfgPath).parent());
    if (folder.exists())
      folder.remove(true);
    PrivateXServer server({}, std::string("Xft.dpi:\t") + c.dpi + "\n");
    ASSERT_TRUE(server.IsRunning());
    Start({});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr(c.stored));
    EXPECT_EQ(Log().find("Setting UI scale to ") != std::string::npos, c.announced) << Log();
  }
}

// With no OpenGL (no GLX on the server, no EGL vendor) no back-end can be
// created: the program says so in its log and in a message box and ends
// with exit code 1.
TEST_F(Program, NoCreatableRenderBackEndEndsWithTheMessageBox) {
  PrivateXServer server({"-extension", "GLX"}, "");
  ASSERT_TRUE(server.IsRunning());
  env.Set("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json");
  Start({});
  EXPECT_EQ(WaitForExit(), 1);
  const std::string log = Log();
  for (const char *name : {"gl2", "gl3", "es2", "es3"}) {
    EXPECT_THAT(log, HasSubstr(std::string("v.") + name + ".CheckAndRegisterRenderDevice..."));
    EXPECT_THAT(log, Not(HasSubstr(std::string("v.") + name +
                                   ".CheckAndRegisterRenderDevice... SUCCESS!")));
  }
  EXPECT_THAT(log, HasSubstr("[E][qv] ERROR: RenderDevice::GetDefaultRenderDevice() failed!"));
  const std::string box = ZenityArguments();
  EXPECT_THAT(box, HasSubstr("--title=Error\n"));
  EXPECT_THAT(box, HasSubstr("--text=Failed to initialize renderer!\n"));
  EXPECT_THAT(log, Not(HasSubstr("Init... DONE!")));
}

// A click on a stage tab shows that stage's code: the tab takes the
// selected look and the code drawn changes.
TEST_F(Program, ClickOnAStageTabShowsItsCode) {
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  WaitForFirstFrame(window, 700, 600);
  // The stage tabs sit below the pass tab, 110 wide from the left: vertex
  // first, fragment fifth. The default document opens on its fragment
  // stage.
  const std::pair<int, int> vertexTab{20, 32}, fragmentTab{460, 32};
  const Screenshot before = Grab(window, "fragment");
  const Rgb selected = before.At(fragmentTab.first, fragmentTab.second);
  const Rgb unselected = before.At(vertexTab.first, vertexTab.second);
  ASSERT_FALSE(Near(selected, unselected, 2)) << selected << " " << unselected;

  Click(window, vertexTab.first, vertexTab.second);
  Screenshot after;
  const bool switched = WaitFor(
      [&] {
        return after.Take(window) &&
               Near(after.At(vertexTab.first, vertexTab.second), selected, 2);
      },
      10);
  after = Grab(window, "vertex");
  EXPECT_TRUE(switched) << after.At(vertexTab.first, vertexTab.second);
  EXPECT_TRUE(Near(after.At(fragmentTab.first, fragmentTab.second), unselected, 2));
  const auto fragmentCode = CodePixels(before, 30, 50, 640, 700);
  const auto vertexCode = CodePixels(after, 30, 50, 640, 700);
  const std::set<std::pair<int, int>> fragmentSet(fragmentCode.begin(), fragmentCode.end());
  std::size_t same = 0;
  for (const auto &p : vertexCode)
    same += fragmentSet.count(p);
  EXPECT_GT(vertexCode.size(), 500u);
  EXPECT_LT(same * 2, vertexCode.size()) << same << " of " << vertexCode.size();
  EXPECT_EQ(Stop(), 0);
}

// Keys reach the code: a click on an empty line of the shown stage puts the
// cursor there, and typed text is drawn on that line.
TEST_F(Program, TypedTextAppearsInTheCode) {
  Start({"--shader.eval=0"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  WaitForFirstFrame(window, 700, 600);
  // Line 2 of the fragment stage is empty: rows are 16 high from y 52.
  const int top = 68, bottom = 84;
  const Screenshot before = Grab(window, "before");
  EXPECT_TRUE(CodePixels(before, 30, top, 640, bottom).empty());
  Click(window, 200, (top + bottom) / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Capture("xdotool", {"type", "--delay", "50", "float typed;"});
  Screenshot after;
  const bool typed = WaitFor(
      [&] {
        return after.Take(window) && CodePixels(after, 30, top, 640, bottom).size() > 50;
      },
      10);
  after = Grab(window, "after");
  EXPECT_TRUE(typed);
  // The text went into that line alone: the next one is drawn as before.
  EXPECT_EQ(CodePixels(after, 30, bottom, 640, bottom + 16),
            CodePixels(before, 30, bottom, 640, bottom + 16));
  EXPECT_EQ(Stop(), 0);
}

// Evaluation every frame: a constant red fragment shader typed over the
// whole text turns the output red (code left, output right); an error marks
// its row and keeps the red.
TEST_F(Program, TypedRedFragmentShaderTurnsTheOutputRed) {
  Start({"--shader.eval=1", "--editor.code.complete=false", "--general.displayMode=2",
         "--general.ui.dialbaypanel=false"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const int cx = 960, cy = 400; // the output's centre
  WaitForFirstFrame(window, cx, cy);
  Click(window, 200, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Capture("xdotool", {"key", "--delay", "50", "ctrl+Home", "ctrl+shift+End", "Delete"});
  Capture("xdotool", {"type", "--delay", "20", "#version 330"});
  Capture("xdotool", {"key", "Return"});
  Capture("xdotool",
          {"type", "--delay", "20", "out vec4 c; void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }"});
  Screenshot after;
  const bool red = WaitFor(
      [&] {
        if (!after.Take(window))
          return false;
        // The default shader is never red at all of these at once.
        for (const auto &[x, y] : {std::pair{cx, cy}, {700, 100}, {1200, 650}, {900, 600}}) {
          const auto p = after.At(x, y);
          if (p.r < 250 || p.g > 5 || p.b > 5)
            return false;
        }
        return true;
      },
      15);
  after = Grab(window, "after");
  EXPECT_TRUE(red) << after.At(cx, cy) << " " << after.At(700, 100);

  // A syntax error at the end of line 2 tints that row's gutter; the last
  // good shader stays; erasing it takes the tint away.
  const auto tinted = [](const Screenshot &shot) {
    const auto p = shot.At(5, 76);
    return p.r > 100 && p.g < 60 && p.b < 60;
  };
  EXPECT_FALSE(tinted(after)) << after.At(5, 76);
  Capture("xdotool", {"type", "--delay", "20", " x"});
  Screenshot broken;
  EXPECT_TRUE(WaitFor([&] { return broken.Take(window) && tinted(broken); }, 10));
  broken = Grab(window, "broken");
  EXPECT_TRUE(tinted(broken)) << broken.At(5, 76);
  EXPECT_GE(broken.At(cx, cy).r, 250) << broken.At(cx, cy);
  Capture("xdotool", {"key", "--delay", "50", "BackSpace", "BackSpace"});
  Screenshot mended;
  EXPECT_TRUE(WaitFor([&] { return mended.Take(window) && !tinted(mended); }, 10));
  mended = Grab(window, "mended");
  EXPECT_FALSE(tinted(mended)) << mended.At(5, 76);
  EXPECT_EQ(Stop(), 0);
}

// A font that cannot be found or opened is logged and left out; the start
// goes on (here fontconfig knows no fonts, so the Japanese family is
// missing).
TEST_F(Program, MissingJapaneseFontIsLoggedAndTheStartGoesOn) {
  const std::string config = std::string(std::getenv("HOME")) + "no-fonts.conf";
  qvtest::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  env.Set("FONTCONFIG_FILE", config);
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Could not find the font family 'Noto Sans CJK JP'"));
  EXPECT_THAT(log, HasSubstr("Font 'Noto Sans CJK JP' not loaded"));
  // The embedded ones are there.
  EXPECT_THAT(log, Not(HasSubstr("Font 'DejaVuSansMono' not loaded")));
  EXPECT_FALSE(WaitForWindow().empty());
  EXPECT_EQ(Stop(), 0);
}

} // namespace
