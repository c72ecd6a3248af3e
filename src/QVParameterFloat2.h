#pragma once

#include "QVParameterFloatValue.h"

#include <string>

// A float value of 2 components the user edits (kind 30).
class QVParameterFloat2 : public QVParameterFloatValue {
public:
  QVParameterFloat2(const std::string &displayName, const std::string &variableName);
};
