#include "QVParameterClock.h"

QVParameterClock::QVParameterClock(const std::string &displayName, const std::string &variableName)
    : QVParameter(displayName, variableName, 0, v::ShaderParameterType::Float1) {}

QVParameterClock::~QVParameterClock() = default;
