/*
 * Packs the audio spectrum into bytes each frame and uploads them to a texture the parameter owns.
 */
#include "QVParameterAudioSpectrumFull.h"

#include "Quorvane.h"

#include "v/v_Audio.h"

#include <algorithm>

QVParameterAudioSpectrumFull::QVParameterAudioSpectrumFull(const std::string &displayName,
                                                           const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName) {
  kind_ = 13;
  CreateOwnTexture(16, 16);
}

QVParameterAudioSpectrumFull::~QVParameterAudioSpectrumFull() = default;

void QVParameterAudioSpectrumFull::Update() {
  Quorvane *app = Quorvane::GetInstance();
  v::Audio *audio = app ? app->GetAudio(true) : nullptr;
  if (!audio) {
    return;
  }
  const v::Audio::Spectrum &spectrum = audio->GetSpectrum();
  // Limits the loop to the shorter side; bytes past a short spectrum keep what they held, zero at
  // first.
  const std::size_t n = std::min(spectrum.size(), bytes_.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Truncates: 0.5 * 255 = 127.5 is stored as 127.
    bytes_[i] = static_cast<std::uint8_t>(static_cast<int>(spectrum[i] * 255.0f) & 0xFF);
  }
  UploadOwnTexture(bytes_.data(), bytes_.size());
  valueChanged.Notify(this);
}
