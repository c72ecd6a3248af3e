#pragma once

#include "QVParameter.h"

#include <Poco/LocalDateTime.h>

#include <glm/vec4.hpp>

#include <string>

// The local calendar date with the time of day (uniform FLOAT4: year, month
// 1..12, day 1..31, seconds of the day with milliseconds).
class QVParameterDate : public QVParameter {
public:
  QVParameterDate(const std::string &displayName, const std::string &variableName);

  static glm::vec4 ComputeValue(const Poco::LocalDateTime &now);

  void Update() override;
};
