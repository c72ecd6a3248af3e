#include "v/v_Audio.h"

#include "qvtest_FakeAudioDevice.h"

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

// An engine with the base's own sample rate.
class TestAudioDefaultRate : public v::Audio {};

std::vector<float> Filled(float value, std::size_t count = v::Audio::SPECTRUM_SIZE) {
  return std::vector<float>(count, value);
}

TEST(Audio, InstalledEngineIsTheInstanceUntilItIsDestroyed) {
  EXPECT_EQ(v::Audio::FindInstance(), nullptr);
  {
    TestAudio audio;
    v::Audio::SetInstance(&audio);
    EXPECT_EQ(v::Audio::GetInstance(), &audio);
    EXPECT_EQ(v::Audio::FindInstance(), &audio);
  }
  EXPECT_EQ(v::Audio::FindInstance(), nullptr);
}

// The default engine: made on the first request, once, and silent until
// someone opens a device through its manager.
TEST(Audio, TheFirstRequestMakesTheDefaultEngineWithoutOpeningADevice) {
  ASSERT_EQ(v::Audio::FindInstance(), nullptr);
  v::Audio *engine = v::Audio::GetInstance();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(v::Audio::GetInstance(), engine);
  EXPECT_EQ(v::Audio::FindInstance(), engine);
  EXPECT_EQ(engine->deviceManager->getCurrentAudioDevice(), nullptr);
  EXPECT_EQ(engine->GetSampleRate(), 0.0) << "no device was ever opened";
  EXPECT_FALSE(engine->IsSpectrumEnabled());

  // An installed engine takes its place while it lives; then it is back.
  {
    TestAudio audio;
    v::Audio::SetInstance(&audio);
    EXPECT_EQ(v::Audio::GetInstance(), &audio);
  }
  EXPECT_EQ(v::Audio::GetInstance(), engine) << "made once, never a second";
  v::Audio::SetInstance(nullptr);
  EXPECT_EQ(v::Audio::GetInstance(), engine);

  // The dependency's shutdown (the application's exit) takes it down.
  juce::DeletedAtShutdown::deleteAll();
  EXPECT_EQ(v::Audio::FindInstance(), nullptr);
  EXPECT_NE(v::Audio::GetInstance(), nullptr) << "a later request makes a new one";
  juce::DeletedAtShutdown::deleteAll();
}

TEST(Audio, TheDefaultEngineOffersTheALSADeviceTypeAndStillOpensNothing) {
  v::Audio *engine = v::Audio::GetInstance();
  ASSERT_NE(engine, nullptr);
  juce::StringArray names;
  for (const juce::AudioIODeviceType *type : engine->deviceManager->getAvailableDeviceTypes())
    names.add(type->getTypeName());
  EXPECT_TRUE(names.contains("ALSA")) << names.joinIntoString(", ");
  EXPECT_EQ(engine->deviceManager->getCurrentAudioDevice(), nullptr);
  juce::DeletedAtShutdown::deleteAll();
}

TEST(Audio, GetSampleRateReadsTheOpenDevicesRate) {
  TestAudioDefaultRate audio;
  audio.deviceManager->addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
  EXPECT_EQ(audio.GetSampleRate(), 0.0);
  audio.deviceManager->setCurrentAudioDeviceType("Fake", true);
  auto setup = audio.deviceManager->getAudioDeviceSetup();
  setup.sampleRate = 44100.0;
  ASSERT_TRUE(audio.deviceManager->setAudioDeviceSetup(setup, true).isEmpty());
  EXPECT_EQ(audio.GetSampleRate(), 44100.0);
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

namespace juce {
// The dependency's dispatcher of one pending message, as the main loop uses it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

// The dependency's message queue for one test, drained as the main loop
// drains it each pass.
class AudioDeviceChangeTest : public ::testing::Test {
protected:
  void SetUp() override { juce::MessageManager::getInstance(); }
  void TearDown() override {
    Drain();
    juce::MessageManager::deleteInstance();
  }
  static void Drain() {
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }
};

struct ChangeCounter {
  int count = 0;
  void *sender = nullptr;
  bool On(void *from, v::VoidEventArg &) {
    ++count;
    sender = from;
    return false;
  }
};

TEST_F(AudioDeviceChangeTest, DeviceManagerChangesFireDeviceChangedEventOnDispatch) {
  TestAudio audio;
  ChangeCounter changes;
  audio.deviceChangedEvent.AddHandler(v::EventHandler<ChangeCounter, v::VoidEventArg>(&changes, &ChangeCounter::On));
  juce::AudioDeviceManager &manager = *audio.deviceManager;
  manager.addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
  manager.setCurrentAudioDeviceType("Fake", true);
  ASSERT_NE(manager.getCurrentAudioDevice(), nullptr);
  EXPECT_EQ(changes.count, 0) << "the broadcast is posted, not delivered at once";
  Drain();
  EXPECT_GE(changes.count, 1);
  EXPECT_EQ(changes.sender, &audio);

  const int before = changes.count;
  juce::AudioDeviceManager::AudioDeviceSetup setup = manager.getAudioDeviceSetup();
  setup.bufferSize = 256;
  EXPECT_TRUE(manager.setAudioDeviceSetup(setup, true).isEmpty());
  Drain();
  EXPECT_GT(changes.count, before);
  EXPECT_EQ(manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
}

TEST_F(AudioDeviceChangeTest, AnEngineOpensNoDeviceByItself) {
  TestAudio audio;
  EXPECT_EQ(audio.deviceManager->getCurrentAudioDevice(), nullptr);
  audio.deviceManager->addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
  EXPECT_EQ(audio.deviceManager->getAvailableDeviceTypes().size(), 1);
}

} // namespace
