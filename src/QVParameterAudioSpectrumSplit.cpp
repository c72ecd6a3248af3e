#include "QVParameterAudioSpectrumSplit.h"

QVParameterAudioSpectrumSplit::QVParameterAudioSpectrumSplit(const std::string &displayName,
                                                             const std::string &variableName)
    : QVParameter(displayName, variableName, 12, v::ShaderParameterType::Float3) {}

QVParameterAudioSpectrumSplit::~QVParameterAudioSpectrumSplit() = default;
