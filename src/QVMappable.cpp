#include "QVMappable.h"

#include "QVMapping.h"
#include "Quorvane.h"

void QVDropMappings(const QVMappable *target) {
  if (Quorvane *app = Quorvane::GetInstance()) {
    if (QVMapping *mapping = app->GetMapping()) {
      mapping->RemoveMappings(target);
    }
  }
}

// A deleted target never receives mapped input again.
QVMappable::~QVMappable() {
  QVDropMappings(this);
}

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
