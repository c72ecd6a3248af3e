#include "v/v_Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

class TestAudio : public v::Audio {
public:
  double GetSampleRate() const override { return 48000.0; }
};

std::vector<float> Filled(float value, std::size_t count = v::Audio::SPECTRUM_SIZE) {
  return std::vector<float>(count, value);
}

TEST(Audio, InstalledEngineIsTheInstanceUntilItIsDestroyed) {
  EXPECT_EQ(v::Audio::GetInstance(), nullptr);
  {
    TestAudio audio;
    v::Audio::SetInstance(&audio);
    EXPECT_EQ(v::Audio::GetInstance(), &audio);
  }
  EXPECT_EQ(v::Audio::GetInstance(), nullptr);
}

TEST(Audio, SpectrumIsZeroUntilAnAnalysisIsPublishedWhileEnabled) {
  TestAudio audio;
  for (float value : audio.GetSpectrum()) {
    EXPECT_EQ(value, 0.0f);
  }
  const std::vector<float> half = Filled(0.5f);
  audio.PublishSpectrum(half.data(), half.size());
  EXPECT_EQ(audio.GetSpectrum()[7], 0.0f) << "analysis is off at first";
  audio.SetSpectrumEnabled(true);
  audio.PublishSpectrum(half.data(), half.size());
  EXPECT_EQ(audio.GetSpectrum()[7], 0.5f);
  EXPECT_EQ(audio.GetSpectrum()[255], 0.5f) << "a second read sees the same analysis";
}

TEST(Audio, PublishedValuesAreLimitedToTheUnitRange) {
  TestAudio audio;
  audio.SetSpectrumEnabled(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> values = {-1.0f, 2.0f, nan, 0.25f};
  audio.PublishSpectrum(values.data(), values.size());
  const v::Audio::Spectrum &spectrum = audio.GetSpectrum();
  EXPECT_EQ(spectrum[0], 0.0f);
  EXPECT_EQ(spectrum[1], 1.0f);
  EXPECT_EQ(spectrum[2], 0.0f);
  EXPECT_EQ(spectrum[3], 0.25f);
  EXPECT_EQ(spectrum[4], 0.0f) << "missing values read 0";
}

TEST(Audio, SwitchingAnalysisOffLeavesAZeroSpectrum) {
  TestAudio audio;
  audio.SetSpectrumEnabled(true);
  const std::vector<float> full = Filled(1.0f);
  audio.PublishSpectrum(full.data(), full.size());
  audio.PublishSpectrum(full.data(), full.size()); // one not yet taken
  audio.SetSpectrumEnabled(false);
  EXPECT_EQ(audio.GetSpectrum()[0], 0.0f);
  audio.SetSpectrumEnabled(true);
  EXPECT_EQ(audio.GetSpectrum()[0], 0.0f) << "on again starts from zero";
}

// The writer publishes analyses whose values are all equal; a torn read
// would show two different values in one spectrum.
TEST(Audio, ReaderNeverSeesTwoAnalysesMixed) {
  TestAudio audio;
  audio.SetSpectrumEnabled(true);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::vector<float> values(v::Audio::SPECTRUM_SIZE);
    for (int k = 0; !stop.load(); ++k) {
      const float value = static_cast<float>(k % 1000) / 1000.0f;
      std::fill(values.begin(), values.end(), value);
      audio.PublishSpectrum(values.data(), values.size());
    }
  });
  int mixed = 0;
  int changes = 0;
  float previous = -1.0f;
  for (int read = 0; read < 200000; ++read) {
    const v::Audio::Spectrum &spectrum = audio.GetSpectrum();
    for (float value : spectrum) {
      if (value != spectrum[0]) {
        ++mixed;
        break;
      }
    }
    if (spectrum[0] != previous) {
      ++changes;
      previous = spectrum[0];
    }
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(changes, 1) << "the reader did see new analyses";
}

} // namespace
