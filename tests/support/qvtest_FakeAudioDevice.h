#pragma once

// An audio device type for the audio dependency's device manager that needs
// no sound card: devices open at once, report the rates and buffer sizes the
// test gives them, and start without calling back. A test runs one block
// through the started device's callback with RunBlock, as a sound card's
// thread would, and reads what the manager put out.

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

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
  void close() override {
    stop();
    open_ = false;
  }
  bool isOpen() override { return open_; }
  // As a sound card's device does, the callback hears of the start and the
  // stop.
  void start(juce::AudioIODeviceCallback *callback) override {
    if (callback != nullptr)
      callback->audioDeviceAboutToStart(this);
    callback_ = callback;
    playing_ = true;
  }
  void stop() override {
    juce::AudioIODeviceCallback *callback = callback_;
    playing_ = false;
    callback_ = nullptr;
    if (callback != nullptr)
      callback->audioDeviceStopped();
  }

  // One block of `samples` through the callback of the started device: every
  // input channel holds `input`, the outputs start silent. The loudest
  // output sample (absolute), or -1 when the device is not started.
  float RunBlock(int samples, float input = 0.0f) {
    return RunBlock(std::vector<float>(static_cast<std::size_t>(samples), input));
  }
  // The same with every input channel holding `input`, one block of its
  // size.
  float RunBlock(const std::vector<float> &input) {
    if (!playing_ || callback_ == nullptr)
      return -1.0f;
    const int samples = static_cast<int>(input.size());
    const int ins = static_cast<int>(spec_.inputChannels.size());
    const int outs = static_cast<int>(spec_.outputChannels.size());
    std::vector<std::vector<float>> inData(static_cast<std::size_t>(ins), input);
    std::vector<std::vector<float>> outData(static_cast<std::size_t>(outs),
                                            std::vector<float>(static_cast<std::size_t>(samples), 0.0f));
    std::vector<const float *> inPointers;
    for (auto &channel : inData)
      inPointers.push_back(channel.data());
    std::vector<float *> outPointers;
    for (auto &channel : outData)
      outPointers.push_back(channel.data());
    callback_->audioDeviceIOCallbackWithContext(inPointers.data(), ins, outPointers.data(), outs,
                                                samples, {});
    float peak = 0.0f;
    for (const auto &channel : outData)
      for (float v : channel)
        peak = std::max(peak, std::fabs(v));
    return peak;
  }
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
  juce::AudioIODeviceCallback *callback_ = nullptr;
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
