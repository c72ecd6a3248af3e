#include "QVParameterFrameResolution.h"

QVParameterFrameResolution::QVParameterFrameResolution(const std::string &displayName,
                                                       const std::string &variableName,
                                                       QVDocument *document)
    : QVParameter(displayName, variableName, 16, v::ShaderParameterType::Float2),
      document_(document) {}

QVParameterFrameResolution::~QVParameterFrameResolution() = default;
