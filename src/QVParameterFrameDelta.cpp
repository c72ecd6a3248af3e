/*
 * Measures the time between updates from a stored clock reading. The subtraction is done in 64-bit
 * integers before the conversion to float, which keeps small steps exact: 16667 microseconds
 * become about 0.0167.
 */
#include "QVParameterFrameDelta.h"

#include "QVTime.h"

QVParameterFrameDelta::QVParameterFrameDelta(const std::string &displayName,
                                             const std::string &variableName)
    : QVParameter(displayName, variableName, 15, v::ShaderParameterType::Float1),
      previous_(QVTime::Now()) {}

void QVParameterFrameDelta::Update() {
  const std::int64_t now = QVTime::Now();
  GetUniform(0)->SetFloat(static_cast<float>(now - previous_) * 0.000001f);
  previous_ = now;
  NotifyIfDirty(0);
}
