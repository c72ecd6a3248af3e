#include "v/v_Time.h"

#include <chrono>

namespace v {

double GetElapsedMilliseconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point base = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - base).count();
}

} // namespace v
