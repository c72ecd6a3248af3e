#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace v {

// Watches whether the display is on and whether the system is about to sleep
// or has resumed, so the main loop can stop rendering while nobody can see
// it and hold back for a moment after the display comes back. The system
// reports changes on threads of its own; the flags and the display-on time
// are atomics that the main loop reads without a lock.
//
// On Linux, sleep and resume come from systemd-logind's PrepareForSleep
// signal on the system bus and the display state from the X server's DPMS
// power level, polled once a second.
class PowerState {
public:
  // Milliseconds on a steady clock that counts from some fixed point.
  using Clock = std::function<std::uint64_t()>;

  // The event types that OnSuspendResume acts on.
  enum EventType : unsigned {
    SUSPEND = 4,
    RESUME_SUSPEND = 7,
    RESUME_AUTOMATIC = 18,
  };

  explicit PowerState(Clock clock = &SystemMilliseconds);
  ~PowerState();
  PowerState(const PowerState &) = delete;
  PowerState &operator=(const PowerState &) = delete;

  static PowerState &GetInstance();

  // Subscribes to both kinds of notification; true when at least one is in
  // place (at once when already registered). When neither service can be
  // reached, this and every later call on this object log "PowerState:
  // power notifications not available" and return false (the program has
  // one object, GetInstance).
  bool Register();
  // Ends both subscriptions; the display counts as on and the system as
  // awake again. The display-on time stays.
  void Unregister();

  // The clock's time since the display last came on or the system last
  // resumed; the largest value when neither has happened.
  std::uint64_t GetMillisecondsSinceDisplayOn() const;
  std::uint64_t GetDisplayOnTime() const { return displayOnTime_.load(); }

  // The handlers the notifications call; callable directly. A dimmed display
  // counts as on.
  void OnDisplayStateChanged(bool on);
  void OnSuspendResume(unsigned type);

  // Milliseconds since boot, time asleep included.
  static std::uint64_t SystemMilliseconds();

  // Read directly by the main loop.
  std::atomic<bool> displayOn{true};
  std::atomic<bool> suspended{false};

private:
  struct SleepWatch;
  struct DisplayWatch;

  Clock clock_;
  std::atomic<std::uint64_t> displayOnTime_{0};
  std::unique_ptr<SleepWatch> sleepWatch_;
  std::unique_ptr<DisplayWatch> displayWatch_;
  // Set once neither service could be reached: later registrations do not
  // try again.
  bool unavailable_ = false;
};

} // namespace v
