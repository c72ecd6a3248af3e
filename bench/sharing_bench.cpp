// The program's texture sharing at 1280 × 720 on the GL 3 back-end: the
// frame of the default document with 0, 1 and 3 running senders (the image
// read-back and, with 3, the editor and combined images they ask for), the
// 0-sender frame being the reference of the same run; and the latency from
// a frame that draws a new colour to another object receiving it through
// the program's sender, against a sender that publishes the same pixels
// from memory directly. Needs an X server (run under xvfb-run); without one
// the benchmarks skip.

#include "v_renderer_gl3/v_GL3.h"

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVRenderer.h"
#include "QVSharingServer_SHM_LINUX.h"
#include "QVSharingServers_SHM_LINUX.h"
#include "QVTextureCopy.h"
#include "Quorvane.h"

#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_share/v_ShareLibrary.h"

#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace vgl = v::gl3;
namespace gl = v::gl3::gl;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The bench's own sender list, removed at exit.
const std::string &SharingRegistry() {
  static const std::string name = "/qvshare-sharing-bench-" + std::to_string(getpid());
  return name;
}

// The application with the default document, its renderer and the senders,
// on a GL 3 context of its own.
struct SharingScene {
  SharingScene() {
    setenv("QV_SHARE_REGISTRY", SharingRegistry().c_str(), 1);
    std::atexit([] { shm_unlink(SharingRegistry().c_str()); });
    if (glfwInit() != GLFW_TRUE || !vgl::CheckAndRegisterRenderDevice(true))
      return;
    // Another benchmark of this run may have made the application already.
    app = Quorvane::GetInstance();
    if (app == nullptr)
      app = new Quorvane; // lives until the process ends, as in the program
    v::SetDefaultPreferences(app->GetConfig());
    v::RenderDevice *existing = v::RenderDevice::GetDefaultRenderDevice(false);
    v::RenderDevice *made =
        existing != nullptr ? existing
                            : v::RenderDevice::CreateDefaultRenderDevice(vgl::kBackend.deviceName);
    device = dynamic_cast<vgl::PdrRenderDevice *>(made);
    if (device == nullptr)
      return;
    app->mRendererName = device->GetName();
    app->mDeviceCaps = device->GetCaps();
    context.reset(static_cast<vgl::PdrRenderContext *>(device->CreateRenderContext({})));
    if (!context || !context->BeginGPUFrame())
      return;
    QVBuiltInResources::Load();
    renderer = std::make_unique<QVRenderer>();
    servers = std::make_unique<QVSharingServers>();
    document = QVDocument::CreateDefault();
    document->SetSize(kWidth, kHeight);
    app->AddDocument(document); // the application owns it
    Share(0);
    for (int i = 0; i < 3; ++i)
      Frame();
    gl::Finish();
    ready = app->GetCurrentDocument() == document;
  }
  // Switches the senders as the preferences would: none, the output, or all
  // three.
  void Share(int senders) {
    v::Config &config = app->GetConfig();
    config.SetBool("output.sharing.server.output", senders > 0);
    config.SetBool("output.sharing.server.editor", senders > 1);
    config.SetBool("output.sharing.server.combined", senders > 1);
    config.SetBool("output.sharing.server", senders > 0);
    app->GetNotificationQueue().Dispatch();
  }
  // A frame as the program draws it: the document, then the senders' step.
  void Frame() {
    context->BeginGPUFrame();
    renderer->Render(*context, *document);
    servers->Update();
  }

  bool ready = false;
  Quorvane *app = nullptr;
  vgl::PdrRenderDevice *device = nullptr;
  std::unique_ptr<vgl::PdrRenderContext> context;
  std::unique_ptr<QVRenderer> renderer;
  std::unique_ptr<QVSharingServers> servers;
  QVDocument *document = nullptr;
};

SharingScene &GetSharingScene() {
  static SharingScene *scene = new SharingScene; // lives until the process ends
  return *scene;
}

// The frame with 0, 1 or 3 running senders, waited for to the end
// (llvmpipe draws on its own threads).
void BM_SharingFrame(benchmark::State &state) {
  SharingScene &scene = GetSharingScene();
  if (!scene.ready) {
    state.SkipWithError("no GL 3 context (no X server?)");
    return;
  }
  const int senders = static_cast<int>(state.range(0));
  scene.Share(senders);
  // The read-back pipeline fills up before timing.
  for (int i = 0; i < 10; ++i)
    scene.Frame();
  gl::Finish();
  for (auto _ : state) {
    scene.Frame();
    gl::Finish();
  }
  int running = 0;
  for (QVSharingServer *s : {scene.servers->GetOutputServer(), scene.servers->GetEditorServer(),
                             scene.servers->GetCombinedServer()})
    running += s->IsRunning() ? 1 : 0;
  state.counters["RunningSenders"] = running;
  scene.Share(0);
}
BENCHMARK(BM_SharingFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The top-left pixel of what a receiver gets from the sender, waited for
// until it is the colour; false after two seconds.
bool AwaitColour(v::ShareLibrary &receiver, const std::string &name,
                 std::vector<std::uint8_t> &pixels, std::uint8_t red,
                 const std::function<void()> &step) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    step();
    unsigned width = kWidth, height = kHeight;
    if (receiver.ReceivePixels(name, pixels.data(), width, height, false) && pixels[0] == red)
      return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// From a frame that clears the output to a new colour (frames then go on
// every millisecond) to the receiver holding that colour, through the
// program's sender with its 15 ms cadence.
void BM_SharingLatencyThroughTheProgram(benchmark::State &state) {
  SharingScene &scene = GetSharingScene();
  if (!scene.ready) {
    state.SkipWithError("no GL 3 context (no X server?)");
    return;
  }
  scene.Share(1);
  v::ShareLibrary receiver;
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
  std::uint8_t red = 0;
  int missed = 0;
  for (auto _ : state) {
    red = static_cast<std::uint8_t>(red == 250 ? 10 : red + 10);
    QVTextureCopy::GetInstance().Clear(scene.document->GetMasterTexture(),
                                       {red / 255.0f, 0.0f, 0.0f, 1.0f});
    const bool got = AwaitColour(receiver, "Quorvane[Output]", pixels, red, [&] {
      scene.context->BeginGPUFrame();
      scene.servers->Update();
    });
    missed += got ? 0 : 1;
  }
  state.counters["Missed"] = missed;
  scene.Share(0);
}
BENCHMARK(BM_SharingLatencyThroughTheProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

// The reference: the same pixels published from memory at once by a sender
// of the same size, received by another object.
void BM_SharingLatencyDirect(benchmark::State &state) {
  setenv("QV_SHARE_REGISTRY", SharingRegistry().c_str(), 1);
  v::ShareLibrary sender;
  v::ShareLibrary receiver;
  if (!sender.CreateSender("bench-direct", kWidth, kHeight, 0)) {
    state.SkipWithError("no sender list");
    return;
  }
  std::vector<std::uint8_t> image(std::size_t(kWidth) * kHeight * 4, 255);
  std::vector<std::uint8_t> pixels(image.size());
  std::uint8_t red = 0;
  int missed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    red = static_cast<std::uint8_t>(red == 250 ? 10 : red + 10);
    for (std::size_t i = 0; i < image.size(); i += 4)
      image[i] = red;
    state.ResumeTiming();
    sender.SendPixels(image.data(), kWidth, kHeight, false);
    missed += AwaitColour(receiver, "bench-direct", pixels, red, [] {}) ? 0 : 1;
  }
  state.counters["Missed"] = missed;
}
BENCHMARK(BM_SharingLatencyDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace
