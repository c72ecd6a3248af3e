/*
 * Writes the local wall-clock time into a FLOAT4 uniform whenever Update runs, then lets
 * NotifyIfDirty report it.
 */
#include "QVParameterTime.h"

#include "QVTime.h"

#include <Poco/Timestamp.h>

QVParameterTime::QVParameterTime(const std::string &displayName, const std::string &variableName)
    : QVParameter(displayName, variableName, 2, v::ShaderParameterType::Float4) {}

glm::vec4 QVParameterTime::ComputeValue(const Poco::LocalDateTime &now) {
  return glm::vec4(static_cast<float>(now.hour()), static_cast<float>(now.minute()),
                   static_cast<float>(now.second()), static_cast<float>(now.millisecond()));
}

void QVParameterTime::Update() {
  // One reading of the clock supplies all four components, so they belong to the same instant.
  const glm::vec4 value = ComputeValue(Poco::LocalDateTime(Poco::Timestamp(QVTime::Now())));
  GetUniform(0)->SetFloat4(&value[0]);
  NotifyIfDirty(0);
}
