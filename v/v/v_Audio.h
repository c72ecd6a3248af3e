#pragma once

#include "v/v_Event.h"
#include "v/v_VarMap.h"

#include <Poco/Buffer.h>
#include <Poco/FIFOBuffer.h>
#include <Poco/Logger.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace juce {
class AudioFormatManager;
class AudioFormatReaderSource;
namespace dsp {
class FFT;
} // namespace dsp
} // namespace juce

namespace v {

// The process-wide audio engine: it opens the audio device, turns the first
// input channel into a 256-value magnitude spectrum, and plays one audio file
// at a time through the same device.
//
// Wiring: device -> source player -> engine (as an AudioSource) -> mixer ->
// transport -> file source. While a file plays its audio replaces the input,
// both in what is heard and in what is analysed; otherwise the output is
// silent (the device input is never heard).
//
// Analysis: each audio block's first channel is appended to a sample FIFO
// (1536 samples, doubled once in a callback whose block does not fit; what
// still does not fit is dropped). When 512 or more samples wait, only the
// newest complete 512 are analysed: mean removed, no window, magnitudes
// scaled by 2 / 512 and limited to 0..1, no smoothing between analyses. Bin
// i covers frequency i x sample rate / 512. The audio callback allocates
// nothing except when the FIFO grows.
//
// Hand-off: the spectrum goes from the audio thread to the main thread
// through three buffers: the writer fills its own buffer and swaps it in, the
// reader swaps out the newest one. Neither side blocks, and a reader always
// sees the values of one analysis, never a mix of two.
//
// GetInstance hands out the installed engine, creating the default engine on
// first use when none is installed: that one opens the device its creation
// options name (the library's default device when they name none). Any other
// engine (a test double, an engine a test wires to its own device type) opens
// no device by itself and installs itself with SetInstance while it lives.
//
// The device manager (`deviceManager`) is the engine's for its whole life;
// views use it directly (device choice, input level, state XML). Each change
// it broadcasts (a device opened, closed or reconfigured) fires
// deviceChangedEvent; the manager posts those broadcasts to the dependency's
// message queue, which the main loop dispatches each pass, and the event is
// queued on the application's event queue, so handlers run on the main
// thread.
//
// Threads: getNextAudioBlock runs on the device's thread; the read-ahead of a
// playing file on the "Audio Buffering Thread"; everything else, the
// transport included, on the main thread.
class Audio : public juce::ChangeListener, public juce::AudioSource {
public:
  // The transform's size and the number of published values.
  static constexpr std::size_t FFT_ORDER = 9;
  static constexpr std::size_t FFT_SIZE = std::size_t{1} << FFT_ORDER;
  static constexpr std::size_t SPECTRUM_SIZE = FFT_SIZE / 2;
  using Spectrum = std::array<float, SPECTRUM_SIZE>;
  // Initial capacity of the sample FIFO.
  static constexpr std::size_t FIFO_CAPACITY = 3 * FFT_SIZE;

  // The installed engine. When none is installed the default engine is
  // installed, made on the first such call under a process-wide lock; it
  // lives until the dependency's shutdown (juce::DeletedAtShutdown, run at
  // the application's exit). None only for a call made while the default
  // engine is being constructed (from its own constructor, or from another
  // thread).
  static Audio *GetInstance();
  // The installed engine, or none; never creates one.
  static Audio *FindInstance();
  // Installs an engine (none removes it; the next GetInstance puts the
  // default engine back). An engine removes itself when it is destroyed.
  static void SetInstance(Audio *audio);
  // Creation options of the default engine, read once by its constructor:
  // "deviceSetup" (the device manager's saved state as XML text; empty or
  // unparsable: none, and the library's default device is opened),
  // "inputChannels" and "outputChannels" (2 each). A device that cannot be
  // opened leaves the engine without audio callbacks; nothing else is
  // reported. A key present with an empty value throws from VarMap
  // (Poco::InvalidAccessException), out of the constructor.
  static VarMap Options;

  // An engine that opens no device (test doubles, tests that give its
  // manager their own device type). Everything else is wired as in the
  // default engine.
  Audio();
  ~Audio() override;
  Audio(const Audio &) = delete;
  Audio &operator=(const Audio &) = delete;

  // Fired with the engine as sender when the device set-up changed.
  Event<VoidEventArg> deviceChangedEvent;

  // Owned by the engine for its whole life; never null.
  std::unique_ptr<juce::AudioDeviceManager> deviceManager;

  // Playback of the loaded file. Other views start, stop, seek it, set its
  // gain, and ask its length, its position and whether it plays. Main
  // thread.
  juce::AudioTransportSource transport;

  // The sample rate of the device manager's current set-up; 0 while no
  // device was ever opened.
  virtual double GetSampleRate() const;
  // The device manager's state as XML text, in the library's own format;
  // empty when the manager gives none (no device was ever chosen).
  std::string GetDeviceSetupXML() const;

  // Reopens the device that was last closed.
  void RestartDevice();
  // Unloads the file, then closes the current device.
  void CloseDevice();

  // --- Files (main thread) ---
  // Unloads the current file, then plays the file at `path` (UTF-8). False,
  // with one error line and no file loaded, when the path does not name a
  // readable plain file or no registered format reads it.
  virtual bool LoadFile(const std::string &path);
  // Whether LoadFile could play the file at `path`: a readable plain file
  // that one of the formats every engine registers reads. False with the
  // reason ("does not exist or cannot be read", "not an audio file of a
  // known format") in `reason`; logs nothing and plays nothing, so a file
  // can be checked when it is chosen, with or without an engine.
  static bool CheckFile(const std::string &path, std::string &reason);
  // Stops the transport (at once when no device runs the engine), drops
  // the file and stops the read-ahead thread (waiting at most 5 s for it).
  virtual void UnloadFile();
  // Stops a playing file where it is (it stays loaded). With a running
  // device the audio thread fades it out and acknowledges within a block;
  // without one it stops at once.
  void StopFile();
  // Whether a loaded file starts again at its end; applied to the file at
  // once and to every later load. Initially off.
  virtual void SetLooping(bool loop);
  bool IsLooping() const { return looping_; }
  // Whether a file is loaded (playing or stopped).
  bool HasFile() const { return fileSource_ != nullptr; }
  // "WAV file, AIFF file, ...": the registered formats, in order.
  std::string GetFormatNames() const;

  // --- Spectrum ---
  // Analysis on or off (initially off). Switching it off leaves a zero
  // spectrum for the reader and empties the sample FIFO, so switching on
  // again starts from nothing. Main thread.
  virtual void SetSpectrumEnabled(bool enabled);
  bool IsSpectrumEnabled() const { return spectrumEnabled_.load(); }

  // Audio thread, one writer: publishes one analysis. Values are limited to
  // 0..1 (not-a-number reads 0); missing values read 0, extra ones are
  // ignored. Nothing is published while analysis is off.
  void PublishSpectrum(const float *values, std::size_t count);
  // Main thread, one reader: the newest published analysis (zeros before
  // the first). The reference stays valid until the next call.
  const Spectrum &GetSpectrum();

  // The sample FIFO's current capacity (samples).
  std::size_t GetSampleBufferCapacity() const { return fifo_.size(); }

  // --- juce::ChangeListener ---
  // A broadcast of the engine's device manager fires deviceChangedEvent;
  // other broadcasters are ignored.
  void changeListenerCallback(juce::ChangeBroadcaster *source) override;

  // --- juce::AudioSource (the source player calls these) ---
  void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
  void releaseResources() override;
  // Device thread: the file's audio while it plays (silence otherwise), and
  // the analysis of the block's first channel.
  void getNextAudioBlock(const juce::AudioSourceChannelInfo &block) override;

private:
  // The default engine, which opens the device its options name.
  struct OpenDevice {};
  explicit Audio(OpenDevice);
  void Construct(bool openDevice);
  void InitialiseDevice();
  // Whether a running device calls the engine (and so acknowledges a stop
  // of the transport).
  bool CallbacksRun() const;
  void LogDeviceTypes();
  // Analyses the block's first channel (audio thread).
  void Analyse(const float *samples, std::size_t count);
  // Takes the newest published buffer, if any, as the reader's buffer.
  void TakeNewest();

  Poco::Logger &logger_;
  bool looping_ = false;
  std::atomic<bool> spectrumEnabled_{false};

  std::unique_ptr<juce::AudioFormatManager> formatManager_;
  juce::MixerAudioSource mixer_;
  std::unique_ptr<juce::dsp::FFT> fft_;
  // Waiting input samples; its own (recursive) lock guards it.
  Poco::BasicFIFOBuffer<float> fifo_{FIFO_CAPACITY};
  // One block of samples, then the transform's output in place.
  Poco::Buffer<float> work_{2 * FFT_SIZE};
  float magnitudeScale_ = 0.0f;
  std::unique_ptr<juce::AudioFormatReaderSource> fileSource_;
  double fileRate_ = 0.0; // the loaded file's sample rate
  juce::AudioSourcePlayer sourcePlayer_;
  bool playerAttached_ = false; // the player is the manager's callback
  // Read-ahead for the transport; runs from the first load to each unload.
  std::unique_ptr<juce::TimeSliceThread> bufferingThread_;

  static constexpr std::uint8_t FRESH = 4;

  std::array<Spectrum, 3> buffers_{};
  // The buffer between writer and reader: its index, with FRESH set while
  // the reader has not taken it.
  std::atomic<std::uint8_t> middle_{1};
  std::uint8_t writing_ = 0; // audio thread only
  std::uint8_t reading_ = 2; // main thread only
};

} // namespace v
