#pragma once

// The framework clock stepped by hand: while a FakeClock lives,
// v::GetElapsedMilliseconds answers its time, starting at `start`
// milliseconds. One at a time per process.

#include "v/v_Time.h"

namespace qvtest {

class FakeClock {
public:
  explicit FakeClock(double start = 1000.0) {
    now_ = start;
    v::SetClockSource(&Now);
  }
  ~FakeClock() { v::SetClockSource(nullptr); }
  FakeClock(const FakeClock &) = delete;
  FakeClock &operator=(const FakeClock &) = delete;

  void Set(double milliseconds) { now_ = milliseconds; }
  void Advance(double milliseconds) { now_ += milliseconds; }
  static double Now() { return now_; }

private:
  static inline double now_ = 0.0;
};

} // namespace qvtest
