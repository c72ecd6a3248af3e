// The image-sequence recorder and the linked-file watcher, each against a
// reference in the same run:
// - AddFrame on the main thread at 1280 × 720 and 1920 × 1080, with a
//   read-back that hands over bytes (a copy) or floats, against a plain copy
//   of the frame; and with a real read-back on the GL 3 driver against the
//   bare read-back (needs an X server; skipped without);
// - PNG encoders on a real output frame, against stb_image_write;
// - the recorder's frames per second on that frame, against ffmpeg's image2
//   PNG encoder with its default threads on the same frames (skipped when
//   ffmpeg is not installed);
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
#include "qvbench_GL3Scene.h"

#include <GLFW/glfw3.h>
#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <spng.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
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

// A gradient with some structure, for the textures the driver reads back.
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
using GLScene = qvbench::GL3Scene;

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
//
// On a real output frame (tests/data/recorder: the default document with its
// code drawn over it, grabbed from the program at 1280 × 720 and 1920 × 1080).
// The 4-core figures: run with --benchmark_filter='/writers:3' under
// `taskset -c 0-3`, which the ffmpeg reference then honours too.

const std::vector<std::uint8_t> &RealFrame(int height) {
  static std::vector<std::uint8_t> frames[2];
  std::vector<std::uint8_t> &frame = frames[height == 1080 ? 1 : 0];
  if (frame.empty()) {
    const std::string path = std::string(QV_TEST_DATA_DIR) + "recorder/default-document-" +
                             (height == 1080 ? "1920x1080" : "1280x720") + ".png";
    int width = 0, h = 0, channels = 0;
    stbi_uc *data = stbi_load(path.c_str(), &width, &h, &channels, 4);
    if (data != nullptr && h == height) {
      frame.assign(data, data + static_cast<std::size_t>(width) * h * 4);
    }
    stbi_image_free(data);
  }
  return frame;
}

int WidthOf(int height) {
  return height == 1080 ? 1920 : 1280;
}

bool CountBytes(void *context, const void *, std::size_t size) {
  *static_cast<std::size_t *>(context) += size;
  return true;
}

// The PNG encoders the recorder could use, each in memory on one thread.
enum Encoder { kStb, kLibpng, kSpng, kDeflate };

std::size_t EncodeStb(const std::uint8_t *pixels, int width, int height) {
  std::size_t length = 0;
  stbi_write_png_to_func(
      [](void *context, void *, int size) {
        *static_cast<std::size_t *>(context) += static_cast<std::size_t>(size);
      },
      &length, width, height, 4, pixels, width * 4);
  return length;
}

std::size_t EncodeSpng(const std::uint8_t *pixels, int width, int height) {
  spng_ctx *context = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(context, &header);
  std::size_t length = 0;
  if (spng_encode_image(context, pixels, static_cast<std::size_t>(width) * height * 4, SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) == 0) {
    int error = 0;
    std::free(spng_get_png_buffer(context, &length, &error));
  }
  spng_ctx_free(context);
  return length;
}

// libdeflate needs the whole filtered image and a PNG framing of our own:
// the Sub filter on every row, one IDAT chunk.
std::size_t EncodeDeflate(const std::uint8_t *pixels, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> filtered((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *row = pixels + static_cast<std::size_t>(y) * stride;
    std::uint8_t *out = &filtered[(stride + 1) * static_cast<std::size_t>(y)];
    *out++ = 1;
    for (std::size_t x = 0; x < stride; ++x) {
      out[x] = static_cast<std::uint8_t>(row[x] - (x >= 4 ? row[x - 4] : 0));
    }
  }
  libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
  std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  const std::size_t compressed = libdeflate_zlib_compress(
      compressor, filtered.data(), filtered.size(), idat.data(), idat.size());
  libdeflate_free_compressor(compressor);
  benchmark::DoNotOptimize(libdeflate_crc32(0, idat.data(), compressed));
  // Signature 8, IHDR 25, IDAT 12 + data, IEND 12.
  return 8 + 25 + 12 + compressed + 12;
}

std::size_t Encode(Encoder encoder, const std::uint8_t *pixels, int width, int height) {
  switch (encoder) {
  case kStb:
    return EncodeStb(pixels, width, height);
  case kLibpng: {
    std::size_t length = 0;
    return QVRecorderIMG::EncodePNG(pixels, width, height, &CountBytes, &length) ? length : 0;
  }
  case kSpng:
    return EncodeSpng(pixels, width, height);
  case kDeflate:
    return EncodeDeflate(pixels, width, height);
  }
  return 0;
}

// Frames per second of each encoder on one thread, against stb (encoder 0,
// which runs first) in the same run: "x_stb" is the speed ratio,
// "size_vs_stb" the file size ratio. Encoders: 0 stb_image_write at its
// default level, 1 the recorder's (libpng, zlib level 1, Sub), 2 libspng
// (level 1, Sub; Debian builds it on zlib), 3 libdeflate (level 1, Sub).
void BM_EncodePNG(benchmark::State &state) {
  static double stbFps[2] = {0, 0};
  static std::size_t stbBytes[2] = {0, 0};
  const auto encoder = static_cast<Encoder>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int width = WidthOf(height);
  const std::vector<std::uint8_t> &pixels = RealFrame(height);
  if (pixels.empty()) {
    state.SkipWithError("the real frame is missing from tests/data/recorder");
    return;
  }
  std::size_t length = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    length = Encode(encoder, pixels.data(), width, height);
    benchmark::DoNotOptimize(length);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = static_cast<double>(state.iterations()) / seconds;
  const int slot = height == 1080 ? 1 : 0;
  if (encoder == kStb) {
    stbFps[slot] = fps;
    stbBytes[slot] = length;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(length);
  if (stbFps[slot] > 0) {
    state.counters["x_stb"] = fps / stbFps[slot];
    state.counters["size_vs_stb"] =
        static_cast<double>(length) / static_cast<double>(stbBytes[slot]);
  }
}
BENCHMARK(BM_EncodePNG)
    ->ArgsProduct({{kStb, kLibpng, kSpng, kDeflate}, {720, 1080}})
    ->ArgNames({"encoder", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kRecordedFrames = 48;

// Frames per second of ffmpeg's image2 muxer with its PNG encoder and its
// default threads, on kRecordedFrames copies of the real frame handed over
// as raw RGBA, from the program's start to its end. The reference of
// BM_RecorderPNG, which runs after it.
double gFFmpegFps[2] = {0, 0};

void BM_FFmpegPNGReference(benchmark::State &state) {
  const int height = static_cast<int>(state.range(0));
  const int width = WidthOf(height);
  Poco::Path found;
  if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "ffmpeg", found)) {
    state.SkipWithError("ffmpeg is not installed (scripts/install-deps.sh --bench): no reference");
    return;
  }
  const std::vector<std::uint8_t> &pixels = RealFrame(height);
  if (pixels.empty()) {
    state.SkipWithError("the real frame is missing from tests/data/recorder");
    return;
  }
  TempFolder folder;
  const std::string raw = folder.path + "frames.rgba";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < kRecordedFrames; ++i) {
      out.write(reinterpret_cast<const char *>(pixels.data()),
                static_cast<std::streamsize>(pixels.size()));
    }
  }
  const std::vector<std::string> args = {"-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-y",
                                         "-f",
                                         "rawvideo",
                                         "-pix_fmt",
                                         "rgba",
                                         "-s",
                                         std::to_string(width) + "x" + std::to_string(height),
                                         "-i",
                                         raw,
                                         "-f",
                                         "image2",
                                         "-c:v",
                                         "png",
                                         folder.path + "%04d.png"};
  int exitCode = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    exitCode = Poco::Process::launch(found.toString(), args).wait();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (exitCode != 0) {
    state.SkipWithError("ffmpeg failed");
    return;
  }
  const double fps = static_cast<double>(state.iterations() * kRecordedFrames) / seconds;
  gFFmpegFps[height == 1080 ? 1 : 0] = fps;
  state.SetItemsProcessed(state.iterations() * kRecordedFrames);
  state.counters["fps"] = fps;
  state.counters["bytes"] = static_cast<double>(Poco::File(folder.path + "0001.png").getSize());
}
BENCHMARK(BM_FFmpegPNGReference)
    ->Arg(720)
    ->Arg(1080)
    ->ArgName("h")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Frames per second of the recorder: kRecordedFrames real frames offered as
// fast as AddFrame takes them (read-back copies included), timed until Stop
// has written the last file. "x_ffmpeg" is the ratio to the reference above
// in the same run. writers: 0 the default pool (hardware threads - 1), 3 the
// pool of a 4-core machine.
void BM_RecorderPNG(benchmark::State &state) {
  const int height = static_cast<int>(state.range(0));
  const int width = WidthOf(height);
  const int writers = static_cast<int>(state.range(1));
  TempFolder folder;
  CopyContext context;
  context.pixels = RealFrame(height);
  if (context.pixels.empty()) {
    state.SkipWithError("the real frame is missing from tests/data/recorder");
    return;
  }
  v::RenderContext::SetCurrent(&context);
  FrameTexture frame(width, height);
  double now = 0.0;
  int dropped = 0;
  int run = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A folder of each run's own: a recording started within the same second
    // as the last would write over its files.
    const std::string into = folder.path + std::to_string(++run) + "/";
    Poco::File(into).createDirectories();
    QVRecorderIMG recorder([&] { return now; }, into);
    recorder.SetWriterCount(writers);
    recorder.Start({width, height, 4});
    for (int i = 0; i < kRecordedFrames; ++i) {
      now += 40.0;
      recorder.AddFrame(&frame.texture);
    }
    dropped += kRecordedFrames - recorder.GetFrameCount();
    recorder.Stop();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  v::RenderContext::SetCurrent(nullptr);
  const double fps = static_cast<double>(state.iterations() * kRecordedFrames) / seconds;
  state.SetItemsProcessed(state.iterations() * kRecordedFrames);
  state.counters["fps"] = fps;
  state.counters["writers"] = writers > 0 ? writers : QVRecorderIMG::DefaultWriterCount();
  state.counters["dropped"] = dropped;
  const double reference = gFFmpegFps[height == 1080 ? 1 : 0];
  if (reference > 0) {
    state.counters["x_ffmpeg"] = fps / reference;
  }
}
BENCHMARK(BM_RecorderPNG)
    ->ArgsProduct({{720, 1080}, {0, 3}})
    ->ArgNames({"h", "writers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The most the queue held over 10 s of real 1280 × 720 frames offered at
// 30 fps, in frames (the counter "peak_frames") and MiB, and the frames
// dropped; writers as in BM_RecorderPNG.
void BM_QueueMemoryAt30fps(benchmark::State &state) {
  constexpr int kWidth = 1280, kHeight = 720;
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
  TempFolder folder;
  CopyContext context;
  context.pixels = RealFrame(kHeight);
  if (context.pixels.empty()) {
    state.SkipWithError("the real frame is missing from tests/data/recorder");
    return;
  }
  v::RenderContext::SetCurrent(&context);
  FrameTexture frame(kWidth, kHeight);
  std::size_t peak = 0;
  int offered = 0;
  int queued = 0;
  for (auto _ : state) {
    // The recorder's clock steps one interval per offer, so that a late
    // wake-up of this loop never makes it skip a frame: "dropped" counts
    // only the frames the queue limit turned away.
    double now = 0.0;
    QVRecorderIMG recorder([&] { return now; }, folder.path);
    recorder.SetWriterCount(static_cast<int>(state.range(0)));
    recorder.Start({kWidth, kHeight, 4});
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < 10s) {
      recorder.AddFrame(&frame.texture);
      now += 33.34;
      ++offered;
      peak = std::max(peak, recorder.GetPendingBytes());
      next += std::chrono::microseconds(33334);
      std::this_thread::sleep_until(next);
    }
    queued += recorder.GetFrameCount();
    recorder.Stop();
  }
  v::RenderContext::SetCurrent(nullptr);
  state.counters["peak_frames"] = static_cast<double>(peak) / static_cast<double>(frameBytes);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["offered"] = offered;
  state.counters["dropped"] = offered - queued;
}
BENCHMARK(BM_QueueMemoryAt30fps)
    ->Arg(0)
    ->Arg(3)
    ->ArgName("writers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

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
