// The audio engine, each figure against a reference in the same run:
// - getNextAudioBlock at 128 and 2048 samples (input analysed; and with a
//   file playing): median and 99.9th percentile per call, against the
//   engine's own 512-point transform alone; allocations on the audio thread
//   after warm-up (every allocation goes through the counting malloc below),
//   and on the first 2048-sample block, whose FIFO must grow;
// - the 512-point magnitude spectrum with the engine's transform, FFTW's
//   real-to-complex plan and KissFFT's real transform, against FFTW (a
//   ratio above 3 is flagged);
// - input to spectrum on the main thread: a tone starts at the device while
//   it delivers 128-sample blocks in real time and a 60 Hz main loop reads
//   the spectrum; the time until a frame sees it, against the 512 samples
//   an analysis needs.

#include "v/v_Audio.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fftr.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// --- Counting malloc: glibc's own allocator underneath, counted per thread
// while a scope asks for it.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
}

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;

void Count() {
  if (counting)
    ++allocations;
}

// Allocations of this thread while it lives.
class AllocationCount {
public:
  AllocationCount() {
    allocations = 0;
    counting = true;
  }
  ~AllocationCount() { counting = false; }
  long Get() const { return allocations; }
};
} // namespace

extern "C" {
void *malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
  Count();
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : 12; // ENOMEM
}
void *aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
}

namespace {

constexpr double kRate = 48000.0;
constexpr int kN = 512;

std::vector<float> Sine(std::size_t count, double hz, std::size_t first = 0) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(first + i) / kRate));
  return out;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

// Mean seconds of the engine's transform over one 512-sample block.
double TransformSeconds() {
  juce::dsp::FFT fft(9);
  std::vector<float> data(2 * kN);
  const std::vector<float> input = Sine(kN, 1000.0);
  const int runs = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    std::copy(input.begin(), input.end(), data.begin());
    fft.performFrequencyOnlyForwardTransform(data.data(), false);
    benchmark::DoNotOptimize(data.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

std::string WriteTone() {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/qv_audio_bench_tone.wav";
  const juce::File file(juce::String::fromUTF8(path.c_str()));
  file.deleteFile();
  auto *stream = new juce::FileOutputStream(file);
  juce::WavAudioFormat wav;
  std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, kRate, 2, 24, {}, 0));
  const std::vector<float> sine = Sine(static_cast<std::size_t>(kRate), 468.75);
  juce::AudioBuffer<float> buffer(2, static_cast<int>(sine.size()));
  for (int c = 0; c < 2; ++c)
    buffer.copyFrom(c, 0, sine.data(), static_cast<int>(sine.size()));
  writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
  return path;
}

// One run per state: arg 0 the block size, arg 1 whether a file plays.
void BM_GetNextAudioBlock(benchmark::State &state) {
  const int block = static_cast<int>(state.range(0));
  const bool file = state.range(1) != 0;
  const double transform = TransformSeconds();
  for (auto _ : state) {
    v::Audio audio;
    audio.SetSpectrumEnabled(true);
    audio.SetLooping(true);
    audio.prepareToPlay(block, kRate);
    if (file)
      audio.LoadFile(WriteTone());
    juce::AudioBuffer<float> buffer(2, block);
    const int blocks = std::max(500, 400000 / block);
    std::vector<double> seconds;
    seconds.reserve(static_cast<std::size_t>(blocks));
    long firstBlockAllocations = 0;
    long later = 0;
    for (int b = 0; b < blocks; ++b) {
      const std::vector<float> input = Sine(static_cast<std::size_t>(block), 1000.0,
                                            static_cast<std::size_t>(b * block));
      for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, input.data(), block);
      const juce::AudioSourceChannelInfo info(buffer);
      AllocationCount count;
      const auto start = std::chrono::steady_clock::now();
      audio.getNextAudioBlock(info);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (b == 0)
        firstBlockAllocations = count.Get();
      else if (b >= 16)
        later += count.Get();
      if (file && b % 16 == 15) // real time for the read-ahead
        std::this_thread::sleep_for(std::chrono::microseconds(block * 1000000 / 48000 * 16 / 8));
    }
    const double p50 = Percentile(seconds, 0.5);
    const double p999 = Percentile(seconds, 0.999);
    state.counters["p50_us"] = p50 * 1e6;
    state.counters["p99.9_us"] = p999 * 1e6;
    state.counters["transform_us"] = transform * 1e6;
    state.counters["p50/transform"] = p50 / transform;
    state.counters["p99.9/transform"] = p999 / transform;
    state.counters["first_block_allocs"] = static_cast<double>(firstBlockAllocations);
    state.counters["allocs_after_warmup"] = static_cast<double>(later);
    state.counters["fifo"] = static_cast<double>(audio.GetSampleBufferCapacity());
    audio.UnloadFile();
  }
}
BENCHMARK(BM_GetNextAudioBlock)
    ->Args({128, 0})
    ->Args({2048, 0})
    ->Args({128, 1})
    ->Args({2048, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- The 512-point magnitude spectrum three ways ---

double FFTWSeconds() {
  float *in = fftwf_alloc_real(kN);
  fftwf_complex *out = fftwf_alloc_complex(kN / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
  const std::vector<float> input = Sine(kN, 1000.0);
  std::vector<float> magnitudes(kN / 2);
  const int runs = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    std::copy(input.begin(), input.end(), in);
    fftwf_execute(plan);
    for (int k = 0; k < kN / 2; ++k)
      magnitudes[static_cast<std::size_t>(k)] = std::hypot(out[k][0], out[k][1]);
    benchmark::DoNotOptimize(magnitudes.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
  return seconds;
}

double KissSeconds() {
  kiss_fftr_cfg config = kiss_fftr_alloc(kN, 0, nullptr, nullptr);
  const std::vector<float> input = Sine(kN, 1000.0);
  std::vector<kiss_fft_cpx> out(kN / 2 + 1);
  std::vector<float> magnitudes(kN / 2);
  const int runs = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    kiss_fftr(config, input.data(), out.data());
    for (int k = 0; k < kN / 2; ++k)
      magnitudes[static_cast<std::size_t>(k)] = std::hypot(out[static_cast<std::size_t>(k)].r, out[static_cast<std::size_t>(k)].i);
    benchmark::DoNotOptimize(magnitudes.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  kiss_fftr_free(config);
  return seconds;
}

void BM_Transform512(benchmark::State &state) {
  for (auto _ : state) {
    const double fftw = FFTWSeconds();
    const double juce = TransformSeconds();
    const double kiss = KissSeconds();
    state.counters["engine_us"] = juce * 1e6;
    state.counters["fftw_us"] = fftw * 1e6;
    state.counters["kissfft_us"] = kiss * 1e6;
    state.counters["engine/fftw"] = juce / fftw;
    state.counters["kissfft/fftw"] = kiss / fftw;
    if (juce > 3.0 * fftw)
      state.SetLabel("FLAGGED: the engine's transform is more than 3x FFTW's");
  }
}
BENCHMARK(BM_Transform512)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Input to spectrum on the main thread ---

// A device thread delivers 128-sample blocks on the wall clock (2.67 ms
// each); silence, then a unit tone at bin 20 from a chosen block on. The
// main thread reads the spectrum once per 16.7 ms frame. Milliseconds from
// the tone's first sample reaching the engine to the first frame whose
// spectrum shows it (bin 20 above 0.5), averaged over starts spread over a
// frame.
void BM_InputToSpectrum(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  const auto blockPeriod = std::chrono::nanoseconds(128LL * 1000000000LL / 48000);
  const auto framePeriod = std::chrono::nanoseconds(1000000000LL / 60);
  std::vector<double> latencies;
  for (auto _ : state) {
    for (int run = 0; run < 12; ++run) {
      v::Audio audio;
      audio.SetSpectrumEnabled(true);
      audio.prepareToPlay(128, kRate);
      std::atomic<bool> stop{false};
      std::atomic<Clock::rep> toneAt{0};
      const int toneBlock = 30 + run; // starts spread over a frame
      std::thread device([&] {
        juce::AudioBuffer<float> buffer(1, 128);
        auto next = Clock::now();
        for (int b = 0; !stop.load(); ++b) {
          const std::vector<float> input =
              b >= toneBlock ? Sine(128, 20 * kRate / kN, static_cast<std::size_t>(b) * 128)
                             : std::vector<float>(128, 0.0f);
          buffer.copyFrom(0, 0, input.data(), 128);
          if (b == toneBlock)
            toneAt = Clock::now().time_since_epoch().count();
          audio.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
          next += blockPeriod;
          std::this_thread::sleep_until(next);
        }
      });
      auto frame = Clock::now();
      for (int f = 0; f < 120; ++f) {
        frame += framePeriod;
        std::this_thread::sleep_until(frame);
        const Clock::rep started = toneAt.load();
        if (started != 0 && audio.GetSpectrum()[20] > 0.5f) {
          latencies.push_back(std::chrono::duration<double, std::milli>(
                                  Clock::now() - Clock::time_point(Clock::duration(started)))
                                  .count());
          break;
        }
      }
      stop = true;
      device.join();
    }
  }
  double mean = 0.0;
  for (double l : latencies)
    mean += l;
  mean /= static_cast<double>(std::max<std::size_t>(1, latencies.size()));
  const double analysisMs = 1000.0 * kN / kRate;
  state.counters["latency_ms"] = mean;
  state.counters["max_ms"] = latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
  state.counters["analysis_window_ms"] = analysisMs;
  state.counters["latency/window"] = mean / analysisMs;
  state.counters["seen"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_InputToSpectrum)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
