#pragma once

#include "v/v_Event.h"

#include <cstdint>

// A controllable clock in microseconds: it runs or pauses, forwards or
// backwards, at a speed of at least 0, and can loop over a range. Every
// setter and Reset notify `changed` (Update does not). Time is read from
// QVTime, whose source tests can replace.
//
// Looping wraps forward motion into [start, end) and backward motion into
// (start, end]. A loop range whose end is not after its start does not loop:
// the clock then runs on unbounded.
class ParameterClock {
public:
  static constexpr std::int64_t kDefaultLoopEnd = 6283185; // 2 pi seconds

  ParameterClock();

  // Advances by the time since the last update, scaled by speed and
  // direction; the time since the last update is consumed even while paused,
  // so a paused clock does not jump when it runs again.
  void Update();

  // Compare and notify only on a change.
  void SetRunning(bool running);
  void SetForward(bool forward);
  // Negative speeds become 0.
  void SetSpeed(double speed);
  // Stores and notifies without comparing.
  void SetLoop(bool loop);
  // Seconds, truncated to whole microseconds; not checked against the other
  // bound or the time.
  void SetLoopStart(float seconds);
  void SetLoopEnd(float seconds);
  // Set the time (clamped into the loop range while looping), restamp the
  // last update and always notify.
  void SetTime(float seconds);
  void SetTimeMicroseconds(std::int64_t microseconds);
  void SetTimeMilliseconds(float milliseconds);
  // Back to the loop start while looping, else to 0; notifies.
  void Reset();

  bool IsRunning() const { return running_; }
  bool IsForward() const { return forward_; }
  bool IsLooping() const { return loop_; }
  double GetSpeed() const { return speed_; }
  std::int64_t GetTime() const { return time_; }
  std::int64_t GetLoopStart() const { return loopStart_; }
  std::int64_t GetLoopEnd() const { return loopEnd_; }

  v::Event<v::VoidEventArg> changed;

private:
  bool HasLoopRange() const { return loopEnd_ > loopStart_; }
  void StoreTime(std::int64_t microseconds);

  bool running_ = false;
  bool forward_ = true;
  bool loop_ = false;
  double speed_ = 1.0;
  std::int64_t time_ = 0;
  std::int64_t loopStart_ = 0;
  std::int64_t loopEnd_ = kDefaultLoopEnd;
  std::int64_t lastUpdate_;
};
