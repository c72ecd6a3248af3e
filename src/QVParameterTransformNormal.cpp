/*
 * Derives the matrix for transforming surface normals from a render pass's model matrix and stores
 * it in a FLOAT_MAT33 uniform.
 */
#include "QVParameterTransformNormal.h"

#include "QVRenderPass.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <cmath>

QVParameterTransformNormal::QVParameterTransformNormal(const std::string &displayName,
                                                       const std::string &variableName,
                                                       QVRenderPass *pass)
    : QVParameter(displayName, variableName, 21, v::ShaderParameterType::FloatMat33), pass_(pass) {}

glm::mat3 QVParameterTransformNormal::ComputeNormalMatrix(const glm::mat4 &model) {
  const glm::mat3 upper(model);
  const float determinant = glm::determinant(upper);
  // The inverse divides by the determinant, so zero must be caught first. A scale of (2, 4, 1) has
  // determinant 8 and gives the diagonal 0.5, 0.25, 1.
  if (determinant == 0.0f || !std::isfinite(determinant)) {
    return glm::mat3(1.0f);
  }
  const glm::mat3 normal = glm::inverseTranspose(upper);
  // A tiny determinant passes the test above, yet its reciprocal can still overflow, hence the
  // check of the entries.
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      if (!std::isfinite(normal[column][row])) {
        return glm::mat3(1.0f);
      }
    }
  }
  return normal;
}

void QVParameterTransformNormal::Update() {
  const QVRenderPass *pass = pass_.Get();
  const glm::mat3 matrix = pass ? ComputeNormalMatrix(pass->GetModelMatrix()) : glm::mat3(1.0f);
  GetUniform(0)->SetFloatMat33(glm::value_ptr(matrix));
  NotifyIfDirty(0);
}
