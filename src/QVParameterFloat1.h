#pragma once

#include "QVParameterFloatValue.h"

#include <string>

// A float value of 1 component the user edits (kind 29).
class QVParameterFloat1 : public QVParameterFloatValue {
public:
  QVParameterFloat1(const std::string &displayName, const std::string &variableName);
};
