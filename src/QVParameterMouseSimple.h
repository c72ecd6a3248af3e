#pragma once

#include "QVParameter.h"

#include <string>

// The pointer position over the output image (uniform FLOAT2).
class QVParameterMouseSimple : public QVParameter {
public:
  QVParameterMouseSimple(const std::string &displayName, const std::string &variableName);
  ~QVParameterMouseSimple() override;
};
