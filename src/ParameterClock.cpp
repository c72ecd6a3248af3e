/*
 * Keeps a time that moves only when Update is called, by the real time elapsed since the last
 * stamp, times speed and direction. Setting the time and Reset write it directly and renew that
 * stamp, so the next Update counts from there. The loop bounds act on the time in Update and
 * StoreTime; changing them does not move it at once.
 */
#include "ParameterClock.h"

#include "QVTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncates toward zero; NaN gives 0 and values beyond the 64-bit range
// saturate, where a plain conversion would be undefined.
std::int64_t ToMicroseconds(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // Just under 2^63, about 9.223e18, so that the casts of the limit and of everything below it
  // stay in range.
  constexpr double kLimit = 9.2e18;
  if (value >= kLimit) {
    return static_cast<std::int64_t>(kLimit);
  }
  if (value <= -kLimit) {
    return -static_cast<std::int64_t>(kLimit);
  }
  return static_cast<std::int64_t>(value);
}

} // namespace

ParameterClock::ParameterClock() : lastUpdate_(QVTime::Now()) {}

void ParameterClock::Update() {
  const std::int64_t now = QVTime::Now();
  const std::int64_t elapsed = now - lastUpdate_;
  lastUpdate_ = now;
  if (!running_) {
    return;
  }
  const double direction = forward_ ? 1.0 : -1.0;
  // The fraction is dropped at each update: from 10, 3 microseconds at speed 0.5 give 11.5, stored
  // as 11.
  time_ = ToMicroseconds(static_cast<double>(time_) +
                         direction * speed_ * static_cast<double>(elapsed));
  if (!loop_ || !HasLoopRange()) {
    return;
  }
  // Wrapping by the remainder lands where repeated wrapping would, in one
  // step however far the clock overshot.
  const std::int64_t length = loopEnd_ - loopStart_;
  if (forward_) {
    if (time_ < loopStart_) {
      // A time before the range snaps to its start; only an overshoot wraps. With a loop of
      // 100..400, 950 becomes 100 + 550 % 300 = 350.
      time_ = loopStart_;
    } else if (time_ >= loopEnd_) {
      time_ = loopStart_ + (time_ - loopEnd_) % length;
    }
  } else {
    if (time_ > loopEnd_) {
      time_ = loopEnd_;
    } else if (time_ <= loopStart_) {
      // The mirror case: with 100..400, -350 becomes 400 - 450 % 300 = 250, and exactly 100
      // becomes 400.
      time_ = loopEnd_ - (loopStart_ - time_) % length;
    }
  }
}

void ParameterClock::SetRunning(bool running) {
  if (running == running_) {
    return;
  }
  running_ = running;
  changed.Notify(this);
}

void ParameterClock::SetForward(bool forward) {
  if (forward == forward_) {
    return;
  }
  forward_ = forward;
  changed.Notify(this);
}

void ParameterClock::SetSpeed(double speed) {
  // NaN is floored too: a speed that is no number would make every later
  // time undefined.
  if (!(speed >= 0.0)) {
    speed = 0.0;
  }
  if (speed == speed_) {
    return;
  }
  speed_ = speed;
  changed.Notify(this);
}

void ParameterClock::SetLoop(bool loop) {
  loop_ = loop;
  changed.Notify(this);
}

void ParameterClock::SetLoopStart(float seconds) {
  const auto start = ToMicroseconds(seconds * 1000000.0f);
  if (start == loopStart_) {
    return;
  }
  loopStart_ = start;
  changed.Notify(this);
}

void ParameterClock::SetLoopEnd(float seconds) {
  const auto end = ToMicroseconds(seconds * 1000000.0f);
  if (end == loopEnd_) {
    return;
  }
  loopEnd_ = end;
  changed.Notify(this);
}

void ParameterClock::StoreTime(std::int64_t microseconds) {
  time_ = microseconds;
  // std::clamp requires ordered bounds. Equal bounds pass here, though Update does not loop over
  // them, and pin the time to that point.
  if (loop_ && loopStart_ <= loopEnd_) {
    time_ = std::clamp(time_, loopStart_, loopEnd_);
  }
  // Without the new stamp, the next Update would add time that passed before the set.
  lastUpdate_ = QVTime::Now();
  changed.Notify(this);
}

void ParameterClock::SetTime(float seconds) {
  StoreTime(ToMicroseconds(seconds * 1000000.0f));
}

void ParameterClock::SetTimeMicroseconds(std::int64_t microseconds) {
  StoreTime(microseconds);
}

void ParameterClock::SetTimeMilliseconds(float milliseconds) {
  StoreTime(ToMicroseconds(milliseconds * 1000.0f));
}

void ParameterClock::Reset() {
  time_ = loop_ ? loopStart_ : 0;
  lastUpdate_ = QVTime::Now();
  changed.Notify(this);
}
