#include "v/v_Audio.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace v {

namespace {
std::atomic<Audio *> installed{nullptr};
// The default engine: made once, under `creation`, and kept until the
// dependency's shutdown (the application's exit), which closes its device
// in order instead of leaving it to the end of the process.
std::mutex creation;
Audio *defaultEngine = nullptr;
std::atomic<bool> constructing{false};

class DefaultEngineOwner final : public juce::DeletedAtShutdown {
public:
  ~DefaultEngineOwner() override {
    const std::lock_guard<std::mutex> lock(creation);
    delete defaultEngine; // uninstalls itself
    defaultEngine = nullptr;
  }
};
} // namespace

Audio *Audio::GetInstance() {
  if (Audio *audio = installed.load())
    return audio;
  // A call from inside the default engine's construction would wait for
  // itself.
  if (constructing.load())
    return nullptr;
  const std::lock_guard<std::mutex> lock(creation);
  if (Audio *audio = installed.load())
    return audio;
  if (!defaultEngine) {
    constructing.store(true);
    defaultEngine = new Audio();
    defaultEngine->RestoreDeviceSetup();
    constructing.store(false);
    new DefaultEngineOwner(); // owned by the dependency's shutdown list
  }
  installed.store(defaultEngine);
  return defaultEngine;
}

VarMap Audio::Options;

void Audio::RestoreDeviceSetup() {
  // Without a saved set-up no device is opened (a machine without sound
  // stays quiet); with one, the devices it names, and nothing else when they
  // are missing.
  const std::string setup = Options.GetString("deviceSetup", "");
  if (setup.empty())
    return;
  std::unique_ptr<juce::XmlElement> state = juce::parseXML(juce::String::fromUTF8(setup.c_str()));
  if (!state)
    return;
  deviceManager->initialise(Options.GetInt("inputChannels", 2), Options.GetInt("outputChannels", 2),
                            state.get(), false);
}

std::string Audio::GetDeviceSetupXML() const {
  std::unique_ptr<juce::XmlElement> state = deviceManager->createStateXml();
  return state ? state->toString().toStdString() : std::string();
}

Audio *Audio::FindInstance() {
  return installed.load();
}

void Audio::SetInstance(Audio *audio) {
  installed.store(audio);
}

// Turns the device manager's change broadcast into deviceChangedEvent.
class Audio::ChangeForwarder final : public juce::ChangeListener {
public:
  explicit ChangeForwarder(Audio &audio) : audio_(audio) {}
  void changeListenerCallback(juce::ChangeBroadcaster *) override { audio_.deviceChangedEvent.Notify(&audio_); }

private:
  Audio &audio_;
};

Audio::Audio()
    : deviceManager(std::make_unique<juce::AudioDeviceManager>()),
      changeForwarder_(std::make_unique<ChangeForwarder>(*this)) {
  if (App *app = App::GetInstance()) {
    deviceChangedEvent.SetEventQueue(&app->GetEventQueue());
  }
  deviceManager->addChangeListener(changeForwarder_.get());
}

Audio::~Audio() {
  Audio *self = this;
  installed.compare_exchange_strong(self, nullptr);
  deviceManager->removeChangeListener(changeForwarder_.get());
  deviceManager->closeAudioDevice();
}

double Audio::GetSampleRate() const {
  return deviceManager->getAudioDeviceSetup().sampleRate;
}

void Audio::SetSpectrumEnabled(bool enabled) {
  if (spectrumEnabled_.exchange(enabled) == enabled || enabled) {
    return;
  }
  // An analysis that was running may still publish once; the reader then
  // sees it until the next switch, as with a device that stops delivering.
  TakeNewest();
  buffers_[reading_].fill(0.0f);
}

void Audio::PublishSpectrum(const float *values, std::size_t count) {
  if (!spectrumEnabled_.load()) {
    return;
  }
  Spectrum &target = buffers_[writing_];
  const std::size_t n = values ? std::min(count, SPECTRUM_SIZE) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float v = values[i];
    target[i] = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  }
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(n), target.end(), 0.0f);
  const std::uint8_t previous =
      middle_.exchange(static_cast<std::uint8_t>(writing_ | FRESH), std::memory_order_acq_rel);
  writing_ = previous & 3;
}

const Audio::Spectrum &Audio::GetSpectrum() {
  TakeNewest();
  return buffers_[reading_];
}

void Audio::TakeNewest() {
  if ((middle_.load(std::memory_order_acquire) & FRESH) == 0) {
    return;
  }
  const std::uint8_t previous = middle_.exchange(reading_, std::memory_order_acq_rel);
  reading_ = previous & 3;
}

} // namespace v
