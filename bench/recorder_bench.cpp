// The image-sequence recorder and the linked-file watcher, each against a
// reference in the same run:
// - AddFrame on the main thread at 1280 × 720 and 1920 × 1080, with a
//   read-back that hands over bytes (a copy) or floats, against a plain copy
//   of the frame; and with a real read-back on the GL 3 driver against the
//   bare read-back (needs an X server; skipped without);
// - the writer's PNG frames per second against encoding the same frame in
//   memory;
// - the memory the frame queue holds over 10 s at 30 fps, against one
//   frame;
// - the time from a file write to the watcher's notification, against the
//   write and read of the file alone;
// - the CPU the watcher's and the recorder's threads use while idle.

#include "QVFileWatcher.h"
#include "QVFileWatcherNotification.h"
#include "QVRecorderIMG.h"

#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_RenderContext.h"

#include "qvbench_CountingContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <GLFW/glfw3.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Hands out a copy of its pixels for every read-back; the other operations
// are never reached.
class CopyContext : public qvbench::CountingContext {
public:
  Poco::Buffer<std::uint8_t> *ReadPixels(v::TextureResource *) override {
    auto *buffer = new Poco::Buffer<std::uint8_t>(pixels.size());
    std::memcpy(buffer->begin(), pixels.data(), pixels.size());
    return buffer;
  }

  std::vector<std::uint8_t> pixels;
};

// A gradient with some structure, so PNG encoding costs what a picture does.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t *p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      p[3] = 255;
    }
  }
  return bytes;
}

struct TempFolder {
  TempFolder() : path(Poco::TemporaryFile::tempName() + "/") {
    Poco::File(path).createDirectories();
  }
  ~TempFolder() {
    try {
      Poco::File(path).remove(true);
    } catch (const std::exception &) {
    }
  }
  std::string path;
};

struct FrameTexture {
  FrameTexture(int width, int height)
      : resource("frame", v::TextureFormat::RGBA8, width, height, 4, false, 0, false, 0, true),
        texture(&resource) {}
  v::TextureResource resource;
  v::Texture2D texture;
};

// --- AddFrame on the main thread -------------------------------------------

// Files go to a folder that does not exist: the writer fails fast and never
// holds the main thread back through the queue.
void BM_AddFrame(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool floats = state.range(2) != 0;
  CopyContext context;
  const std::size_t n = static_cast<std::size_t>(width) * height * 4;
  context.pixels.assign(floats ? 4 * n : n, 0x3F);
  v::RenderContext::SetCurrent(&context);
  double now = 0.0;
  FrameTexture frame(width, height);
  QVRecorderIMG recorder([&] { return now; }, "/nonexistent/recorder-bench");
  recorder.Start({width, height, 4});
  for (auto _ : state) {
    now += 40.0;
    benchmark::DoNotOptimize(recorder.AddFrame(&frame.texture));
  }
  recorder.Stop();
  v::RenderContext::SetCurrent(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_AddFrame)
    ->ArgsProduct({{1280}, {720}, {0, 1}})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "float"})
    ->Unit(benchmark::kMillisecond);

// Reference: the copy a read-back hands over, kept as the queue keeps it
// (fresh memory each frame, which costs page faults on first touch), alone.
void BM_CopyFrameReference(benchmark::State &state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
  std::vector<std::uint8_t> pixels(n, 0x3F);
  std::vector<std::unique_ptr<Poco::Buffer<std::uint8_t>>> kept;
  for (auto _ : state) {
    kept.emplace_back(new Poco::Buffer<std::uint8_t>(n));
    std::memcpy(kept.back()->begin(), pixels.data(), n);
    if (kept.size() == 64) {
      state.PauseTiming();
      kept.clear();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CopyFrameReference)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);

// The same with the driver's read-back of a real texture (GL 3).
struct GLScene {
  GLScene() {
    if (glfwInit() != GLFW_TRUE || !v::gl3::CheckAndRegisterRenderDevice(true)) {
      return;
    }
    device = v::RenderDevice::CreateDefaultRenderDevice("GL3");
    if (device == nullptr) {
      return;
    }
    context.reset(device->CreateRenderContext({}));
    ready = context && context->BeginGPUFrame();
  }
  v::RenderDevice *device = nullptr;
  std::unique_ptr<v::RenderContext> context;
  bool ready = false;
};

GLScene &Scene() {
  static GLScene *scene = new GLScene; // kept until the process ends
  return *scene;
}

v::Texture2D *MakeGLTexture(int width, int height) {
  v::Resources &r = v::Resources::GetInstance();
  const std::string id = "bench frame " + std::to_string(width) + "x" + std::to_string(height);
  v::TextureResource *resource = r.GetTextureResource(id);
  if (resource == nullptr) {
    resource =
        r.CreateTextureResource(id, 0, v::TextureFormat::RGBA8, width, height, 4, 0, true, 0);
    const std::vector<std::uint8_t> pixels = Picture(width, height);
    resource->SetData(pixels.data(), pixels.size(), true);
  }
  return r.GetTexture2D(id);
}

void BM_AddFrameGL(benchmark::State &state) {
  if (!Scene().ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::unique_ptr<v::Texture2D> texture(MakeGLTexture(width, height));
  double now = 0.0;
  QVRecorderIMG recorder([&] { return now; }, "/nonexistent/recorder-bench");
  recorder.Start({width, height, 4});
  for (auto _ : state) {
    now += 40.0;
    benchmark::DoNotOptimize(recorder.AddFrame(texture.get()));
  }
  recorder.Stop();
}
BENCHMARK(BM_AddFrameGL)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);

void BM_ReadPixelsGLReference(benchmark::State &state) {
  if (!Scene().ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  std::unique_ptr<v::Texture2D> texture(
      MakeGLTexture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    std::unique_ptr<Poco::Buffer<std::uint8_t>> bytes(
        Scene().context->ReadPixels(texture->GetResource()));
    benchmark::DoNotOptimize(bytes.get());
  }
}
BENCHMARK(BM_ReadPixelsGLReference)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);

// --- the writer --------------------------------------------------------------

// Frames per second of the writer: a recording of 30 frames queued at once,
// timed until Stop has written the last.
void BM_WriterPNG(benchmark::State &state) {
  constexpr int kWidth = 1280, kHeight = 720, kFrames = 30;
  TempFolder folder;
  CopyContext context;
  context.pixels = Picture(kWidth, kHeight);
  v::RenderContext::SetCurrent(&context);
  FrameTexture frame(kWidth, kHeight);
  double now = 0.0;
  for (auto _ : state) {
    QVRecorderIMG recorder([&] { return now; }, folder.path);
    recorder.Start({kWidth, kHeight, 4});
    for (int i = 0; i < kFrames; ++i) {
      now += 40.0;
      recorder.AddFrame(&frame.texture);
    }
    recorder.Stop();
    state.PauseTiming();
    Poco::File(folder.path).remove(true);
    Poco::File(folder.path).createDirectories();
    state.ResumeTiming();
  }
  v::RenderContext::SetCurrent(nullptr);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_WriterPNG)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Reference: encoding one frame as PNG in memory.
void BM_EncodePNGReference(benchmark::State &state) {
  constexpr int kWidth = 1280, kHeight = 720;
  const std::vector<std::uint8_t> pixels = Picture(kWidth, kHeight);
  for (auto _ : state) {
    std::size_t length = 0;
    stbi_write_png_to_func(
        [](void *context, void *, int size) {
          *static_cast<std::size_t *>(context) += static_cast<std::size_t>(size);
        },
        &length, kWidth, kHeight, 4, pixels.data(), kWidth * 4);
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodePNGReference)->Unit(benchmark::kMillisecond);

// The most the queue held over 10 s of 1280 × 720 frames offered at 30 fps,
// in frames (the counter "peak_frames") and MiB.
void BM_QueueMemoryAt30fps(benchmark::State &state) {
  constexpr int kWidth = 1280, kHeight = 720;
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
  TempFolder folder;
  CopyContext context;
  context.pixels = Picture(kWidth, kHeight);
  v::RenderContext::SetCurrent(&context);
  FrameTexture frame(kWidth, kHeight);
  std::size_t peak = 0;
  for (auto _ : state) {
    QVRecorderIMG recorder({}, folder.path);
    recorder.Start({kWidth, kHeight, 4});
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < 10s) {
      recorder.AddFrame(&frame.texture);
      peak = std::max(peak, recorder.GetPendingBytes());
      next += std::chrono::microseconds(33334);
      std::this_thread::sleep_until(next);
    }
    recorder.Stop();
  }
  v::RenderContext::SetCurrent(nullptr);
  state.counters["peak_frames"] = static_cast<double>(peak) / static_cast<double>(frameBytes);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_QueueMemoryAt30fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- the watcher ---------------------------------------------------------------

struct Received {
  void OnNotification(QVFileWatcherNotification *n) { text = n->text; }
  std::string text;
};

// From the start of a write to the notification with the new text reaching
// the queue's owner.
void BM_WatcherLatency(benchmark::State &state) {
  TempFolder folder;
  const std::string file = folder.path + "linked.frag";
  v::WriteWholeFile("0", file);
  v::NotificationQueue queue;
  Received received;
  queue.AddObserver(v::NotificationHandler<Received, QVFileWatcherNotification>(
      &received, &Received::OnNotification));
  QVFileWatcher watcher(&queue);
  // Serials of a document and a pass; the watcher only compares them.
  const std::uint64_t document = 1;
  const std::uint64_t pass = 2;
  watcher.AddWatch(document, pass, 4, file);
  std::this_thread::sleep_for(200ms); // the system watch is set up on its thread
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::string text = std::to_string(++i);
    v::WriteWholeFile(text, file);
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (received.text != text && std::chrono::steady_clock::now() < end) {
      queue.Dispatch();
    }
    if (received.text != text) {
      state.SkipWithError("no notification within 2 s");
      break;
    }
    state.PauseTiming();
    std::this_thread::sleep_for(5ms); // let the write's later events pass
    queue.Dispatch();
    state.ResumeTiming();
  }
  watcher.RemoveWatch(document, pass, 4);
}
BENCHMARK(BM_WatcherLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: writing the file and reading it back, the file work the watcher
// path includes.
void BM_WriteReadReference(benchmark::State &state) {
  TempFolder folder;
  const std::string file = folder.path + "linked.frag";
  std::int64_t i = 0;
  for (auto _ : state) {
    v::WriteWholeFile(std::to_string(++i), file);
    benchmark::DoNotOptimize(v::ReadFileText(file));
  }
}
BENCHMARK(BM_WriteReadReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

// CPU milliseconds per second of wall time the process spends while one
// folder is watched (mode 1), a recording waits for frames (mode 2), or
// nothing runs (mode 0, the reference).
void BM_IdleCPU(benchmark::State &state) {
  const int mode = static_cast<int>(state.range(0));
  TempFolder folder;
  v::WriteWholeFile("x", folder.path + "linked.frag");
  v::NotificationQueue queue;
  std::unique_ptr<QVFileWatcher> watcher;
  std::unique_ptr<QVRecorderIMG> recorder;
  if (mode == 1) {
    watcher = std::make_unique<QVFileWatcher>(&queue);
    watcher->AddWatch(1, 2, 0, folder.path + "linked.frag");
  } else if (mode == 2) {
    recorder = std::make_unique<QVRecorderIMG>(QVRecorderIMG::Clock(), folder.path);
    recorder->Start({16, 16, 4});
  }
  double cpuMs = 0.0;
  for (auto _ : state) {
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(1s);
    cpuMs += 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  }
  state.counters["cpu_ms_per_s"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleCPU)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("mode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
