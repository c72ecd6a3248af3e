// Process entry: single instance with hand-off, start-up in a fixed order and
// the main loop, which runs until the platform request object has seen the
// final quit request.
#include "NotificationHelperImpl.h"
#include "QVCommandLine.h"
#include "QVFileNotification.h"
#include "QVHandOff.h"
#include "QVRenderersProbedNotification.h"
#include "QVOutsideServices.h"
#include "Quorvane.h"

#include "v/native/v_AVPlayer_FFMPEG.h"
#include "v/native/v_Display_GLFW.h"
#include "v/native/v_GLFWWindowTheme_LINUX.h"
#include "v/native/v_Webcam_V4L2.h"
#include "v/v_AVPlayer.h"
#include "v/v_Log.h"
#include "v/v_LogFileChannel.h"
#include "v/v_Monitors.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_PowerState.h"
#include "v/v_Preferences.h"
#include "d3d9gl/d3d9gl_Runtime.h"
#include "hlsl9/hlsl9_Compiler.h"
#include "v/v_RenderDevice.h"
#include "v/v_Webcam.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "qv_Version.h"

#include <GLFW/glfw3.h>
#include <stb_image.h>

#include <Poco/AutoPtr.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/Stopwatch.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/prctl.h>

extern const unsigned char qv_data_icon_png[];
extern const std::size_t qv_data_icon_png_size;

namespace {

std::atomic<bool> gQuitSignal{false};

void OnQuitSignal(int) {
  gQuitSignal.store(true);
}

void DecodeWindowIcon() {
  int w = 0, h = 0, channels = 0;
  unsigned char *pixels = stbi_load_from_memory(
      qv_data_icon_png, static_cast<int>(qv_data_icon_png_size), &w, &h, &channels, STBI_rgb_alpha);
  if (pixels == nullptr)
    return;
  v::WindowIcon &icon = v::WindowIcon::Get();
  icon.width = w;
  icon.height = h;
  icon.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
}

// Software OpenGL keeps each render target in heap memory and zeroes it when
// it is made: the first frame touches tens of megabytes, and every first
// touch of a page is a fault the kernel pays for by zeroing it (on a virtual
// machine 1.5 to over 100 ms per full-window float target, depending on how
// busy the machine is). Large blocks are kept in the main heap instead of one
// mapping each, and a thread faults in that much heap beforehand, while the
// main thread loads and opens the window: it touches every page of blocks
// taken from the heap and hands them back, and the targets then land on
// pages already there. Touching the pages rather than asking the kernel to
// populate them keeps the process's memory map free for the main thread,
// which maps libraries meanwhile.
void PrefaultHeap() {
  // glibc caps the heap's block size at 32 MiB; the warm-up takes the heap
  // in blocks of half that.
  constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  constexpr int kBlocks = 6;
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock)) == 0 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kBlocks * kBlock)) == 0)
    return;
  // Taken here, so they come from the main thread's heap; another thread's
  // free gives a block back to the heap it came from.
  std::array<void *, kBlocks> blocks{};
  for (void *&block : blocks)
    block = std::malloc(kBlock);
  std::thread([blocks, kBlock] {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (void *block : blocks) {
      if (block == nullptr)
        continue;
      auto *bytes = static_cast<volatile unsigned char *>(block);
      for (std::size_t at = 0; at < kBlock; at += page)
        bytes[at] = 0;
      std::free(block);
    }
  }).detach();
}

// Says a start's last words when it ends before the application exists: on
// the standard error, as every log line, and appended to the log file of
// the instance it found (the one the application opens, in its settings
// folder; that folder is left to the application to make, which counts a
// start without it as the first run).
void SayBeforeStart(const std::string &text, bool error) {
  const char *configHome = std::getenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  Poco::Path folder;
  if (configHome != nullptr && *configHome != '\0')
    folder = Poco::Path(configHome).makeDirectory();
  else if (home != nullptr && *home != '\0')
    folder = Poco::Path(home).makeDirectory().pushDirectory(".config");
  folder.pushDirectory(QV_PRODUCT_NAME);
  Poco::AutoPtr<v::LogFileChannel> file;
  try {
    if (Poco::File(folder).isDirectory()) {
      file = new v::LogFileChannel(Poco::Path(folder, "app.log").toString());
      file->open();
      v::Log::AddChannel(file);
    }
  } catch (const std::exception &) {
    file.reset(); // the standard error alone, then
  }
  Poco::Logger &logger = v::Log::GetLogger("qv");
  if (error) {
    poco_error(logger, text);
  } else {
    poco_notice(logger, text);
  }
  if (file) {
    v::Log::RemoveChannel(file);
    file->close();
  }
}

std::string PrimaryResolution() {
  GLFWmonitor *monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode *mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
  return mode != nullptr ? Poco::format("%?dx%?d", mode->width, mode->height) : std::string();
}

} // namespace

int main(int argc, char **argv) {
  // Started through the launcher as quorvane-program: the process goes by
  // the product's name (ps, top, killall).
  prctl(PR_SET_NAME, "quorvane");
  // Linux hands the arguments over as UTF-8 already.
  std::vector<std::string> arguments(argv, argv + argc);
  // One instance per user: the lock and the hand-off socket live in the
  // user's runtime folder. Without one this start runs on its own.
  const std::string runtime = QVHandOff::RuntimeFolder(QV_PRODUCT_NAME);
  const std::string handOffSocket =
      runtime.empty() ? std::string() : QVHandOff::SocketPath(runtime, QV_PRODUCT_NAME);
  // A start that finds another instance hands it the files its command
  // line names, read as the instance reads its own, and ends; it says so
  // unless the instance took them all. One whose instance ends meanwhile
  // (killed a moment before) runs in its place.
  QVHandOff::Arrival arrival;
  if (!runtime.empty()) {
    // Element 0 is the program itself.
    const QVCommandLine line = ReadCommandLine(
        PreferenceKeys(),
        std::vector<std::string>(arguments.begin() + std::min<std::size_t>(1, arguments.size()),
                                 arguments.end()));
    arrival =
        QVHandOff::Arrive(runtime, QV_PRODUCT_NAME, line.files, QVHandOff::WaitMilliseconds());
    if (arrival.outcome != QVHandOff::Arrival::Outcome::FIRST) {
      const bool taken = arrival.outcome != QVHandOff::Arrival::Outcome::NOT_TAKEN;
      if (!arrival.message.empty())
        SayBeforeStart(arrival.message, !taken);
      // The options are the instance's own to keep: said, in one line.
      if (!line.options.empty()) {
        std::string options;
        for (const std::string &option : line.options)
          options += (options.empty() ? "'" : ", '") + option + "'";
        SayBeforeStart(Poco::format("The running %s keeps its settings; not applied: %s.",
                                    std::string(QV_PRODUCT_NAME), options),
                       false);
      }
      return taken ? 0 : 1;
    }
  }

  // The desktop's dark-theme preference is read by running a program, and
  // the Japanese font is found through fontconfig's caches: both run while
  // the back-end is probed, and the main window finds them ready.
  PrefaultHeap();
  v::GLFWWindowTheme::PrefetchDesktopPreference();
  Quorvane::PrefetchFontFiles();
  DecodeWindowIcon();
  auto *app = new Quorvane; // lives until the process ends
  if (!arrival.message.empty()) {
    poco_notice(v::Log::GetLogger("qv"), arrival.message);
  }
  QVOutsideServices::SetUpCrashReporter(QV_PRODUCT_NAME, app->GetAppName(), app->GetAppVersion());

  const std::string noProbeArgument = "--general.renderer.noprobe=true";
  bool noProbe = false;
  auto found = std::find(arguments.begin(), arguments.end(), noProbeArgument);
  if (found != arguments.end()) {
    arguments.erase(found);
    noProbe = true;
  }
  // Registered in this order, which decides the fallback. A probe opens a
  // window (tens of milliseconds each): only the back-end the application
  // chooses is probed before its device is made; the others are probed after
  // the first frame, or earlier when something reads the registry.
  const auto registerGL = [noProbe](bool (*checkAndRegister)(bool), void (*registerToProbe)()) {
    if (noProbe)
      checkAndRegister(true);
    else
      registerToProbe();
  };
  registerGL(&v::gl2::CheckAndRegisterRenderDevice, &v::gl2::RegisterRenderDeviceToProbe);
  registerGL(&v::gl3::CheckAndRegisterRenderDevice, &v::gl3::RegisterRenderDeviceToProbe);
  // Direct3D 9 on this platform is the layer on OpenGL 4.5 with its HLSL
  // compiler; installing them makes nothing until a DX9 device is chosen.
  // Without an OpenGL 4.5 core context the system has no Direct3D 9 and the
  // back-end stays unregistered.
  v::d3d9gl::Install();
  v::hlsl9::Install();
  if (noProbe)
    v::dx9::CheckAndRegisterRenderDevice(true);
  else
    v::dx9::RegisterRenderDeviceToProbe(&v::d3d9gl::IsAvailable);
  registerGL(&v::es2::CheckAndRegisterRenderDevice, &v::es2::RegisterRenderDeviceToProbe);
  registerGL(&v::es3::CheckAndRegisterRenderDevice, &v::es3::RegisterRenderDeviceToProbe);

  // Cameras capture through video4linux; video files play through FFmpeg.
  v::Webcam::SetImplFactory(
      [](v::Webcam &owner) { return std::make_unique<v::Webcam_V4L2>(owner); });
  v::AVPlayer::SetImplFactory(
      [](v::AVPlayer &owner) { return std::make_unique<v::AVPlayer_FFMPEG>(owner); });

  auto *platform = new NotificationHelperImpl; // lives until the process ends
  app->SetNotificationQueue(&platform->GetNotificationQueue());

  // A window close, Ctrl+C, a termination request or the terminal closing
  // all take the normal exit path, so the preferences and drafts are saved.
  std::signal(SIGINT, &OnQuitSignal);
  std::signal(SIGTERM, &OnQuitSignal);
  std::signal(SIGHUP, &OnQuitSignal);

  app->Init(arguments);

  v::Config &config = app->GetConfig();
  const bool usage = config.GetBool(v::Pref::GeneralUsage, false);
  const bool limiter = config.GetBool(v::Pref::GeneralLimiter, false);
  if (usage) {
    const std::string id = QVOutsideServices::StartUsageStatistics(
        app->GetConfPath(), v::Platform::GetOSName(), v::Platform::GetOSVersion(),
        v::Platform::GetOSArchitecture(), PrimaryResolution(), app->GetAppVersion());
    if (!id.empty())
      app->GetProperties()["countlyDeviceID"] = id;
  }

  QVHandOff handOff;
  if (!handOffSocket.empty())
    handOff.Listen(handOffSocket);

  v::PowerState &power = v::PowerState::GetInstance();
  power.Register();

  if (platform->IsQuitRequested()) {
    power.Unregister();
    app->Exit();
  }

  Poco::Logger &logger = v::GetFrameworkLogger();
  bool paused = false;
  bool probed = false;
  Poco::Stopwatch pass;
  for (;;) {
    pass.restart();
    if (gQuitSignal.exchange(false)) {
      // A termination request cannot wait for an answer: it quits as the
      // framework does, without the application's save question.
      v::QuitNotification request(1);
      app->v::App::OnQuit(&request);
    }
    platform->GetNotificationQueue().Dispatch();
    // A quit seen here ends the run before another frame is drawn: with
    // frames that take seconds, one more would keep the user waiting.
    if (platform->IsQuitRequested()) {
      power.Unregister();
      app->Exit();
    }
    app->Update();

    const bool renderable = power.displayOn.load() && !power.suspended.load() &&
                            power.GetMillisecondsSinceDisplayOn() > 2000;
    if (renderable) {
      if (paused) {
        paused = false;
        if (v::Monitors *monitors = v::Monitors::GetInstance(true))
          monitors->Refresh();
        poco_debug(logger, "Rendering resumed");
      }
      app->Render();
      if (!probed) {
        // The first frame is on the screen: now the other back-ends.
        probed = true;
        v::RenderDevice::ProbePendingFactories();
        app->GetNotificationQueue().Post(new QVRenderersProbedNotification);
      }
    } else if (!paused) {
      paused = true;
      poco_debug(logger, "Rendering paused, display unavailable");
    }

    // An empty hand-off is a start without a file, which only asked whether
    // this instance answers. Once a second the read also looks whether the
    // socket file is still there, and makes it again if it was removed.
    if (auto path = handOff.Receive(); path && !path->empty()) {
      poco_debug(v::Log::GetLogger("qv"), Poco::format("Hand-off: open '%s'", *path));
      app->GetNotificationQueue().Post(new QVFileNotification(0, *path, 0));
    }

    if ((limiter || paused) && pass.elapsed() <= 8333)
      std::this_thread::sleep_for(std::chrono::milliseconds(8));

    if (platform->IsQuitRequested()) {
      power.Unregister();
      app->Exit();
    }
  }
}
