/*
 * Splits the audio spectrum at two frequencies into a low, a mid and a high band and smooths each
 * band's average into a three-float uniform. Each split is held twice, as a frequency and as a
 * fraction of half the sample rate; a device change derives the fractions again from the
 * frequencies. Update works from the frequencies, applies gain and fall-off and raises the value
 * events when the uniform is dirty. The mapping functions expose the three levels for reading and
 * the three gains for reading and writing.
 */
#include "QVParameterAudioSpectrumSplit.h"

#include "Quorvane.h"

#include "v/v_Audio.h"
#include "v/v_EventHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The bin a split frequency falls on (halves away from zero).
int BinOf(float frequency, float sampleRate) {
  // At 48000 Hz a split of 1000 Hz is 1000 * 512 / 48000 = 10.67, so bin 11.
  return static_cast<int>(std::lround(frequency * 2.0f * 256.0f / sampleRate));
}

// A band's average times its gain, limited to 0..1; 0 for a band of no
// width, whose average does not exist.
float BandTarget(float sum, int width, float scale) {
  if (width <= 0) {
    return 0.0f;
  }
  const float value = sum / static_cast<float>(width) * scale;
  // std::clamp hands a NaN back, so it is caught first.
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

QVParameterAudioSpectrumSplit::QVParameterAudioSpectrumSplit(const std::string &displayName,
                                                             const std::string &variableName)
    : QVParameter(displayName, variableName, 12, v::ShaderParameterType::Float3) {
  Quorvane *app = Quorvane::GetInstance();
  audio_ = app ? app->GetAudio(true) : nullptr;
  if (!audio_) {
    return;
  }
  sampleRate_ = static_cast<float>(audio_->GetSampleRate());
  audio_->deviceChangedEvent.AddHandler(v::EventHandler<QVParameterAudioSpectrumSplit, v::VoidEventArg>(
      this, &QVParameterAudioSpectrumSplit::OnDeviceChanged));
  splitLow_ = ToFraction(splitLowFrequency_);
  splitHigh_ = ToFraction(splitHighFrequency_);
}

QVParameterAudioSpectrumSplit::~QVParameterAudioSpectrumSplit() {
  if (audio_) {
    audio_->deviceChangedEvent.RemoveHandler(
        v::EventHandler<QVParameterAudioSpectrumSplit, v::VoidEventArg>(
            this, &QVParameterAudioSpectrumSplit::OnDeviceChanged));
  }
}

bool QVParameterAudioSpectrumSplit::OnDeviceChanged(void *, v::VoidEventArg &) {
  // The frequencies stay and the fractions move: 6000 Hz is 0.25 at 48000 Hz and 0.125 at 96000
  // Hz.
  sampleRate_ = static_cast<float>(audio_->GetSampleRate());
  splitLow_ = ToFraction(splitLowFrequency_);
  splitHigh_ = ToFraction(splitHighFrequency_);
  settingsChanged.Notify(this);
  return false;
}

float QVParameterAudioSpectrumSplit::ToFraction(float frequency) const {
  // 0.00390625 is 1 / 256 and cancels the 256, leaving frequency * 2 / rate.
  return sampleRate_ > 0.0f ? frequency * 2.0f * 256.0f / sampleRate_ * 0.00390625f : 0.0f;
}

void QVParameterAudioSpectrumSplit::Update() {
  Quorvane *app = Quorvane::GetInstance();
  v::Audio *audio = app ? app->GetAudio(true) : nullptr;
  if (!audio) {
    return;
  }
  // These stay 0 without a sample rate, so the levels then fall to 0.
  std::array<float, 3> targets{};
  if (sampleRate_ > 0.0f) {
    const v::Audio::Spectrum &spectrum = audio->GetSpectrum();
    const int n = static_cast<int>(spectrum.size());
    const int a = BinOf(splitLowFrequency_, sampleRate_);
    const int b = BinOf(splitHighFrequency_, sampleRate_);
    std::array<float, 3> sums{};
    // One index runs through the three loops, so no bin is counted twice, and i < n guards a short
    // spectrum.
    int i = 0;
    for (; i < a && i < n; ++i) {
      sums[LOW] += spectrum[i];
    }
    for (; i < b && i < n; ++i) {
      sums[MID] += spectrum[i];
    }
    for (; i < 256 && i < n; ++i) {
      sums[HIGH] += spectrum[i];
    }
    // The divisors are the nominal widths, also where fewer bins exist.
    targets[LOW] = BandTarget(sums[LOW], a, scales_[LOW]);
    targets[MID] = BandTarget(sums[MID], b - a, scales_[MID]);
    // At 48000 Hz a high split of 30000 Hz is bin 320; the width of -64 then makes this band 0.
    targets[HIGH] = BandTarget(sums[HIGH], 256 - b, scales_[HIGH]);
  }
  // The fall per update: 0.125 for a decay of 1 (eight updates from 1 to 0), 0.027 for 0.5.
  const float step = std::pow(decay_ * 0.4f + 0.1f, 3.0f);
  for (std::size_t band = 0; band < levels_.size(); ++band) {
    // Rises are taken over at once; falls go down by step but stop at the target, and a decay of 0
    // turns the fall-off off.
    if (decay_ > 0.0f && levels_[band] > targets[band]) {
      levels_[band] = std::min(1.0f, std::max(targets[band], levels_[band] - step));
    } else {
      levels_[band] = targets[band];
    }
  }
  GetUniform()->SetFloat3(levels_.data());
  if (GetUniform()->IsDirty()) {
    valueChanged.Notify(this);
    for (QVMappableFunction function = 1; function <= 3; ++function) {
      mappableValueChanged.Notify(this, function);
    }
  }
}

std::string
QVParameterAudioSpectrumSplit::GetMappableFunctionName(const QVMappableFunction &function) const {
  switch (function) {
  case 1:
    return "Low Band Value";
  case 2:
    return "Mid Band Value";
  case 3:
    return "High Band Value";
  case 4:
    return "Low Band Gain Control";
  case 5:
    return "Mid Band Gain Control";
  case 6:
    return "High Band Gain Control";
  default:
    return QVParameter::GetMappableFunctionName(function);
  }
}

void QVParameterAudioSpectrumSplit::SetMappableValue(QVMappableFunction function, float value) {
  switch (function) {
  case 4:
    // Inputs are scaled by 10, 50 and 100, the factors GetMappableValue divides by: 0.5 gives
    // gains of 5, 25 and 50.
    SetScaleLow(value * 10.0f);
    break;
  case 5:
    SetScaleMid(value * 50.0f);
    break;
  case 6:
    SetScaleHigh(value * 100.0f);
    break;
  // The levels, functions 1 to 3, are outputs and ignore writes.
  default:
    break;
  }
}

glm::vec4 QVParameterAudioSpectrumSplit::GetMappableValue(QVMappableFunction function) const {
  float value = 0.0f;
  switch (function) {
  case 1:
  case 2:
  case 3: {
    float uniform[3];
    std::memcpy(uniform, GetUniform()->GetData(), sizeof(uniform));
    value = uniform[function - 1];
    break;
  }
  case 4:
    value = scales_[LOW] / 10.0f;
    break;
  case 5:
    value = scales_[MID] / 50.0f;
    break;
  case 6:
    value = scales_[HIGH] / 100.0f;
    break;
  default:
    break;
  }
  return glm::vec4(value, 0.0f, 0.0f, 0.0f);
}

void QVParameterAudioSpectrumSplit::SetSplitLowFrequency(float frequency) {
  // Low may reach but not pass high; SetSplitHighFrequency keeps the same order from its side.
  frequency = std::min(frequency, splitHighFrequency_);
  splitLowFrequency_ = frequency;
  splitLow_ = ToFraction(frequency);
  settingsChanged.Notify(this);
}

void QVParameterAudioSpectrumSplit::SetSplitHighFrequency(float frequency) {
  frequency = std::max(splitLowFrequency_, frequency);
  if (sampleRate_ > 0.0f) {
    frequency = std::min(sampleRate_, frequency);
  }
  splitHighFrequency_ = frequency;
  splitHigh_ = ToFraction(frequency);
  settingsChanged.Notify(this);
}

void QVParameterAudioSpectrumSplit::SetSplitLow(float fraction) {
  fraction = std::min(fraction, splitHigh_);
  splitLow_ = fraction;
  if (sampleRate_ > 0.0f) {
    // Undoes ToFraction: 0.25 at 48000 Hz is 0.25 * 0.5 * 48000 = 6000 Hz. Without a rate the
    // frequency keeps its old value.
    splitLowFrequency_ = fraction * 0.5f * 256.0f * sampleRate_ * 0.00390625f;
  }
  settingsChanged.Notify(this);
}

void QVParameterAudioSpectrumSplit::SetSplitHigh(float fraction) {
  fraction = std::max(fraction, splitLow_);
  splitHigh_ = fraction;
  if (sampleRate_ > 0.0f) {
    splitHighFrequency_ = fraction * 0.5f * 256.0f * sampleRate_ * 0.00390625f;
  }
  settingsChanged.Notify(this);
}

void QVParameterAudioSpectrumSplit::SetScale(Band band, float scale) {
  scales_[band] = scale;
  settingsChanged.Notify(this);
  // Relies on Band counting low, mid, high from 0, which lands on functions 4, 5 and 6.
  mappableValueChanged.Notify(this, static_cast<QVMappableFunction>(band + 4));
}

void QVParameterAudioSpectrumSplit::SetScaleLow(float scale) {
  SetScale(LOW, scale);
}

void QVParameterAudioSpectrumSplit::SetScaleMid(float scale) {
  SetScale(MID, scale);
}

void QVParameterAudioSpectrumSplit::SetScaleHigh(float scale) {
  SetScale(HIGH, scale);
}
