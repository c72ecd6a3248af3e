/*
 * Samples the current time in each update and packs local year, month, day and seconds of the day
 * into one four-float uniform.
 */
#include "QVParameterDate.h"

#include "QVTime.h"

#include <Poco/Timestamp.h>

QVParameterDate::QVParameterDate(const std::string &displayName, const std::string &variableName)
    : QVParameter(displayName, variableName, 1, v::ShaderParameterType::Float4) {}

glm::vec4 QVParameterDate::ComputeValue(const Poco::LocalDateTime &now) {
  // At 01:02:03.500 this gives 3600 + 120 + 3 + 0.5 = 3723.5; it starts again from 0 at local
  // midnight.
  const float seconds =
      static_cast<float>(now.hour()) * 60.0f * 60.0f + static_cast<float>(now.minute()) * 60.0f +
      static_cast<float>(now.second()) + static_cast<float>(now.millisecond()) / 1000.0f;
  return glm::vec4(static_cast<float>(now.year()), static_cast<float>(now.month()),
                   static_cast<float>(now.day()), seconds);
}

void QVParameterDate::Update() {
  const glm::vec4 value = ComputeValue(Poco::LocalDateTime(Poco::Timestamp(QVTime::Now())));
  GetUniform(0)->SetFloat4(&value[0]);
  NotifyIfDirty(0);
}
