#include "QVParameterTexture2D.h"

QVParameterTexture2D::QVParameterTexture2D(const std::string &displayName,
                                           const std::string &variableName)
    : QVParameter(displayName, variableName, 37, v::ShaderParameterType::Sampler) {}

QVParameterTexture2D::~QVParameterTexture2D() = default;
