#pragma once

#include "v/v_Event.h"
#include "v/v_VarMap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace juce {
class AudioDeviceManager;
} // namespace juce

namespace v {

// The process-wide audio input: the device's sample rate, a change event and
// the magnitude spectrum of the first input channel.
//
// GetInstance hands out the installed engine, creating the default one on
// first use when none is installed: a plain engine whose device manager
// offers the platform's device types (ALSA). An engine that owns a running
// device (or a test double) derives from this class and installs itself in
// its place while it lives.
//
// The spectrum is handed from the audio thread to the main thread through
// three buffers: the writer fills its own buffer and swaps it in, the reader
// swaps out the newest one. Neither side blocks, and a reader always sees
// the values of one analysis, never a mix of two.
//
// Every engine owns an audio device manager (`deviceManager`), through which
// views read and change the device set-up. Constructing an engine opens no
// device and makes no sound: whoever owns the engine initialises the manager
// with its saved set-up. Each change the manager broadcasts (a device
// opened, closed or reconfigured) fires deviceChangedEvent; the manager posts
// those broadcasts to the dependency's message queue, which the main loop
// dispatches each pass, so the event arrives on the main thread.
class Audio {
public:
  // Values of one analysis: bin i covers frequency i x sample rate / 512.
  static constexpr std::size_t SPECTRUM_SIZE = 256;
  using Spectrum = std::array<float, SPECTRUM_SIZE>;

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
  // Creation options of the default engine, read when it is made:
  // "deviceSetup" (the device manager's saved state as XML text; empty:
  // none), "inputChannels" and "outputChannels" (2 each). With a set-up the
  // manager opens the devices it names (none when they are missing);
  // without one no device is opened.
  static VarMap Options;

  Audio();
  virtual ~Audio();
  Audio(const Audio &) = delete;
  Audio &operator=(const Audio &) = delete;

  // Fired with the engine as sender when the device set-up changed. Attached
  // to the application's event queue when there is an application, so
  // handlers run on the main thread.
  Event<VoidEventArg> deviceChangedEvent;

  // Owned by the engine for its whole life; never null.
  std::unique_ptr<juce::AudioDeviceManager> deviceManager;

  // The sample rate of the device manager's current set-up; 0 while no
  // device was ever opened.
  virtual double GetSampleRate() const;
  // The device manager's state as XML text, in the library's own format;
  // empty when the manager gives none (no device was ever chosen).
  std::string GetDeviceSetupXML() const;

  // Spectrum analysis on or off (initially off). Switching it off leaves a
  // zero spectrum for the reader. Main thread.
  virtual void SetSpectrumEnabled(bool enabled);
  bool IsSpectrumEnabled() const { return spectrumEnabled_.load(); }

  // Audio thread, one writer: publishes one analysis. Values are clamped to
  // 0..1 (not-a-number reads 0); missing values read 0, extra ones are
  // ignored. Nothing is published while analysis is off.
  void PublishSpectrum(const float *values, std::size_t count);
  // Main thread, one reader: the newest published analysis (zeros before
  // the first). The reference stays valid until the next call.
  const Spectrum &GetSpectrum();

private:
  class ChangeForwarder;

  // Opens the devices Options names; the default engine only.
  void RestoreDeviceSetup();

  // Listens to deviceManager's change broadcast; removed before the manager
  // goes.
  std::unique_ptr<ChangeForwarder> changeForwarder_;

  // Takes the newest published buffer, if any, as the reader's buffer.
  void TakeNewest();

  static constexpr std::uint8_t FRESH = 4;

  std::array<Spectrum, 3> buffers_{};
  // The buffer between writer and reader: its index, with FRESH set while
  // the reader has not taken it.
  std::atomic<std::uint8_t> middle_{1};
  std::uint8_t writing_ = 0; // audio thread only
  std::uint8_t reading_ = 2; // main thread only
  std::atomic<bool> spectrumEnabled_{false};
};

} // namespace v
