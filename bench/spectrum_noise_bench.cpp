// The spectrum split view and the noise view's setters.
//
//   BM_ReferenceBlackViewFrame  the reference: a GUI frame of one black view
//                               the size of the spectrum view
//   BM_SpectrumViewFrame        the same frame with the spectrum view: a new
//                               analysis published each frame, as the audio
//                               thread does, then copied, drawn as a 256-point
//                               line, three bars and two markers; counters:
//                               x_reference and allocations per frame
//
//   BM_ReferenceSinCosFill      the reference of a setter: sin × cos over the
//                               same grid (per side)
//   BM_NoiseSetter              one noise setter at a side of 256, 1024 or
//                               2048 for Value, Perlin Fractal with 20
//                               octaves and Cellular: the pixels are
//                               recomputed inside the call, on the main
//                               thread; counter x_reference
//
// Benchmarks run in registration order, so each reference has run before
// the figures that divide by it.
#include "QVParameterAudioSpectrumSplit.h"
#include "QVParameterNoise.h"
#include "QVSpectrumView.h"
#include "Quorvane.h"

#include "v/v_Audio.h"
#include "v/v_BuiltInResources.h"
#include "v/v_GUI.h"
#include "v/v_RenderContext.h"

#include "qvbench_CountingContext.h"

#include "qvtest_AllocationCounter.h"
#include "qvtest_FakeDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 100;

// An engine whose analysis the benchmark publishes.
class BenchAudio : public v::Audio {
public:
  BenchAudio() {
    SetInstance(this);
    SetSpectrumEnabled(true);
  }
  double GetSampleRate() const override { return 48000.0; }
};

class SpectrumScene {
public:
  SpectrumScene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    app = Quorvane::GetInstance();
    if (app == nullptr)
      app = new Quorvane; // lives until the process ends, as in the program
    audio = std::make_unique<BenchAudio>();
    split = std::make_unique<QVParameterAudioSpectrumSplit>("Split", "split");
    display = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
    gui = display->GetGUI();
    ramp.resize(v::Audio::SPECTRUM_SIZE);
  }

  // Shows the spectrum view or a plain black view of its size.
  void Show(bool spectrum) {
    while (!gui->children.empty())
      gui->RemoveView(gui->children.back());
    v::GUIView *view = spectrum ? new QVSpectrumView(split.get()) : new v::GUIView;
    view->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    view->SetFrame({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)});
    gui->AddView(view);
    view->Release();
    Frame();
  }

  // One frame: a new analysis arrives, the parameter reads it, the GUI draws.
  void Frame() {
    ++frame;
    for (std::size_t i = 0; i < ramp.size(); ++i)
      ramp[i] = 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(i + frame));
    audio->PublishSpectrum(ramp.data(), ramp.size());
    split->Update();
    gui->RenderFrame();
  }

  qvbench::CountingContext context;
  Quorvane *app = nullptr;
  std::unique_ptr<BenchAudio> audio;
  std::unique_ptr<QVParameterAudioSpectrumSplit> split;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  std::vector<float> ramp;
  int frame = 0;
};

SpectrumScene &GetScene() {
  static SpectrumScene scene;
  return scene;
}

double gBlackFrameNs = 0;

double RunFrames(benchmark::State &state, bool spectrum) {
  SpectrumScene &scene = GetScene();
  scene.Show(spectrum);
  std::uint64_t allocations = 0;
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    qvtest::AllocationCounter counter;
    scene.Frame();
    allocations = counter.Count();
    elapsed += Clock::now() - start;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  return std::chrono::duration<double, std::nano>(elapsed).count() /
         static_cast<double>(state.iterations());
}

void BM_ReferenceBlackViewFrame(benchmark::State &state) {
  gBlackFrameNs = RunFrames(state, false);
}
BENCHMARK(BM_ReferenceBlackViewFrame)->Unit(benchmark::kMicrosecond);

void BM_SpectrumViewFrame(benchmark::State &state) {
  const double ns = RunFrames(state, true);
  if (gBlackFrameNs > 0)
    state.counters["x_reference"] = ns / gBlackFrameNs;
}
BENCHMARK(BM_SpectrumViewFrame)->Unit(benchmark::kMicrosecond);

// Nanoseconds of one reference fill, by side.
std::map<int, double> gFillNs;

void BM_ReferenceSinCosFill(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<float> samples(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    std::size_t i = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        samples[i++] = std::sin(float(x) * 0.2f) * std::cos(float(y) * 0.2f);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
    elapsed += Clock::now() - start;
  }
  gFillNs[side] = std::chrono::duration<double, std::nano>(elapsed).count() /
                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReferenceSinCosFill)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// Args: the side, then 0 Value, 1 Perlin Fractal (20 octaves), 2 Cellular.
void BM_NoiseSetter(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  QVParameterNoise noise("Noise", "noise");
  noise.SetResolution(side, side);
  switch (state.range(1)) {
  case 0:
    noise.SetNoiseType(NoiseGenerator::Value);
    state.SetLabel("Value");
    break;
  case 1:
    noise.SetNoiseType(NoiseGenerator::PerlinFractal);
    noise.SetFractalOctaves(20);
    state.SetLabel("PerlinFractal 20 octaves");
    break;
  default:
    noise.SetNoiseType(NoiseGenerator::Cellular);
    state.SetLabel("Cellular");
    break;
  }
  std::int32_t seed = 1;
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    // A new seed each time: an equal value would be ignored.
    noise.SetSeed(++seed);
    elapsed += Clock::now() - start;
  }
  const double ns = std::chrono::duration<double, std::nano>(elapsed).count() /
                    static_cast<double>(state.iterations());
  if (gFillNs[side] > 0)
    state.counters["x_reference"] = ns / gFillNs[side];
}
BENCHMARK(BM_NoiseSetter)
    ->ArgsProduct({{256, 1024, 2048}, {0, 1, 2}})
    ->ArgNames({"side", "type"})
    ->Unit(benchmark::kMillisecond);

} // namespace
