/*
 * Copies a render pass's model matrix into a FLOAT_MAT44 uniform on Update and then lets
 * NotifyIfDirty report it.
 */
#include "QVParameterTransformModel.h"

#include "QVRenderPass.h"

#include <glm/gtc/type_ptr.hpp>

QVParameterTransformModel::QVParameterTransformModel(const std::string &displayName,
                                                     const std::string &variableName,
                                                     QVRenderPass *pass)
    : QVParameter(displayName, variableName, 20, v::ShaderParameterType::FloatMat44), pass_(pass) {}

void QVParameterTransformModel::Update() {
  const QVRenderPass *pass = pass_.Get();
  // The identity stands in when there is no pass, so shader positions are left untransformed.
  const glm::mat4 matrix = pass ? pass->GetModelMatrix() : glm::mat4(1.0f);
  GetUniform(0)->SetFloatMat44(glm::value_ptr(matrix));
  NotifyIfDirty(0);
}
