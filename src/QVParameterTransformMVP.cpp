/*
 * Sets up a 4 x 4 float matrix parameter that refers to its render pass through a link, without
 * owning it.
 */
#include "QVParameterTransformMVP.h"

QVParameterTransformMVP::QVParameterTransformMVP(const std::string &displayName,
                                                 const std::string &variableName,
                                                 QVRenderPass *pass)
    : QVParameter(displayName, variableName, 24, v::ShaderParameterType::FloatMat44), pass_(pass) {}

QVParameterTransformMVP::~QVParameterTransformMVP() = default;
