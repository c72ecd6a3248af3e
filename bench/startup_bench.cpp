// The program's start: from launching the real binary to its log line
// "Init... DONE!" and to the first frame on the screen (the middle of its
// window showing more than black), with the Japanese font found and loaded
// and with it absent (fontconfig given an empty configuration, so the family
// is not found), against the start of a minimal OpenGL program (glxinfo -B:
// a fresh process bringing up a context) and of a bare window program (a
// 1280 × 720 window with an OpenGL 3.3 context that shows one cleared frame,
// <build>/bench/qv_bare_window) in the same run. Each iteration is one
// process; the times are wall-clock milliseconds reported as counters.
// Needs an X server (run under xvfb-run) and the program built beside the
// benchmark (<build>/main/quorvane); without them the benchmarks skip.

#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A program of the build: <build>/<folder>/<name>.
std::string BuiltProgram(const std::string &folder, const std::string &name) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  Poco::Path self(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
  return self.parent().popDirectory().pushDirectory(folder).setFileName(name).toString();
}

std::string ProgramPath() {
  return BuiltProgram("main", "quorvane");
}

// The program's arguments: the panel beside the code off, and whatever
// QV_BENCH_PROGRAM_ARGS adds (words separated by blanks), to try settings.
std::vector<std::string> ExtraArguments() {
  std::vector<std::string> args = {"--general.ui.dialbaypanel=false"};
  if (const char *extra = std::getenv("QV_BENCH_PROGRAM_ARGS")) {
    std::istringstream words(extra);
    for (std::string word; words >> word;)
      args.push_back(word);
  }
  return args;
}

bool LogHas(const std::string &path, const std::string &text) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

int IgnoreXError(Display *, XErrorEvent *) {
  return 0;
}

// One connection for the whole run, never closed: an X server started
// without -noreset (xvfb-run's default) resets when its last client leaves,
// and a start or a probe connecting during that reset fails, so a run would
// report a program that "did not start" while it did.
Display *KeptDisplay() {
  static Display *display = XOpenDisplay(nullptr);
  return display;
}

// The viewable top-level window whose title starts with the product name.
Window FindProgramWindow(Display *display, Window under) {
  XTextProperty name{};
  if (XGetWMName(display, under, &name) != 0 && name.value != nullptr) {
    const std::string text(reinterpret_cast<const char *>(name.value), name.nitems);
    XFree(name.value);
    XWindowAttributes attributes{};
    if (text.rfind("Quorvane ", 0) == 0 && XGetWindowAttributes(display, under, &attributes) &&
        attributes.map_state == IsViewable)
      return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0)
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i)
    found = FindProgramWindow(display, children[i]);
  if (children != nullptr)
    XFree(children);
  return found;
}

// Whether the middle of the program's window shows more than black.
bool FirstFrameShown(Display *display) {
  const Window window = FindProgramWindow(display, DefaultRootWindow(display));
  XWindowAttributes attributes{};
  if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0)
    return false;
  XImage *image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                            AllPlanes, ZPixmap);
  if (image == nullptr)
    return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (pixel & 0xffffff) != 0;
}

// One start of the program in its own folders: milliseconds to the log line
// and to the first frame; negative when either did not come within 60 s.
std::pair<double, double> StartOnce(const std::string &home, bool withCJK) {
  Poco::Process::Env env;
  env["HOME"] = home;
  env["XDG_CONFIG_HOME"] = home + ".config";
  env["XDG_DATA_HOME"] = home + ".local/share";
  // No draft of the user's own runs is found at these starts.
  env["XDG_STATE_HOME"] = home + ".local/state";
  // A runtime folder of its own: without one every start by this user shares
  // the single-instance socket, and a start hands its file to another
  // benchmark's program (on another display) and leaves.
  const std::string runtime = home + "run";
  Poco::File(runtime).createDirectories();
  chmod(runtime.c_str(), 0700);
  env["XDG_RUNTIME_DIR"] = runtime;
  if (!withCJK) {
    const std::string config = home + "no-fonts.conf";
    Poco::FileOutputStream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    env["FONTCONFIG_FILE"] = config;
  }
  const std::string log = home + ".config/Quorvane/app.log";
  if (Poco::File(log).exists())
    Poco::File(log).remove();
  Display *display = KeptDisplay();
  const auto start = Clock::now();
  Poco::ProcessHandle handle =
      Poco::Process::launch(ProgramPath(), ExtraArguments(), "", nullptr,
                            nullptr, nullptr, env);
  double init = -1.0, frame = -1.0;
  const auto elapsed = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  while (elapsed() < 60000.0 && (init < 0.0 || frame < 0.0)) {
    if (init < 0.0 && LogHas(log, "[qv] Init... DONE!"))
      init = elapsed();
    if (frame < 0.0 && display != nullptr && FirstFrameShown(display))
      frame = elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(static_cast<pid_t>(handle.id()), SIGTERM);
  handle.wait();
  return {init, frame};
}

void BM_ProgramStart(benchmark::State &state) {
  const bool withCJK = state.range(0) != 0;
  if (std::getenv("DISPLAY") == nullptr || !Poco::File(ProgramPath()).exists()) {
    state.SkipWithError("needs an X server and the program");
    return;
  }
  XSetErrorHandler(IgnoreXError);
  Poco::Path dir(Poco::TemporaryFile::tempName());
  Poco::File(dir).createDirectories();
  const std::string home = dir.makeDirectory().toString();
  double init = 0.0, frame = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const auto [i, f] = StartOnce(home, withCJK);
    if (i < 0.0 || f < 0.0) {
      state.SkipWithError("the program did not start");
      break;
    }
    init += i;
    frame += f;
    ++runs;
    state.SetIterationTime(f / 1000.0);
  }
  if (runs > 0) {
    state.counters["init_ms"] = init / runs;
    state.counters["first_frame_ms"] = frame / runs;
  }
  Poco::File(home).remove(true);
}
BENCHMARK(BM_ProgramStart)
    ->ArgName("cjk")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The reference: a fresh process that brings up an OpenGL context and
// prints the renderer (glxinfo -B), start to exit.
void BM_ReferenceGLProcessStart(benchmark::State &state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X server");
    return;
  }
  double total = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    Poco::Pipe out;
    Poco::ProcessHandle handle = Poco::Process::launch("glxinfo", {"-B"}, nullptr, &out, nullptr);
    // Its few lines fit the pipe's buffer.
    handle.wait();
    out.close();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    total += ms;
    ++runs;
    state.SetIterationTime(ms / 1000.0);
  }
  if (runs > 0)
    state.counters["ms"] = total / runs;
}
BENCHMARK(BM_ReferenceGLProcessStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference of the first frame: the bare window program, start to its
// one frame on the screen (its title also begins with the product name).
void BM_ReferenceBareWindowStart(benchmark::State &state) {
  const std::string path = BuiltProgram("bench", "qv_bare_window");
  if (std::getenv("DISPLAY") == nullptr || !Poco::File(path).exists()) {
    state.SkipWithError("needs an X server and qv_bare_window");
    return;
  }
  XSetErrorHandler(IgnoreXError);
  double total = 0.0;
  int runs = 0;
  for (auto _ : state) {
    Display *display = KeptDisplay();
    const auto start = Clock::now();
    Poco::ProcessHandle handle = Poco::Process::launch(path, {});
    double frame = -1.0;
    while (display != nullptr && frame < 0.0) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (ms > 60000.0)
        break;
      if (FirstFrameShown(display))
        frame = ms;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(static_cast<pid_t>(handle.id()), SIGTERM);
    handle.wait();
    if (frame < 0.0) {
      state.SkipWithError("the bare window did not show");
      break;
    }
    total += frame;
    ++runs;
    state.SetIterationTime(frame / 1000.0);
  }
  if (runs > 0)
    state.counters["first_frame_ms"] = total / runs;
}
BENCHMARK(BM_ReferenceBareWindowStart)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
