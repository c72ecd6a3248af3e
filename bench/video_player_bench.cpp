// The video player at 1080p30. Decoding CPU time per frame (H.264 and FFV1,
// with the conversion to NV12) against the ffmpeg program decoding the same
// file to nothing (`ffmpeg -benchmark -i f -f null -`, the reference); the
// main thread's copy, upload and conversion of a frame on the GL 3 device
// against the upload and plain copy of an RGBA frame of the same size;
// whether a 1080p30 file plays at 30 frames per second without drops; and
// how long closing a playing file takes against closing a paused one. The
// files are made with the ffmpeg program; without it these are skipped.

#include "v/native/v_AVPlayer_FFMPEG.h"
#include "v/native/v_VideoDecoder_FFMPEG.h"

#include "v/v_AVPlayer.h"
#include "v/v_BuiltInResources.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderState.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_TextureUtil.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "qvbench_GL3Scene.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/RegularExpression.h>

#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The output of a program run, and whether it ended well.
bool RunProgram(const std::vector<std::string> &args, std::string &output) {
  try {
    Poco::Pipe err;
    Poco::ProcessHandle handle = Poco::Process::launch("ffmpeg", args, nullptr, nullptr, &err);
    Poco::PipeInputStream stream(err);
    output.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return handle.wait() == 0;
  } catch (const Poco::Exception &) {
    return false;
  }
}

// 4 s of 1080p30 test pattern in the codec, made once; empty without ffmpeg.
std::string Clip(const std::string &codec) {
  const std::string folder = Poco::Path::temp() + "qv-video-bench/";
  const std::string path = folder + codec + (codec == "ffv1" ? ".mkv" : ".mp4");
  if (Poco::File(path).exists()) {
    return path;
  }
  Poco::File(folder).createDirectories();
  std::string output;
  std::vector<std::string> args = {"-y",
                                   "-loglevel",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=1920x1080:rate=30:duration=4",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:v",
                                   codec == "ffv1" ? "ffv1" : "libx264"};
  args.push_back(path);
  return RunProgram(args, output) ? path : std::string();
}

void Decode(benchmark::State &state, const std::string &codec) {
  const std::string path = Clip(codec);
  if (path.empty()) {
    state.SkipWithError("the ffmpeg program is missing");
    return;
  }
  std::vector<std::uint8_t> frame;
  std::int64_t frames = 0;
  for (auto _ : state) {
    v::native::VideoDecoder_FFMPEG decoder;
    std::string reason;
    if (decoder.OpenInput(path, reason) < 0 || decoder.OpenVideoStream(reason) < 0) {
      state.SkipWithError(reason.c_str());
      return;
    }
    std::int32_t pitch = 0;
    std::int32_t rows = 0;
    std::int64_t time = 0;
    while (decoder.DecodeNext(frame, pitch, rows, time) == 1) {
      ++frames;
    }
  }
  state.SetItemsProcessed(frames);
}

void BM_VideoDecode_H264(benchmark::State &state) {
  Decode(state, "h264");
}
BENCHMARK(BM_VideoDecode_H264)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_VideoDecode_FFV1(benchmark::State &state) {
  Decode(state, "ffv1");
}
BENCHMARK(BM_VideoDecode_FFV1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The ffmpeg program's own user and system time for the file, per run.
void FFmpegNullDecode(benchmark::State &state, const std::string &codec) {
  const std::string path = Clip(codec);
  if (path.empty()) {
    state.SkipWithError("the ffmpeg program is missing");
    return;
  }
  Poco::RegularExpression bench("utime=([0-9.]+)s stime=([0-9.]+)s");
  Poco::RegularExpression frameCount("frame= *([0-9]+)");
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::string output;
    if (!RunProgram({"-hide_banner", "-benchmark", "-i", path, "-f", "null", "-"}, output)) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    std::vector<std::string> times;
    std::vector<std::string> counted;
    if (bench.split(output, times) != 3) {
      state.SkipWithError("no benchmark line");
      return;
    }
    std::string::size_type last = output.rfind("frame=");
    if (last == std::string::npos || frameCount.split(output.substr(last), counted) != 2) {
      state.SkipWithError("no frame count");
      return;
    }
    frames += std::stoll(counted[1]);
    state.SetIterationTime(std::stod(times[1]) + std::stod(times[2]));
  }
  state.SetItemsProcessed(frames);
}

void BM_VideoDecodeFFmpegProgram_Reference_H264(benchmark::State &state) {
  FFmpegNullDecode(state, "h264");
}
BENCHMARK(BM_VideoDecodeFFmpegProgram_Reference_H264)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_VideoDecodeFFmpegProgram_Reference_FFV1(benchmark::State &state) {
  FFmpegNullDecode(state, "ffv1");
}
BENCHMARK(BM_VideoDecodeFFmpegProgram_Reference_FFV1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The GL 3 scene with the built-in shaders the conversion draws with.
struct VideoScene : qvbench::GL3Scene {
  VideoScene() {
    if (!ready)
      return;
    finish = reinterpret_cast<void (*)()>(glfwGetProcAddress("glFinish"));
    v::LoadBuiltInResources();
  }
  void (*finish)() = nullptr;
};

VideoScene &Scene() {
  static VideoScene *scene = new VideoScene; // kept until the process ends
  return *scene;
}

void BM_VideoFrameToPicture(benchmark::State &state) {
  const std::string path = Clip("ffv1");
  if (!Scene().ready || path.empty()) {
    state.SkipWithError("no GL 3 context (run under xvfb-run) or no ffmpeg program");
    return;
  }
  v::AVPlayer owner;
  v::AVPlayer_FFMPEG player(owner);
  player.Open(path);
  // A frame as the decoder hands it over: 1920 rows of 1080 + 540.
  std::vector<std::uint8_t> frame(v::native::VideoDecoder_FFMPEG::FrameBytes(1920, 1080), 90);
  for (auto _ : state) {
    player.ProcessSample(frame.data(), frame.size(), 1920, 1080);
    player.Update();
    Scene().finish();
  }
}
BENCHMARK(BM_VideoFrameToPicture)->UseRealTime()->Unit(benchmark::kMillisecond);

// The 4 s H.264 clip played at rate 1 under a 60 Hz frame loop on the GL 3
// device: the frames taken per second of play (30 when decoding keeps up)
// and the frames replaced before an update showed them (0 without drops).
void BM_VideoPlayback1080p30(benchmark::State &state) {
  const std::string path = Clip("h264");
  if (!Scene().ready || path.empty()) {
    state.SkipWithError("no GL 3 context (run under xvfb-run) or no ffmpeg program");
    return;
  }
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::microseconds(16667);
  double taken = 0.0;
  double dropped = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    v::AVPlayer owner;
    v::AVPlayer_FFMPEG player(owner);
    player.Open(path);
    const auto shown = Clock::now() + std::chrono::seconds(2);
    while (player.GetFramesTaken() == 0 && Clock::now() < shown) {
      player.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.Update();
    const std::uint64_t takenBefore = player.GetFramesTaken();
    const std::uint64_t droppedBefore = player.GetFramesDropped();
    player.SetRate(1.0f);
    const auto start = Clock::now();
    auto next = start;
    // Up to the last frame's time: the loop to the start is not counted.
    while (player.GetPosition() < 0.97f && Clock::now() - start < std::chrono::seconds(8)) {
      player.Update();
      Scene().finish();
      next += kTick;
      std::this_thread::sleep_until(next);
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    taken += static_cast<double>(player.GetFramesTaken() - takenBefore);
    dropped += static_cast<double>(player.GetFramesDropped() - droppedBefore);
  }
  state.counters["fps"] = taken / seconds;
  state.counters["dropped"] = dropped / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VideoPlayback1080p30)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VideoFrameToPicture_Reference_RGBACopy(benchmark::State &state) {
  if (!Scene().ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  v::Resources &resources = v::Resources::GetInstance();
  v::TextureResource *source = resources.CreateTextureResource(
      "bench rgba source", 0, v::TextureFormat::RGBA8, 1920, 1080, 4, 0, true, 0);
  resources.CreateTextureResource("bench rgba target", 0, v::TextureFormat::RGB8, 1920, 1080, 3, 1,
                                  false, 4);
  std::unique_ptr<v::Texture2D> from(resources.GetTexture2D("bench rgba source"));
  std::unique_ptr<v::Texture2D> to(resources.GetTexture2D("bench rgba target"));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(1920) * 1080 * 4, 90);
  for (auto _ : state) {
    source->SetData(pixels.data(), pixels.size(), true);
    v::TextureUtil::GetInstance().CopyTexture(from.get(), to.get(), false, nullptr,
                                              v::BlendState{});
    Scene().finish();
  }
}
BENCHMARK(BM_VideoFrameToPicture_Reference_RGBACopy)->UseRealTime()->Unit(benchmark::kMillisecond);

void Closing(benchmark::State &state, float rate) {
  const std::string path = Clip("h264");
  if (!Scene().ready || path.empty()) {
    state.SkipWithError("no GL 3 context (run under xvfb-run) or no ffmpeg program");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto owner = std::make_unique<v::AVPlayer>();
    auto player = std::make_unique<v::AVPlayer_FFMPEG>(*owner);
    player->Open(path);
    player->SetRate(rate);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.ResumeTiming();
    player.reset();
  }
}

void BM_VideoClosePlaying(benchmark::State &state) {
  Closing(state, 1.0f);
}
BENCHMARK(BM_VideoClosePlaying)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VideoClosePaused_Reference(benchmark::State &state) {
  Closing(state, 0.0f);
}
BENCHMARK(BM_VideoClosePaused_Reference)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
