#pragma once

#include "QVParameter.h"

#include <Poco/LocalDateTime.h>

#include <glm/vec4.hpp>

#include <string>

// The local time of day (uniform FLOAT4: hour 0..23, minute, second,
// millisecond 0..999).
class QVParameterTime : public QVParameter {
public:
  QVParameterTime(const std::string &displayName, const std::string &variableName);

  static glm::vec4 ComputeValue(const Poco::LocalDateTime &now);

  void Update() override;
};
