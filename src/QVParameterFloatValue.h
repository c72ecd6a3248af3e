#pragma once

#include "QVParameter.h"

#include <glm/vec2.hpp>

#include <string>

// The common part of the float values a user edits with sliders (one to four
// components). Each component is a mappable function (1 "X" to 4 "W") that
// maps 0..1 onto the component's slider range. The range of component c is
// the glm::vec2 (minimum, maximum) stored in the parameter's properties
// under "x", "y", "z" or "w"; a component without an entry, or with an entry
// of another type, has the range (-1, 1).
class QVParameterFloatValue : public QVParameter {
public:
  QVParameterFloatValue(const std::string &displayName, const std::string &variableName,
                        QVParameterKind::Type kind, int components);

  int GetComponentCount() const { return components_; }
  // The slider range of component 1..4.
  glm::vec2 GetRange(int component) const;

  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  // The component's position in its range; 0 for an empty range (minimum
  // equal to maximum) and for ids outside the components.
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;
  // Sets the component to its range's minimum plus value times its width.
  void SetMappableValue(QVMappableFunction function, float value) override;

  // Announces every component function when the value changed since the
  // last frame, so mapped controllers get feedback.
  void Update() override;

private:
  glm::vec4 GetValue() const;

  int components_;
};
