#pragma once

#include "QVParameter.h"

#include <array>
#include <string>

namespace v {
class Audio;
}

// The audio spectrum split into a low, a mid and a high band (uniform
// FLOAT3 of the three levels). Each frame a band's level is the average of
// its bins times its gain, limited to 0..1; with a decay above 0 levels
// rise at once and fall by at most (decay x 0.4 + 0.1)^3 a frame.
//
// The split points are kept as frequencies (Hz) and as fractions of the
// Nyquist frequency. Without a known sample rate (no audio service, or a
// device that reports 0) every level is 0, the frequency setters store
// their frequencies unclamped by the rate, and the fraction setters leave
// the frequencies as they are; a band of no width also reads 0.
//
// Mappable functions: 1 to 3 report the low, mid and high level; 4 to 6
// set and report the low, mid and high gain as gain / 10, / 50 and / 100.
class QVParameterAudioSpectrumSplit : public QVParameter {
public:
  enum Band { LOW = 0, MID = 1, HIGH = 2 };

  QVParameterAudioSpectrumSplit(const std::string &displayName, const std::string &variableName);
  ~QVParameterAudioSpectrumSplit() override;

  void Update() override;

  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  void SetMappableValue(QVMappableFunction function, float value) override;
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;

  float GetSampleRate() const { return sampleRate_; }
  float GetSplitLowFrequency() const { return splitLowFrequency_; }
  float GetSplitHighFrequency() const { return splitHighFrequency_; }
  float GetSplitLow() const { return splitLow_; }
  float GetSplitHigh() const { return splitHigh_; }
  float GetScale(Band band) const { return scales_[band]; }
  float GetDecay() const { return decay_; }
  const std::array<float, 3> &GetLevels() const { return levels_; }

  // Each fires settingsChanged; none compares with the old value.
  // The lower split is kept at or below the upper one; the upper split at
  // or above the lower one and at or below the sample rate.
  void SetSplitLowFrequency(float frequency);
  void SetSplitHighFrequency(float frequency);
  void SetSplitLow(float fraction);
  void SetSplitHigh(float fraction);
  // Also fire mappableValueChanged for function 4, 5 or 6.
  void SetScaleLow(float scale);
  void SetScaleMid(float scale);
  void SetScaleHigh(float scale);
  // Only stores.
  void SetDecay(float decay) { decay_ = decay; }

private:
  bool OnDeviceChanged(void *sender, v::VoidEventArg &);
  // Frequency in Hz as a fraction of the Nyquist frequency; 0 without a
  // sample rate.
  float ToFraction(float frequency) const;
  void SetScale(Band band, float scale);

  float sampleRate_ = 0.0f;
  float splitLow_ = 0.0f;
  float splitHigh_ = 0.0f;
  float splitLowFrequency_ = 500.0f;
  float splitHighFrequency_ = 5000.0f;
  std::array<float, 3> levels_{};
  std::array<float, 3> scales_{1.0f, 10.0f, 20.0f};
  float decay_ = 0.0f;
  // The service the handler is attached to, which outlives the parameter.
  v::Audio *audio_ = nullptr;
};
