#pragma once

#include "QVParameterTexture2D.h"

#include <array>
#include <cstdint>
#include <string>

// The whole audio spectrum as a 16 x 16 single-channel texture: bin i (of
// the 512-point analysis) at column i mod 16, row i div 16, as value x 255.
// Uploaded and announced (valueChanged) every frame while there is an
// audio service.
class QVParameterAudioSpectrumFull : public QVParameterTexture2D {
public:
  QVParameterAudioSpectrumFull(const std::string &displayName, const std::string &variableName);
  ~QVParameterAudioSpectrumFull() override;

  void Update() override;

  const std::array<std::uint8_t, 256> &GetBytes() const { return bytes_; }

private:
  std::array<std::uint8_t, 256> bytes_{};
};
