/*
 * Sets up kind 5 with a two-float uniform; it overrides no Update of its own.
 */
#include "QVParameterMouseSimple.h"

QVParameterMouseSimple::QVParameterMouseSimple(const std::string &displayName,
                                               const std::string &variableName)
    : QVParameter(displayName, variableName, 5, v::ShaderParameterType::Float2) {}

QVParameterMouseSimple::~QVParameterMouseSimple() = default;
