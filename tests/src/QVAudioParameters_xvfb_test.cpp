// The audio parameters: sample rate, spectrum split into bands with gains
// and decay, and the whole spectrum as a texture.

#include "QVModelTestSupport.h"
#include "QVParameterAudioSampleRate.h"
#include "QVParameterAudioSpectrumFull.h"
#include "QVParameterAudioSpectrumSplit.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_EventHandler.h"
#include "v/v_Preferences.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Split = QVParameterAudioSpectrumSplit;

// Keeps one log for three events, so a test can check the order in which they fire as well as how
// many there are.
struct Recorder {
  std::vector<std::string> log;
  bool OnValue(void *, v::VoidEventArg &) {
    log.push_back("value");
    return false;
  }
  bool OnSettings(void *, v::VoidEventArg &) {
    log.push_back("settings");
    return false;
  }
  bool OnMappable(void *, QVMappableFunction &function) {
    log.push_back("mappable" + std::to_string(function));
    return false;
  }
  // The handlers are bound to this recorder's address, so it must stay in place for as long as the
  // parameter can raise events.
  void Attach(QVParameter &parameter) {
    parameter.valueChanged.AddHandler(
        v::EventHandler<Recorder, v::VoidEventArg>(this, &Recorder::OnValue));
    parameter.settingsChanged.AddHandler(
        v::EventHandler<Recorder, v::VoidEventArg>(this, &Recorder::OnSettings));
    parameter.mappableValueChanged.AddHandler(
        v::EventHandler<Recorder, QVMappableFunction>(this, &Recorder::OnMappable));
  }
};

// Copies the whole uniform into four zeroed floats, so a component beyond the uniform's data reads
// as 0. The uniform may hold at most 16 bytes, and index must be below 4.
float ReadFloat(const QVParameter &parameter, std::size_t index = 0) {
  float values[4] = {};
  std::memcpy(values, parameter.GetUniform()->GetData(), parameter.GetUniform()->GetDataSize());
  return values[index];
}

class AudioParameters : public modeltest::ModelTest {
protected:
  // The new double is built before the assignment destroys the old one, so the two briefly exist
  // together. A test that needs the old one gone first resets audio itself.
  void UseAudio(double sampleRate) { audio = std::make_unique<qvtest::FakeAudio>(sampleRate); }
  void Publish(const std::vector<float> &values) {
    audio->PublishSpectrum(values.data(), values.size());
  }
  // The parameters are locals of the test bodies and are gone by now, so the audio they listen to
  // outlives them.
  void TearDown() override {
    audio.reset();
    modeltest::ModelTest::TearDown();
  }
  std::unique_ptr<qvtest::FakeAudio> audio;
};

TEST_F(AudioParameters, SampleRateFollowsTheDeviceOnTheMainThread) {
  UseAudio(48000.0);
  QVParameterAudioSampleRate rate("Audio Sample Rate", "samplerate1");
  EXPECT_EQ(ReadFloat(rate), 48000.0f);
  Recorder recorder;
  recorder.Attach(rate);
  audio->ChangeDevice(44100.0);
  // Still the old rate: the device change reaches the parameter only when DeliverEvents runs on
  // this thread.
  EXPECT_EQ(ReadFloat(rate), 48000.0f);
  DeliverEvents();
  EXPECT_EQ(ReadFloat(rate), 44100.0f);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"value"}));
}

TEST_F(AudioParameters, SwitchedOffAudioLeavesTheParametersAtRest) {
  UseAudio(48000.0);
  // Switched off before either parameter is made. The device has a rate and the spectrum is all
  // ones, so the zeros below can come only from the preference.
  app->GetConfig().SetBool(v::Pref::GeneralAudioEnable, false);
  QVParameterAudioSampleRate rate("Audio Sample Rate", "samplerate1");
  Split split("Audio Spectrum Split", "spectrum1");
  Publish(std::vector<float>(256, 1.0f));
  split.Update();
  EXPECT_EQ(ReadFloat(rate), 0.0f);
  EXPECT_EQ(split.GetSampleRate(), 0.0f);
  EXPECT_EQ(split.GetLevels(), (std::array<float, 3>{0, 0, 0}));
}

// One loud bin with huge gains lights exactly the band it belongs to.
TEST_F(AudioParameters, SplitBandsMeetAtTheBinsOfTheSplitFrequencies) {
  struct Case {
    double rate;
    int bin;
    Split::Band band;
  };
  // The default splits are 500 and 5000 Hz, and a frequency f meets bin f x 2 / rate x 256,
  // rounded to the nearest. At 48000 Hz that gives 5.33 and 53.33, so mid starts at bin 5 and high
  // at bin 53. At 44100 Hz it gives 5.80 and 58.05, so bin 5 is still low and mid starts at bin 6.
  const Case cases[] = {
      {48000, 0, Split::LOW},   {48000, 4, Split::LOW},   {48000, 5, Split::MID},
      {48000, 52, Split::MID},  {48000, 53, Split::HIGH}, {48000, 255, Split::HIGH},
      {44100, 5, Split::LOW},   {44100, 6, Split::MID},   {44100, 57, Split::MID},
      {44100, 58, Split::HIGH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, bin " << c.bin);
    UseAudio(c.rate);
    Split split("Audio Spectrum Split", "spectrum1");
    // The gains must lift one bin's share of a band's average past the limit of 1. In the widest
    // band, bins 53 to 255, the average is 0.5 / 203, and times 1000 that is about 2.5.
    split.SetScaleLow(1000.0f);
    split.SetScaleMid(1000.0f);
    split.SetScaleHigh(1000.0f);
    std::vector<float> spectrum(256, 0.0f);
    spectrum[static_cast<std::size_t>(c.bin)] = 0.5f;
    Publish(spectrum);
    split.Update();
    // The band's number is also its component in the uniform, so one loop checks the lit band and
    // the two dark ones.
    for (int band = Split::LOW; band <= Split::HIGH; ++band) {
      EXPECT_EQ(ReadFloat(split, static_cast<std::size_t>(band)), band == c.band ? 1.0f : 0.0f)
          << "band " << band;
    }
  }
}

TEST_F(AudioParameters, SplitLevelsAreBandAveragesTimesGainsLimitedToOne) {
  UseAudio(48000.0);
  Split split("Audio Spectrum Split", "spectrum1");
  std::vector<float> spectrum(256, 0.0f);
  for (int i = 0; i < 5; ++i) {
    spectrum[static_cast<std::size_t>(i)] = 0.5f; // low: 2.5 / 5 x 1
  }
  for (int i = 5; i < 53; ++i) {
    spectrum[static_cast<std::size_t>(i)] = 0.001f; // mid: 0.048 / 48 x 10
  }
  for (int i = 53; i < 256; ++i) {
    spectrum[static_cast<std::size_t>(i)] = 0.2f; // high: 0.2 x 20, limited
  }
  Publish(spectrum);
  // Attached after the setup, so the log holds only what the single Update raises.
  Recorder recorder;
  recorder.Attach(split);
  split.Update();
  EXPECT_FLOAT_EQ(ReadFloat(split, 0), 0.5f);
  EXPECT_NEAR(ReadFloat(split, 1), 0.01f, 1e-6f);
  EXPECT_EQ(ReadFloat(split, 2), 1.0f);
  // The value event comes once and first, then one mappable event per band, with functions 1 to 3
  // standing for low, mid and high.
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"value", "mappable1", "mappable2", "mappable3"}));
  EXPECT_FLOAT_EQ(split.GetMappableValue(1).x, 0.5f);
}

TEST_F(AudioParameters, LevelsRiseAtOnceAndFallByTheDecayStep) {
  struct Case {
    float decay;
    std::vector<float> levels; // after a loud frame, then silent frames
  };
  // The fall per Update is a fixed step, not a ratio: 0.125 for decay 1 and 0.027 for decay 0.5.
  // Decay 0 has no slope at all and drops to the new level at once.
  const Case cases[] = {
      {1.0f, {1.0f, 0.875f, 0.75f, 0.625f}},
      {0.5f, {1.0f, 0.973f, 0.946f, 0.919f}},
      {0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.decay);
    UseAudio(48000.0);
    Split split("Audio Spectrum Split", "spectrum1");
    split.SetDecay(c.decay);
    Publish(std::vector<float>(256, 1.0f));
    std::vector<float> seen;
    for (std::size_t frame = 0; frame < c.levels.size(); ++frame) {
      split.Update();
      seen.push_back(split.GetLevels()[Split::LOW]);
      // Published after the reading, so frame 0 sees the loud spectrum and each later frame sees
      // silence.
      Publish(std::vector<float>(256, 0.0f));
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NEAR(seen[i], c.levels[i], 1e-5f) << "frame " << i;
    }
  }
}

TEST_F(AudioParameters, NoSampleRateOrAnEmptyBandGivesZeroNotNaN) {
  // With a rate of 0 the split frequencies cannot be turned into bins, so even a full spectrum
  // must leave the levels at 0.
  UseAudio(0.0);
  {
    // Gone before the audio it listens to.
    Split unknown("Audio Spectrum Split", "spectrum1");
    Publish(std::vector<float>(256, 1.0f));
    unknown.Update();
    EXPECT_EQ(unknown.GetLevels(), (std::array<float, 3>{0, 0, 0}));
  }

  audio.reset();
  UseAudio(48000.0);
  Split empty("Audio Spectrum Split", "spectrum2");
  empty.SetSplitLowFrequency(0.0f);      // a = 0
  empty.SetSplitHighFrequency(48000.0f); // b = 512, beyond the last bin
  Publish(std::vector<float>(256, 1.0f));
  empty.Update();
  // Low ends at bin 0 and high starts beyond bin 255, so both are empty and must give 0 rather
  // than 0 / 0. Mid takes all 256 bins: an average of 1 times its gain of 10, limited to 1.
  EXPECT_EQ(empty.GetLevels()[Split::LOW], 0.0f);
  EXPECT_EQ(empty.GetLevels()[Split::MID], 1.0f);
  EXPECT_EQ(empty.GetLevels()[Split::HIGH], 0.0f);
}

TEST_F(AudioParameters, SplitSettersKeepTheOrderAndTheSampleRate) {
  UseAudio(48000.0);
  Split split("Audio Spectrum Split", "spectrum1");
  EXPECT_FLOAT_EQ(split.GetSplitLow(), 500.0f * 2.0f / 48000.0f);
  Recorder recorder;
  recorder.Attach(split);
  // The lower split cannot pass the upper one, so 9000 stops at the default 5000.
  split.SetSplitLowFrequency(9000.0f);
  EXPECT_EQ(split.GetSplitLowFrequency(), 5000.0f);
  // The upper split is limited to the sample rate. The fraction is frequency x 2 / rate, which is
  // why it reads 2 and not 1 there.
  split.SetSplitHighFrequency(96000.0f);
  EXPECT_EQ(split.GetSplitHighFrequency(), 48000.0f);
  EXPECT_FLOAT_EQ(split.GetSplitHigh(), 2.0f);
  // A fraction of 0.1 is 2400 Hz, under the lower split at 5000 Hz, so it is raised to meet that
  // one.
  split.SetSplitHigh(0.1f); // below the lower fraction
  EXPECT_FLOAT_EQ(split.GetSplitHigh(), split.GetSplitLow());
  EXPECT_FLOAT_EQ(split.GetSplitHighFrequency(), 5000.0f);
  // 0.02 x 48000 / 2 = 480 Hz.
  split.SetSplitLow(0.02f);
  EXPECT_FLOAT_EQ(split.GetSplitLowFrequency(), 480.0f);
  // One event for each of the four setter calls, including those whose value was limited.
  EXPECT_EQ(recorder.log.size(), 4u);

  recorder.log.clear();
  audio->ChangeDevice(96000.0);
  DeliverEvents();
  // A new rate keeps the frequency and recomputes the fraction: 480 Hz goes from 0.02 to 0.01.
  // That counts as one change of settings.
  EXPECT_FLOAT_EQ(split.GetSplitLow(), 480.0f * 2.0f / 96000.0f);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"settings"}));
}

TEST_F(AudioParameters, SplitFrequenciesSurviveWithoutASampleRate) {
  // No audio double exists in this test, so there is no rate to limit or convert with. Frequencies
  // are stored as given, while a fraction has no meaning in Hz and leaves the 800 untouched.
  Split split("Audio Spectrum Split", "spectrum1");
  split.SetSplitLowFrequency(800.0f);
  split.SetSplitHighFrequency(12000.0f);
  split.SetSplitLow(0.5f);
  EXPECT_EQ(split.GetSplitLowFrequency(), 800.0f);
  EXPECT_EQ(split.GetSplitHighFrequency(), 12000.0f);
}

TEST_F(AudioParameters, GainFunctionsScaleAndReportBack) {
  UseAudio(48000.0);
  Split split("Audio Spectrum Split", "spectrum1");
  Recorder recorder;
  recorder.Attach(split);
  // Functions 4 to 6 take a control value and set a gain: 0.2 x 50 = 10 for mid, and below 0.5 x
  // 10 = 5 for low and 0.5 x 100 = 50 for high. Reading the function gives the control value back,
  // not the gain.
  split.SetMappableValue(5, 0.2f);
  EXPECT_FLOAT_EQ(split.GetScale(Split::MID), 10.0f);
  EXPECT_FLOAT_EQ(split.GetMappableValue(5).x, 0.2f);
  split.SetMappableValue(4, 0.5f);
  split.SetMappableValue(6, 0.5f);
  EXPECT_FLOAT_EQ(split.GetScale(Split::LOW), 5.0f);
  EXPECT_FLOAT_EQ(split.GetScale(Split::HIGH), 50.0f);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"settings", "mappable5", "settings",
                                                    "mappable4", "settings", "mappable6"}));
  const std::vector<std::string> names = {
      "MappableFunction",      "Low Band Value",        "Mid Band Value",        "High Band Value",
      "Low Band Gain Control", "Mid Band Gain Control", "High Band Gain Control"};
  for (QVMappableFunction f = 0; f < 7; ++f) {
    EXPECT_EQ(split.GetMappableFunctionName(f), names[static_cast<std::size_t>(f)]);
  }
  // A function number outside the known ones reads as 0.
  EXPECT_EQ(split.GetMappableValue(9).x, 0.0f);
}

TEST_F(AudioParameters, FullSpectrumIsUploadedAsBytesEveryFrame) {
  UseAudio(48000.0);
  QVParameterAudioSpectrumFull full("Audio Spectrum", "spectrum1");
  EXPECT_EQ(full.GetKind(), 13);
  auto *texture = dynamic_cast<v::Texture2D *>(full.GetUniform()->GetTexture());
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->GetResource(), nullptr);
  // 16 x 16 gives one texel per spectrum bin, stored row by row: bin 17 is row 1, column 1.
  EXPECT_EQ(texture->GetWidth(), 16);
  EXPECT_EQ(texture->GetHeight(), 16);
  EXPECT_EQ(texture->GetFormat(), v::TextureFormat::A8);
  EXPECT_EQ(texture->GetSamplerState(), (v::SamplerState{0, 0, 1, 1, 0}));
  Recorder recorder;
  recorder.Attach(full);

  full.Update();
  EXPECT_EQ(texture->GetResource()->GetPixels()[17], 0) << "silence";
  std::vector<float> spectrum(256, 0.0f);
  spectrum[17] = 0.5f;
  spectrum[255] = 1.0f;
  Publish(spectrum);
  full.Update();
  // The same spectrum again: the value event is still raised, so three Updates log three events.
  full.Update();
  const std::uint8_t *pixels = texture->GetResource()->GetPixels();
  // 0.5 x 255 = 127.5, and the fraction is cut off, not rounded up.
  EXPECT_EQ(pixels[17], 127); // column 1 of row 1
  EXPECT_EQ(pixels[255], 255);
  EXPECT_EQ(pixels[16], 0);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"value", "value", "value"}));

  const std::string id = texture->GetResource()->GetId();
  std::unique_ptr<QVParameterAudioSpectrumFull> gone =
      std::make_unique<QVParameterAudioSpectrumFull>("Audio Spectrum", "spectrum2");
  // The id is copied out while the parameter lives, because the lookup after its deletion needs
  // it. Each parameter has a texture resource of its own and takes it out of the registry when it
  // goes.
  const std::string goneId =
      static_cast<v::Texture2D *>(gone->GetUniform()->GetTexture())->GetResource()->GetId();
  EXPECT_NE(goneId, id);
  gone.reset();
  EXPECT_FALSE(v::Resources::GetInstance().HasResource(goneId));
}

} // namespace
