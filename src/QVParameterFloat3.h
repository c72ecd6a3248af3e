#pragma once

#include "QVParameterFloatValue.h"

#include <string>

// A float value of 3 components the user edits (kind 31).
class QVParameterFloat3 : public QVParameterFloatValue {
public:
  QVParameterFloat3(const std::string &displayName, const std::string &variableName);
};
