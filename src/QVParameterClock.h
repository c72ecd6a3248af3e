#pragma once

#include "QVParameter.h"

#include <string>

// A clock in seconds (uniform FLOAT1).
class QVParameterClock : public QVParameter {
public:
  QVParameterClock(const std::string &displayName, const std::string &variableName);
  ~QVParameterClock() override;
};
