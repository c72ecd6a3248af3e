// A camera frame's conversion to NV12 on the capture thread at 1080p: YUYV
// through libswscale and MJPEG through libavcodec, against the copy of an
// NV12 frame of the same size (the reference: what any hand-off costs).
// Synthetic frames stand in for a camera's, so no camera is needed.

#include "v/native/v_NV12Converter_FFMPEG.h"

#include "qvtest_MediaFiles.h"

#include <linux/videodev2.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture with gradients and some detail, so the JPEG is about as large
// as a webcam's at 1080p (a few hundred kilobytes).
std::uint8_t Pattern(int x, int y, int salt) {
  return static_cast<std::uint8_t>((x / 8 + y / 5 + ((x ^ y) & 15) + salt) & 0xFF);
}

std::vector<std::uint8_t> YUYVFrame() {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 2);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * 2; ++x) {
      frame[static_cast<std::size_t>(y) * kWidth * 2 + x] = Pattern(x, y, 0);
    }
  }
  return frame;
}

std::vector<std::uint8_t> JPEGFrame() {
  return qvtest::EncodeJPEG(kWidth, kHeight, 6, [](int plane, int x, int y) {
    return Pattern(x, y, plane * 50);
  });
}

void Convert(benchmark::State &state, std::uint32_t pixelFormat,
             const std::vector<std::uint8_t> &frame) {
  v::native::NV12Converter converter;
  if (frame.empty() || !converter.Init(pixelFormat, kWidth, kHeight, 0, kHeight)) {
    state.SkipWithError("no frame or no conversion");
    return;
  }
  v::CaptureSample sample;
  for (auto _ : state) {
    if (!converter.Convert(frame.data(), frame.size(), sample)) {
      state.SkipWithError("conversion failed");
      return;
    }
    benchmark::DoNotOptimize(sample.bytes.data());
  }
  state.counters["input_bytes"] = static_cast<double>(frame.size());
}

void BM_CameraNV12Copy_Reference(benchmark::State &state) {
  Convert(state, V4L2_PIX_FMT_NV12,
          std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 3 / 2, 77));
}
BENCHMARK(BM_CameraNV12Copy_Reference)->Unit(benchmark::kMillisecond);

void BM_CameraYUYVToNV12(benchmark::State &state) {
  Convert(state, V4L2_PIX_FMT_YUYV, YUYVFrame());
}
BENCHMARK(BM_CameraYUYVToNV12)->Unit(benchmark::kMillisecond);

void BM_CameraMJPEGToNV12(benchmark::State &state) {
  Convert(state, V4L2_PIX_FMT_MJPEG, JPEGFrame());
}
BENCHMARK(BM_CameraMJPEGToNV12)->Unit(benchmark::kMillisecond);

} // namespace
