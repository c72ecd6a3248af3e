#pragma once

// Signals for the audio engine's tests: sines that fall exactly on a bin of
// the 512-point analysis, and sound files written with the audio dependency's
// own writers.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// `count` samples of amplitude * sin(2 pi hz t) at `rate`, from sample
// `first` on (so consecutive blocks join without a seam).
inline std::vector<float> Sine(std::size_t count, double hz, double rate, float amplitude = 1.0f,
                               std::size_t first = 0) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(first + i) / rate));
  return out;
}

// The frequency of analysis bin `bin` at `rate` (512-point transform).
inline double BinHz(int bin, double rate = 48000.0) {
  return bin * rate / 512.0;
}

// Writes a file of a sine on every channel in `format` (its writer, so the
// codec library it links does the encoding); false when it cannot.
inline bool WriteSineFile(const std::string &path, juce::AudioFormat &format, int bits, int quality,
                          double rate, double hz, float amplitude, double seconds,
                          int channels = 2) {
  const juce::File file(juce::String::fromUTF8(path.c_str()));
  file.deleteFile();
  auto stream = std::make_unique<juce::FileOutputStream>(file);
  if (!stream->openedOk())
    return false;
  std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
      stream.get(), rate, static_cast<unsigned>(channels), bits, {}, quality));
  if (!writer)
    return false;
  stream.release(); // owned by the writer now
  const auto samples = static_cast<std::size_t>(rate * seconds);
  const std::vector<float> sine = Sine(samples, hz, rate, amplitude);
  juce::AudioBuffer<float> buffer(channels, static_cast<int>(samples));
  for (int c = 0; c < channels; ++c)
    buffer.copyFrom(c, 0, sine.data(), static_cast<int>(samples));
  return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

// Writes a 24-bit WAV file of a sine on every channel; false when it cannot.
inline bool WriteSineWav(const std::string &path, double rate, double hz, float amplitude,
                         double seconds, int channels = 2) {
  juce::WavAudioFormat wav;
  return WriteSineFile(path, wav, 24, 0, rate, hz, amplitude, seconds, channels);
}

} // namespace qvtest
