#include "v/v_Audio.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/v_Log.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/ScopedLock.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace v {

namespace {
const std::string kSlashes(80, '/');
constexpr int kReadAheadSamples = 65536;
constexpr int kBufferingStopTimeoutMs = 5000;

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

// --- Instance ---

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
    try {
      defaultEngine = new Audio(OpenDevice{});
    } catch (...) {
      constructing.store(false);
      throw;
    }
    constructing.store(false);
    new DefaultEngineOwner(); // owned by the dependency's shutdown list
  }
  installed.store(defaultEngine);
  return defaultEngine;
}

Audio *Audio::FindInstance() {
  return installed.load();
}

void Audio::SetInstance(Audio *audio) {
  installed.store(audio);
}

VarMap Audio::Options;

// --- Construction ---

Audio::Audio() : logger_(Log::GetLogger("v.Audio")) {
  Construct(false);
}

Audio::Audio(OpenDevice) : logger_(Log::GetLogger("v.Audio")) {
  Construct(true);
}

void Audio::Construct(bool openDevice) {
  // The members are built; the transform and the format manager here.
  formatManager_ = std::make_unique<juce::AudioFormatManager>();
  fft_ = std::make_unique<juce::dsp::FFT>(static_cast<int>(FFT_ORDER));

  poco_notice(logger_, kSlashes);
  poco_notice(logger_, "Init...");

  // Device changes reach the main thread through the application's queue.
  if (App *app = App::GetInstance())
    deviceChangedEvent.SetEventQueue(&app->GetEventQueue());
  std::fill(work_.begin(), work_.end(), 0.0f);
  magnitudeScale_ = 2.0f / static_cast<float>(FFT_SIZE);

  // The broadcaster wants its listeners added under the message lock.
  deviceManager = std::make_unique<juce::AudioDeviceManager>();
  if (juce::MessageManager::getInstanceWithoutCreating() != nullptr) {
    const juce::MessageManagerLock lock;
    deviceManager->addChangeListener(this);
  } else {
    deviceManager->addChangeListener(this);
  }

  // Only the default engine opens a device.
  if (openDevice) {
    InitialiseDevice();
    LogDeviceTypes();
  }

  formatManager_->registerBasicFormats();
  poco_information(logger_, "Supported formats: " + GetFormatNames());

  // Device -> source player -> engine -> mixer -> transport.
  deviceManager->addAudioCallback(&sourcePlayer_);
  playerAttached_ = true;
  sourcePlayer_.setSource(this);
  mixer_.addInputSource(&transport, false);

  // Started by the first load.
  bufferingThread_ = std::make_unique<juce::TimeSliceThread>("Audio Buffering Thread");

  poco_notice(logger_, "Init... DONE!");
  poco_notice(logger_, kSlashes);
}

void Audio::InitialiseDevice() {
  const std::string setup = Options.GetString("deviceSetup", "");
  const int inputs = Options.GetInt("inputChannels", 2);
  const int outputs = Options.GetInt("outputChannels", 2);
  poco_information(logger_, Poco::format("Initializing audio device with i/o (%s, %s) ...",
                                         std::to_string(inputs), std::to_string(outputs)));
  // Without a saved set-up (a first start) the library's default device
  // opens; a saved device that is missing opens nothing rather than some
  // other device. What the manager reports is not acted on: a failure
  // leaves the engine without callbacks.
  std::unique_ptr<juce::XmlElement> state;
  if (!setup.empty())
    state = juce::parseXML(juce::String::fromUTF8(setup.c_str()));
  deviceManager->initialise(inputs, outputs, state.get(), false, {}, nullptr);
  poco_information(logger_, "Initializing audio device... DONE!");
}

void Audio::LogDeviceTypes() {
  const juce::OwnedArray<juce::AudioIODeviceType> &types = deviceManager->getAvailableDeviceTypes();
  for (int i = 0; i < types.size(); ++i) {
    juce::AudioIODeviceType *type = types[i];
    poco_information(logger_, Poco::format("[%?d] %s", i, type->getTypeName().toStdString()));
    for (const bool inputs : {false, true}) {
      const juce::StringArray names = type->getDeviceNames(inputs);
      poco_information(logger_, Poco::format(inputs ? " + INPUTS (%?d)" : " + OUTPUTS (%?d)", names.size()));
      for (int n = 0; n < names.size(); ++n)
        poco_information(logger_, Poco::format(" (%?d) %s", n, names[n].toStdString()));
    }
  }
}

Audio::~Audio() {
  Audio *self = this;
  installed.compare_exchange_strong(self, nullptr);
  // No callback runs once the player is gone; then the file, the mixer's
  // input, the read-ahead thread and the device go in that order.
  deviceManager->removeAudioCallback(&sourcePlayer_);
  playerAttached_ = false;
  UnloadFile();
  mixer_.removeAllInputs();
  bufferingThread_.reset();
  deviceManager->removeChangeListener(this);
  deviceManager.reset();
  sourcePlayer_.setSource(nullptr);
}

// --- Device ---

double Audio::GetSampleRate() const {
  return deviceManager->getAudioDeviceSetup().sampleRate;
}

std::string Audio::GetDeviceSetupXML() const {
  std::unique_ptr<juce::XmlElement> state = deviceManager->createStateXml();
  return state ? state->toString().toStdString() : std::string();
}

void Audio::RestartDevice() {
  deviceManager->restartLastAudioDevice();
}

void Audio::CloseDevice() {
  UnloadFile();
  deviceManager->closeAudioDevice();
}

void Audio::changeListenerCallback(juce::ChangeBroadcaster *source) {
  if (source == deviceManager.get())
    deviceChangedEvent.Notify(this);
}

// --- Files ---

namespace {

bool IsReadableFile(const std::string &path) {
  try {
    const Poco::File file(path);
    return !path.empty() && file.exists() && file.isFile() && file.canRead();
  } catch (const Poco::Exception &) {
    return false;
  }
}

// A reader of the file by the manager's formats, or none.
std::unique_ptr<juce::AudioFormatReader> ReaderFor(juce::AudioFormatManager &formats,
                                                   const std::string &path) {
  return std::unique_ptr<juce::AudioFormatReader>(
      formats.createReaderFor(juce::File(juce::String::fromUTF8(path.c_str()))));
}

} // namespace

bool Audio::CheckFile(const std::string &path, std::string &reason) {
  if (!IsReadableFile(path)) {
    reason = "does not exist or cannot be read";
    return false;
  }
  // The formats every engine registers (Construct), made for this check:
  // it runs once per file the user chooses.
  juce::AudioFormatManager formats;
  formats.registerBasicFormats();
  if (ReaderFor(formats, path) == nullptr) {
    reason = "not an audio file of a known format";
    return false;
  }
  reason.clear();
  return true;
}

bool Audio::LoadFile(const std::string &path) {
  UnloadFile();
  if (!IsReadableFile(path)) {
    poco_error(logger_, "Can't play file: '" + path + "'. Can't read or does not exist.");
    return false;
  }
  std::unique_ptr<juce::AudioFormatReader> opened = ReaderFor(*formatManager_, path);
  if (opened == nullptr) {
    poco_error(logger_, "Can't play file: '" + path + "'. Unsupported format.");
    return false;
  }
  juce::AudioFormatReader *reader = opened.release();
  const double sourceRate = reader->sampleRate;
  fileRate_ = sourceRate;
  fileSource_ = std::make_unique<juce::AudioFormatReaderSource>(reader, true);
  fileSource_->setLooping(looping_);
  if (!bufferingThread_->isThreadRunning())
    bufferingThread_->startThread();
  transport.setSource(fileSource_.get(), kReadAheadSamples, bufferingThread_.get(), sourceRate, 2);
  transport.start();
  return true;
}

bool Audio::CallbacksRun() const {
  juce::AudioIODevice *device = deviceManager->getCurrentAudioDevice();
  return playerAttached_ && device != nullptr && device->isPlaying();
}

void Audio::StopFile() {
  if (!transport.isPlaying())
    return;
  if (CallbacksRun()) {
    transport.stop();
    return;
  }
  // The transport's stop would wait a second for a callback that never
  // comes; giving it its source again stops it without one.
  const double position = transport.getCurrentPosition();
  transport.setSource(nullptr);
  transport.setSource(fileSource_.get(), kReadAheadSamples, bufferingThread_.get(), fileRate_, 2);
  transport.setPosition(position);
}

void Audio::UnloadFile() {
  // The transport's stop waits (up to a second) for the audio callback to
  // fade the file out; without a running device no callback comes, and
  // dropping the source below stops it at once.
  if (CallbacksRun())
    transport.stop();
  transport.setSource(nullptr, 0, nullptr, 0.0, 2);
  fileSource_.reset();
  if (bufferingThread_ && bufferingThread_->isThreadRunning())
    bufferingThread_->stopThread(kBufferingStopTimeoutMs);
}

void Audio::SetLooping(bool loop) {
  if (loop == looping_)
    return;
  looping_ = loop;
  if (fileSource_)
    fileSource_->setLooping(loop);
}

std::string Audio::GetFormatNames() const {
  std::string names;
  for (int i = 0; i < formatManager_->getNumKnownFormats(); ++i) {
    if (i > 0)
      names += ", ";
    names += formatManager_->getKnownFormat(i)->getFormatName().toStdString();
  }
  return names;
}

// --- Audio thread ---

void Audio::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
  mixer_.prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void Audio::releaseResources() {
  mixer_.releaseResources();
}

void Audio::getNextAudioBlock(const juce::AudioSourceChannelInfo &block) {
  // Read once: a stop from the main thread in between must not leave the
  // file's audio unanalysed or the input audible.
  const bool playing = transport.isPlaying();
  if (playing)
    mixer_.getNextAudioBlock(block);
  if (spectrumEnabled_.load() && block.buffer != nullptr && block.buffer->getNumChannels() > 0 &&
      block.numSamples > 0)
    Analyse(block.buffer->getReadPointer(0, block.startSample), static_cast<std::size_t>(block.numSamples));
  if (!playing) {
    // The transport learns of a stop only from a block it renders: without
    // this its stop() would wait out its one-second timeout on the main
    // thread. What it renders is dropped: the output stays silent.
    mixer_.getNextAudioBlock(block);
    block.clearActiveBufferRegion();
  }
}

void Audio::Analyse(const float *samples, std::size_t count) {
  bool analysed = false;
  {
    Poco::ScopedLock<Poco::Mutex> lock(fifo_.mutex());
    // Grows once per block at most; the tail of a block larger than that is
    // dropped by the write.
    if (fifo_.available() < count)
      fifo_.resize(fifo_.size() * 2, true);
    fifo_.write(samples, count);
    // Only the newest complete block is analysed; older ones are skipped.
    while (fifo_.used() >= FFT_SIZE) {
      fifo_.read(work_.begin(), FFT_SIZE);
      analysed = true;
    }
  }
  if (!analysed)
    return;
  float *data = work_.begin();
  float mean = 0.0f;
  for (std::size_t i = 0; i < FFT_SIZE; ++i)
    mean += data[i];
  mean /= static_cast<float>(FFT_SIZE);
  for (std::size_t i = 0; i < FFT_SIZE; ++i)
    data[i] -= mean;
  fft_->performFrequencyOnlyForwardTransform(data, false);
  for (std::size_t k = 0; k < SPECTRUM_SIZE; ++k)
    data[k] *= magnitudeScale_;
  PublishSpectrum(data, SPECTRUM_SIZE);
}

// --- Spectrum hand-off ---

void Audio::SetSpectrumEnabled(bool enabled) {
  if (spectrumEnabled_.exchange(enabled) == enabled || enabled)
    return;
  // An analysis that was running may still publish once; the reader then
  // sees it until the next switch, as with a device that stops delivering.
  TakeNewest();
  buffers_[reading_].fill(0.0f);
  fifo_.drain(); // under the FIFO's own lock
}

void Audio::PublishSpectrum(const float *values, std::size_t count) {
  if (!spectrumEnabled_.load())
    return;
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
  if ((middle_.load(std::memory_order_acquire) & FRESH) == 0)
    return;
  const std::uint8_t previous = middle_.exchange(reading_, std::memory_order_acq_rel);
  reading_ = previous & 3;
}

} // namespace v
