#pragma once

#include "QVParameter.h"

#include <string>

// A texture bound to a sampler uniform.
class QVParameterTexture2D : public QVParameter {
public:
  QVParameterTexture2D(const std::string &displayName, const std::string &variableName);
  ~QVParameterTexture2D() override;
};
