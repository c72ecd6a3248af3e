// Cost of filling a 256 × 256 noise texture, per sample and per fill: the
// noise parameter does this on the main thread inside every setter, so a
// slider drag pays one fill per step.
//
// Reference in the same run: one sin and one cos per sample over the same
// grid (the cheapest "procedural" pattern a reader can picture). Each noise
// benchmark reports its per-sample time as a multiple of that reference in
// the counter "x_sincos"; the reference runs first because benchmarks run in
// registration order.
#include "NoiseGenerator.h"
#include "QVParameterNoise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr double kSamples = double(kSide) * kSide;

// Nanoseconds per sample of the reference, set when it has run.
double gReferenceNs = 0;

using Clock = std::chrono::steady_clock;

double NsPerSample(Clock::duration elapsed, benchmark::IterationCount iterations) {
  return std::chrono::duration<double, std::nano>(elapsed).count() /
         (double(iterations) * kSamples);
}

void Report(benchmark::State &state, Clock::duration elapsed) {
  const double ns = NsPerSample(elapsed, state.iterations());
  state.counters["ns_per_sample"] = ns;
  if (gReferenceNs > 0)
    state.counters["x_sincos"] = ns / gReferenceNs;
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_ReferenceSinCos(benchmark::State &state) {
  std::vector<float> samples(kSide * kSide);
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    std::size_t i = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x)
        samples[i++] = std::sin(float(x) * 0.2f) * std::cos(float(y) * 0.2f);
    }
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
    elapsed += Clock::now() - start;
  }
  gReferenceNs = NsPerSample(elapsed, state.iterations());
  Report(state, elapsed);
}
BENCHMARK(BM_ReferenceSinCos)->Unit(benchmark::kMicrosecond);

const char *const kTypeNames[] = {"Value",   "ValueFractal",   "Perlin",   "PerlinFractal",
                                  "Simplex", "SimplexFractal", "Cellular", "WhiteNoise",
                                  "Cubic",   "CubicFractal"};

// The generator alone: GetNoise over the grid, as the parameter calls it,
// at the parameter's frequency and the generator's default fractal and
// cellular settings. Arg: the noise type; 10 is cellular with the
// two-distance result Distance2Add.
void BM_GeneratorFill(benchmark::State &state) {
  NoiseGenerator generator;
  generator.frequency = 0.2f;
  const int arg = static_cast<int>(state.range(0));
  if (arg == 10) {
    generator.noiseType = NoiseGenerator::Cellular;
    generator.cellularReturnType = NoiseGenerator::Distance2Add;
    state.SetLabel("Cellular Distance2Add");
  } else {
    generator.noiseType = static_cast<NoiseGenerator::NoiseType>(arg);
    state.SetLabel(kTypeNames[arg]);
  }
  std::vector<float> samples(kSide * kSide);
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    std::size_t i = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x)
        samples[i++] = generator.GetNoise(float(x), float(y));
    }
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
    elapsed += Clock::now() - start;
  }
  float spread = 0;
  for (float s : samples)
    spread = std::max(spread, std::fabs(s - samples[0]));
  if (!(spread > 0))
    state.SkipWithError("the fill is constant");
  Report(state, elapsed);
}
BENCHMARK(BM_GeneratorFill)->DenseRange(0, 10)->ArgName("type")->Unit(benchmark::kMicrosecond);

// What one setter call costs the main thread: a full regeneration of a
// 256 × 256 noise parameter, normalisation to bytes included (the seed
// alternates so every call really regenerates).
void BM_ParameterRegenerate(benchmark::State &state) {
  QVParameterNoise noise("Noise", "noise1");
  noise.SetResolution(kSide, kSide);
  const int type = static_cast<int>(state.range(0));
  noise.SetNoiseType(type);
  state.SetLabel(kTypeNames[type]);
  std::int32_t seed = 1;
  Clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    noise.SetSeed(seed);
    seed ^= 3;
    benchmark::DoNotOptimize(noise.GetPixels().data());
    elapsed += Clock::now() - start;
  }
  if (noise.GetWidth() != kSide || noise.GetPixels().size() != kSamples)
    state.SkipWithError("the parameter is not 256 x 256");
  Report(state, elapsed);
}
BENCHMARK(BM_ParameterRegenerate)->DenseRange(0, 9)->ArgName("type")->Unit(benchmark::kMillisecond);

} // namespace
