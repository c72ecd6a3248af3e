#pragma once

#include "QVParameter.h"

#include <string>

class QVRenderPass;

// The model-view-projection matrix of a render pass.
class QVParameterTransformMVP : public QVParameter {
public:
  QVParameterTransformMVP(const std::string &displayName, const std::string &variableName,
                          QVRenderPass *pass);
  ~QVParameterTransformMVP() override;

  QVRenderPass *GetRenderPass() const { return pass_; }

private:
  QVRenderPass *pass_; // not owned
};
