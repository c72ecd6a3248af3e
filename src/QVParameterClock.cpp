/*
 * Exposes a ParameterClock as a float uniform in seconds and as five mappable functions. Mapped
 * input changes only the clock; the clock's change event then comes back through OnClockChanged
 * and is passed on to mappableValueChanged. The uniform is written in Update alone, so it follows
 * a change at the next update.
 */
#include "QVParameterClock.h"

#include "v/v_EventHandler.h"

QVParameterClock::QVParameterClock(const std::string &displayName, const std::string &variableName)
    : QVParameter(displayName, variableName, 0, v::ShaderParameterType::Float1) {
  clock_.changed.AddHandler(
      v::EventHandler<QVParameterClock, v::VoidEventArg>(this, &QVParameterClock::OnClockChanged));
  clock_.SetRunning(true);
}

QVParameterClock::~QVParameterClock() = default;

std::string QVParameterClock::GetMappableFunctionName(const QVMappableFunction &function) const {
  static const char *const kNames[] = {"Speed", "Paused", "Direction Forward", "Direction Backward",
                                       "Loop"};
  // Function numbers start at 1 and the table at 0; numbers outside 1 to 5 are left to the base
  // class.
  if (function >= 1 && function <= 5) {
    return kNames[function - 1];
  }
  return QVParameter::GetMappableFunctionName(function);
}

void QVParameterClock::SetMappableValue(QVMappableFunction function, float value) {
  switch (function) {
  case 1:
    // A mapped 0.1 gives speed 1, and GetMappableValue multiplies by 0.1 to undo this, so both
    // factors must change together.
    clock_.SetSpeed(static_cast<double>(value) * 10.0);
    break;
  case 2:
    // Values below 1 do nothing, so a button's return to 0 neither resumes nor rewinds the clock.
    if (value >= 1.0f) {
      if (clock_.IsRunning()) {
        clock_.SetRunning(false);
      } else {
        clock_.Reset();
      }
    }
    break;
  case 3:
  case 4:
    if (value >= 1.0f) {
      clock_.SetForward(function == 3);
      clock_.SetRunning(true);
    }
    break;
  case 5:
    clock_.SetLoop(value > 0.0f);
    break;
  default:
    break;
  }
}

glm::vec4 QVParameterClock::GetMappableValue(QVMappableFunction function) const {
  float x = 0.0f;
  switch (function) {
  case 1:
    x = static_cast<float>(clock_.GetSpeed() * 0.1);
    break;
  case 2:
    x = clock_.IsRunning() ? 0.0f : 1.0f;
    break;
  case 3:
    x = (clock_.IsRunning() && clock_.IsForward()) ? 1.0f : 0.0f;
    break;
  case 4:
    x = (clock_.IsRunning() && !clock_.IsForward()) ? 1.0f : 0.0f;
    break;
  case 5:
    x = clock_.IsLooping() ? 1.0f : 0.0f;
    break;
  default:
    break;
  }
  return glm::vec4(x, 0.0f, 0.0f, 0.0f);
}

void QVParameterClock::Update() {
  clock_.Update();
  // The clock counts microseconds: 1500000 becomes 1.5. Scaling is done in double and narrowed to
  // float last.
  GetUniform(0)->SetFloat(static_cast<float>(static_cast<double>(clock_.GetTime()) * 0.000001));
  NotifyIfDirty(0);
}

bool QVParameterClock::OnClockChanged(void *, v::VoidEventArg &) {
  // The event does not say what changed, so listeners of all five functions are told.
  for (QVMappableFunction function = 1; function <= 5; ++function) {
    mappableValueChanged.Notify(this, function);
  }
  return false;
}
