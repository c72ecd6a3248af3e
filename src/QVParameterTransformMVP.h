#pragma once

#include "QVParameter.h"

#include "v/v_Link.h"

#include <string>

class QVRenderPass;

// Hands the model-view-projection matrix of a render pass to shaders (uniform FLOAT_MAT44). Without
// a render pass (one made for a compute pass, or one whose pass died) it holds the identity.
class QVParameterTransformMVP : public QVParameter {
public:
  QVParameterTransformMVP(const std::string &displayName, const std::string &variableName,
                          QVRenderPass *pass);

  QVRenderPass *GetRenderPass() const { return pass_.Get(); }

  void Update() override;

private:
  v::Link<QVRenderPass> pass_;
};
