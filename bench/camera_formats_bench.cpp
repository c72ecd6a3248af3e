// How long the main thread waits for a camera's formats the first time it
// asks (the monitor opens the camera on its thread and lists it), against the
// same listing of a scripted camera with a typical table (the reference: our
// own work without the device). The camera case runs only where a capture
// node exists.

#include "v/native/v_CaptureSource_V4L2.h"
#include "v/native/v_WebcamDeviceMonitor_V4L2.h"

#include "qvtest_ScriptedV4L2.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A webcam's table: two uncompressed and one MJPG format, eight sizes each,
// three discrete rates a size.
std::shared_ptr<qvtest::ScriptedV4L2Io> TypicalCamera() {
  auto io = std::make_shared<qvtest::ScriptedV4L2Io>();
  qvtest::ScriptedNode node;
  node.path = "/dev/video0";
  node.card = "Typical";
  const std::uint32_t sizes[][2] = {{160, 120},  {320, 240},  {640, 480},   {800, 600},
                                    {1024, 768}, {1280, 720}, {1600, 1200}, {1920, 1080}};
  for (std::uint32_t pixelFormat : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_MJPEG}) {
    qvtest::ScriptedFormat format;
    format.pixelFormat = pixelFormat;
    for (const auto &size : sizes) {
      format.sizes.push_back({size[0], size[1], {{1, 30}, {1, 15}, {1, 5}}, {}});
    }
    node.formats.push_back(format);
  }
  io->nodes = {node};
  return io;
}

void FirstListing(benchmark::State &state,
                  const std::function<std::shared_ptr<v::CaptureSource>()> &makeSource) {
  std::size_t formats = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v::WebcamDeviceMonitor_V4L2 monitor(makeSource());
    if (monitor.GetDevices().empty()) {
      state.SkipWithError("no video capture node on this machine");
      return;
    }
    state.ResumeTiming();
    formats = monitor.GetDeviceFormats("").size();
    benchmark::DoNotOptimize(formats);
  }
  state.counters["formats"] = static_cast<double>(formats);
}

void BM_CameraFormatsFirstListing_Scripted(benchmark::State &state) {
  std::shared_ptr<qvtest::ScriptedV4L2Io> io = TypicalCamera();
  FirstListing(state, [io] {
    return std::make_shared<v::native::CaptureSource_V4L2>(
        *io, [](std::vector<v::native::V4L2Node> &nodes) {
          nodes = {{"/dev/video0", "", ""}};
          return 0;
        });
  });
}
BENCHMARK(BM_CameraFormatsFirstListing_Scripted)->Unit(benchmark::kMillisecond);

void BM_CameraFormatsFirstListing_Camera(benchmark::State &state) {
  FirstListing(state, [] { return std::make_shared<v::native::CaptureSource_V4L2>(); });
}
BENCHMARK(BM_CameraFormatsFirstListing_Camera)->Unit(benchmark::kMillisecond);

} // namespace
