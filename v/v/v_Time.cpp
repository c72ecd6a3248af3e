/*
 * Serves the framework clock from a replaceable function, falling back to a steady clock.
 */
#include "v/v_Time.h"

#include <atomic>
#include <chrono>

namespace v {

namespace {

double SteadyMilliseconds() {
  using Clock = std::chrono::steady_clock;
  // Initialised before the second reading below, so the first result is never negative.
  static const Clock::time_point base = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - base).count();
}

std::atomic<ClockSource> gSource{nullptr};

} // namespace

double GetElapsedMilliseconds() {
  ClockSource source = gSource.load(std::memory_order_acquire);
  return source != nullptr ? source() : SteadyMilliseconds();
}

void SetClockSource(ClockSource source) {
  gSource.store(source, std::memory_order_release);
}

} // namespace v
