/*
 * Converts between the floats held in uniform 0 and slider positions in each component's range.
 * The uniform is the only store of the value: reads copy it into a vec4, and writes change one
 * component of that copy and send it back whole. Function ids count from 1, so each array access
 * subtracts 1. Update tells mapped controllers about the new positions.
 */
#include "QVParameterFloatValue.h"

#include <glm/vec4.hpp>

#include <cstring>

namespace {

v::ShaderParameterType FloatType(int components) {
  switch (components) {
  case 2:
    return v::ShaderParameterType::Float2;
  case 3:
    return v::ShaderParameterType::Float3;
  case 4:
    return v::ShaderParameterType::Float4;
  default:
    return v::ShaderParameterType::Float1;
  }
}

const char *const kComponentNames[] = {"x", "y", "z", "w"};
const char *const kFunctionNames[] = {"X", "Y", "Z", "W"};

} // namespace

QVParameterFloatValue::QVParameterFloatValue(const std::string &displayName,
                                             const std::string &variableName,
                                             QVParameterKind::Type kind, int components)
    : QVParameter(displayName, variableName, kind, FloatType(components)),
      components_(components < 1 ? 1 : (components > 4 ? 4 : components)) {}

glm::vec2 QVParameterFloatValue::GetRange(int component) const {
  const glm::vec2 fallback(-1.0f, 1.0f);
  if (component < 1 || component > 4) {
    return fallback;
  }
  // The properties can hold values of any type, so emptiness and type are checked before extract
  // takes the entry as a glm::vec2.
  auto it = properties.find(kComponentNames[component - 1]);
  if (it == properties.end() || it->second.isEmpty() || it->second.type() != typeid(glm::vec2)) {
    return fallback;
  }
  return it->second.extract<glm::vec2>();
}

glm::vec4 QVParameterFloatValue::GetValue() const {
  glm::vec4 value(0.0f);
  const v::ShaderParameter *uniform = GetUniform(0);
  // The copy stops at the smaller of the uniform's size and the component count, so unused
  // components stay 0.
  std::memcpy(
      &value[0], uniform->GetData(),
      std::min(uniform->GetDataSize(), sizeof(float) * static_cast<std::size_t>(components_)));
  return value;
}

std::string
QVParameterFloatValue::GetMappableFunctionName(const QVMappableFunction &function) const {
  if (function >= 1 && function <= components_) {
    return kFunctionNames[function - 1];
  }
  return QVParameter::GetMappableFunctionName(function);
}

glm::vec4 QVParameterFloatValue::GetMappableValue(QVMappableFunction function) const {
  if (function < 1 || function > components_) {
    return glm::vec4(0.0f);
  }
  const glm::vec2 range = GetRange(function);
  const float width = range.y - range.x;
  // An empty range has no position inside it.
  if (width == 0.0f) {
    return glm::vec4(0.0f);
  }
  // With the range (-1, 1), a stored 0.5 gives (0.5 + 1) / 2 = 0.75. The result is not clamped, so
  // a value outside its range gives a position outside 0..1.
  return glm::vec4((GetValue()[function - 1] - range.x) / width, 0.0f, 0.0f, 0.0f);
}

void QVParameterFloatValue::SetMappableValue(QVMappableFunction function, float value) {
  glm::vec4 current = GetValue();
  if (function >= 1 && function <= components_) {
    const glm::vec2 range = GetRange(function);
    // Inverse of GetMappableValue: 0.75 in (-1, 1) gives 2 x 0.75 - 1 = 0.5.
    current[function - 1] = (range.y - range.x) * value + range.x;
  } else if (components_ == 1) {
    return;
  }
  v::ShaderParameter *uniform = GetUniform(0);
  switch (components_) {
  case 1:
    uniform->SetFloat(current.x);
    break;
  case 2:
    uniform->SetFloat2(&current[0]);
    break;
  case 3:
    uniform->SetFloat3(&current[0]);
    break;
  default:
    uniform->SetFloat4(&current[0]);
    break;
  }
  NotifyIfDirty(0);
}

void QVParameterFloatValue::Update() {
  // Without this test, every component would be announced on every frame.
  if (!GetUniform(0)->IsDirty()) {
    return;
  }
  for (QVMappableFunction function = 1; function <= components_; ++function) {
    mappableValueChanged.Notify(this, function);
  }
}
