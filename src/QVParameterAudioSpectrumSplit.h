#pragma once

#include "QVParameter.h"

#include <string>

// The audio spectrum split into three bands (uniform FLOAT3).
class QVParameterAudioSpectrumSplit : public QVParameter {
public:
  QVParameterAudioSpectrumSplit(const std::string &displayName, const std::string &variableName);
  ~QVParameterAudioSpectrumSplit() override;
};
