#pragma once

#include "QVParameterFloatValue.h"

#include <string>

// A float value of 4 components the user edits (kind 32).
class QVParameterFloat4 : public QVParameterFloatValue {
public:
  QVParameterFloat4(const std::string &displayName, const std::string &variableName);
};
