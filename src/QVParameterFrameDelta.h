#pragma once

#include "QVParameter.h"

#include <cstdint>
#include <string>

// The seconds between this frame's update and the previous one (uniform
// FLOAT1); the first update measures from the parameter's construction.
class QVParameterFrameDelta : public QVParameter {
public:
  QVParameterFrameDelta(const std::string &displayName, const std::string &variableName);

  void Update() override;

private:
  std::int64_t previous_; // microseconds
};
