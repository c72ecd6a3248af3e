#pragma once

// An audio device type for the audio dependency's device manager that needs
// no sound card: devices open at once, report the rates and buffer sizes the
// test gives them, and start without calling back.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <utility>

namespace qvtest {

struct FakeAudioSpec {
  juce::StringArray outputs{"Out A", "Out B"};
  juce::StringArray inputs{"In A"};
  juce::StringArray outputChannels{"Left", "Right"};
  juce::StringArray inputChannels{"Mic 1", "Mic 2"};
  juce::Array<double> rates{44100.0, 48000.0};
  juce::Array<int> bufferSizes{64, 128, 256, 512};
};

class FakeAudioDevice final : public juce::AudioIODevice {
public:
  FakeAudioDevice(const juce::String &name, const FakeAudioSpec &spec)
      : juce::AudioIODevice(name, "Fake"), spec_(spec) {}

  juce::StringArray getOutputChannelNames() override { return spec_.outputChannels; }
  juce::StringArray getInputChannelNames() override { return spec_.inputChannels; }
  juce::Array<double> getAvailableSampleRates() override { return spec_.rates; }
  juce::Array<int> getAvailableBufferSizes() override { return spec_.bufferSizes; }
  int getDefaultBufferSize() override { return spec_.bufferSizes.getLast(); }
  juce::String open(const juce::BigInteger &inputs, const juce::BigInteger &outputs, double rate,
                    int bufferSize) override {
    activeInputs_ = inputs;
    activeOutputs_ = outputs;
    rate_ = rate > 0 ? rate : spec_.rates.getLast();
    bufferSize_ = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
    open_ = true;
    return {};
  }
  void close() override { open_ = playing_ = false; }
  bool isOpen() override { return open_; }
  void start(juce::AudioIODeviceCallback *) override { playing_ = true; }
  void stop() override { playing_ = false; }
  bool isPlaying() override { return playing_; }
  juce::String getLastError() override { return {}; }
  int getCurrentBufferSizeSamples() override { return bufferSize_; }
  double getCurrentSampleRate() override { return rate_; }
  int getCurrentBitDepth() override { return 32; }
  juce::BigInteger getActiveOutputChannels() const override { return activeOutputs_; }
  juce::BigInteger getActiveInputChannels() const override { return activeInputs_; }
  int getOutputLatencyInSamples() override { return 0; }
  int getInputLatencyInSamples() override { return 0; }

private:
  FakeAudioSpec spec_;
  juce::BigInteger activeInputs_;
  juce::BigInteger activeOutputs_;
  double rate_ = 0.0;
  int bufferSize_ = 0;
  bool open_ = false;
  bool playing_ = false;
};

class FakeAudioDeviceType final : public juce::AudioIODeviceType {
public:
  explicit FakeAudioDeviceType(FakeAudioSpec spec = {}, const juce::String &name = "Fake")
      : juce::AudioIODeviceType(name), spec_(std::move(spec)) {}

  void scanForDevices() override {}
  juce::StringArray getDeviceNames(bool wantInputNames) const override {
    return wantInputNames ? spec_.inputs : spec_.outputs;
  }
  int getDefaultDeviceIndex(bool) const override { return 0; }
  int getIndexOfDevice(juce::AudioIODevice *device, bool asInput) const override {
    return device == nullptr ? -1 : getDeviceNames(asInput).indexOf(device->getName());
  }
  bool hasSeparateInputsAndOutputs() const override { return true; }
  juce::AudioIODevice *createDevice(const juce::String &outputName, const juce::String &inputName) override {
    const juce::String name = outputName.isNotEmpty() ? outputName : inputName;
    if (name.isEmpty())
      return nullptr;
    return new FakeAudioDevice(name, spec_);
  }

private:
  FakeAudioSpec spec_;
};

} // namespace qvtest
