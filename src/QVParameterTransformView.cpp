/*
 * Copies a render pass's view matrix into a FLOAT_MAT44 uniform on Update and then lets
 * NotifyIfDirty report it.
 */
#include "QVParameterTransformView.h"

#include "QVRenderPass.h"

#include <glm/gtc/type_ptr.hpp>

QVParameterTransformView::QVParameterTransformView(const std::string &displayName,
                                                   const std::string &variableName,
                                                   QVRenderPass *pass)
    : QVParameter(displayName, variableName, 22, v::ShaderParameterType::FloatMat44), pass_(pass) {}

void QVParameterTransformView::Update() {
  // The link is asked on each update because the pass can die before the parameter.
  const QVRenderPass *pass = pass_.Get();
  const glm::mat4 matrix = pass ? pass->GetViewMatrix() : glm::mat4(1.0f);
  GetUniform(0)->SetFloatMat44(glm::value_ptr(matrix));
  NotifyIfDirty(0);
}
