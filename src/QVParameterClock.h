#pragma once

#include "ParameterClock.h"
#include "QVParameter.h"

#include <string>

// A controllable clock in seconds (uniform FLOAT1). It starts running
// forward at speed 1 from 0. Mappable functions: 1 "Speed" (value = speed /
// 10), 2 "Paused" (1 stops a running clock, rewinds a stopped one), 3
// "Direction Forward" and 4 "Direction Backward" (1 runs that way), 5 "Loop"
// (above 0 loops). Every change of the clock announces all five functions.
class QVParameterClock : public QVParameter {
public:
  QVParameterClock(const std::string &displayName, const std::string &variableName);
  ~QVParameterClock() override;

  ParameterClock &GetClock() { return clock_; }
  const ParameterClock &GetClock() const { return clock_; }

  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  void SetMappableValue(QVMappableFunction function, float value) override;
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;

  // Advances the clock and writes its time in seconds.
  void Update() override;

private:
  bool OnClockChanged(void *sender, v::VoidEventArg &);

  ParameterClock clock_;
};
