/*
 * Copies a render pass's projection matrix into a FLOAT_MAT44 uniform on Update, or the identity
 * when the pass is gone.
 */
#include "QVParameterTransformProjection.h"

#include "QVRenderPass.h"

#include <glm/gtc/type_ptr.hpp>

QVParameterTransformProjection::QVParameterTransformProjection(const std::string &displayName,
                                                               const std::string &variableName,
                                                               QVRenderPass *pass)
    : QVParameter(displayName, variableName, 23, v::ShaderParameterType::FloatMat44), pass_(pass) {}

void QVParameterTransformProjection::Update() {
  const QVRenderPass *pass = pass_.Get();
  const glm::mat4 matrix = pass ? pass->GetProjectionMatrix() : glm::mat4(1.0f);
  // Must come before NotifyIfDirty, since a changed value is what makes the uniform dirty.
  GetUniform(0)->SetFloatMat44(glm::value_ptr(matrix));
  NotifyIfDirty(0);
}
