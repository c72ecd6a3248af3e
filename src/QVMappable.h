#pragma once

#include "v/v_Event.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>

// The id of one function of a mapping target; -1 is no function. Each target
// class numbers its own functions.
using QVMappableFunction = std::int8_t;

// Something a MIDI control, an OSC address or a game-pad control can drive:
// passes and parameters. A target names itself and its functions, takes a
// value for one function, reports the current value of one function, and
// announces through mappableValueChanged when a function's value changed by
// other means, so controllers can be sent feedback.
class QVMappable {
public:
  QVMappable() = default;
  QVMappable(const QVMappable &) = delete;
  QVMappable &operator=(const QVMappable &) = delete;
  virtual ~QVMappable();

  virtual std::string GetMappableName() const;
  virtual std::string GetMappableFunctionName(const QVMappableFunction &function) const;
  // Applies a mapped input value to one function.
  virtual void SetMappableValue(QVMappableFunction function, float value);
  // The current value of one function (unused components 0).
  virtual glm::vec4 GetMappableValue(QVMappableFunction function) const;

  // Fired with the target as sender and the function whose value changed.
  v::Event<QVMappableFunction> mappableValueChanged;
};
