#include "QVMappable.h"

// The mapping engine drops the mappings of a dying target from here once it
// exists; until then no mapping can refer to a target.
QVMappable::~QVMappable() = default;

std::string QVMappable::GetMappableName() const {
  return "MappableTarget";
}

std::string QVMappable::GetMappableFunctionName(const QVMappableFunction &) const {
  return "MappableFunction";
}

void QVMappable::SetMappableValue(QVMappableFunction, float) {}

glm::vec4 QVMappable::GetMappableValue(QVMappableFunction) const {
  return glm::vec4(0.0f);
}
