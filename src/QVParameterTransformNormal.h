#pragma once

#include "QVParameter.h"

#include "v/v_Link.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <string>

class QVRenderPass;

// Hands the normal matrix of a render pass to shaders (uniform FLOAT_MAT33):
// the inverse transpose of the model matrix's upper-left 3 x 3. A model
// matrix that cannot be inverted (a zero scale) gives the identity rather
// than entries that are no numbers; so does a missing pass.
class QVParameterTransformNormal : public QVParameter {
public:
  QVParameterTransformNormal(const std::string &displayName, const std::string &variableName,
                             QVRenderPass *pass);

  QVRenderPass *GetRenderPass() const { return pass_.Get(); }

  static glm::mat3 ComputeNormalMatrix(const glm::mat4 &model);

  void Update() override;

private:
  v::Link<QVRenderPass> pass_;
};
