/*
 * Holds the monitor records and delays their deletion with a private release event on the same
 * queue as the public events. A record being removed first leaves the list, then passes through
 * monitorRemoved, and last reaches OnMonitorRelease, which deletes it. The visibility tests walk a
 * copy of the pointer list, so the list lock is free again while they compare rectangles.
 */
#include "v/v_Monitors.h"

#include "v/v_PdrMonitors.h"

#include <algorithm>

namespace v {

namespace {

Poco::Mutex g_instanceLock;
// Lives until the process ends.
Monitors *g_instance = nullptr;
EventQueue *g_applicationQueue = nullptr;

} // namespace

Monitors::Monitors(EventQueue *queue) : queue_(queue) {
  monitorAdded.SetEventQueue(queue);
  monitorRemoved.SetEventQueue(queue);
  release_.SetEventQueue(queue);
  release_.AddHandler(EventHandler<Monitors, Monitor *>(this, &Monitors::OnMonitorRelease));
}

Monitors::~Monitors() {
  // Records whose release is still queued are no longer in the list; free
  // them now rather than leak them with the event.
  release_.Dispatch();
  Poco::Mutex::ScopedLock lock(lock_);
  for (Monitor *monitor : monitors_) {
    delete monitor;
  }
  monitors_.clear();
}

Monitors *Monitors::GetInstance(bool create) {
  Poco::Mutex::ScopedLock lock(g_instanceLock);
  if (!g_instance && create) {
    // The queue is read once, here: setting another application queue later does not move an
    // existing registry's events.
    g_instance = new PdrMonitors(g_applicationQueue);
  }
  return g_instance;
}

void Monitors::SetApplicationEventQueue(EventQueue *queue) {
  Poco::Mutex::ScopedLock lock(g_instanceLock);
  g_applicationQueue = queue;
}

std::vector<Monitor *> Monitors::GetMonitors() const {
  Poco::Mutex::ScopedLock lock(lock_);
  return monitors_;
}

// In 64 bits: a rectangle far out (a corrupt remembered window position)
// must not wrap around into view.
bool Monitors::IsRectVisible(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) const {
  // With x 2147483000 and width 1000 the right edge is 2147484000, beyond the 32-bit maximum of
  // 2147483647.
  const std::int64_t right = std::int64_t{x} + width;
  const std::int64_t bottom = std::int64_t{y} + height;
  for (const Monitor *monitor : GetMonitors()) {
    const Monitor::Frame &f = monitor->GetFrame();
    // The comparisons are strict: on a monitor from 0 with width 1920, a rectangle starting at
    // 1920 does not overlap.
    if (x < std::int64_t{f.x} + f.width && f.x < right && y < std::int64_t{f.y} + f.height &&
        f.y < bottom) {
      return true;
    }
  }
  return false;
}

bool Monitors::IsPointVisible(std::int32_t x, std::int32_t y) const {
  for (const Monitor *monitor : GetMonitors()) {
    const Monitor::Frame &f = monitor->GetFrame();
    if (f.x <= x && x <= std::int64_t{f.x} + f.width && f.y <= y &&
        y <= std::int64_t{f.y} + f.height) {
      return true;
    }
  }
  return false;
}

void Monitors::AnnounceMonitors() {
  Poco::Mutex::ScopedLock lock(lock_);
  for (Monitor *monitor : monitors_) {
    monitorAdded.Notify(this, monitor);
  }
}

Monitor *Monitors::AddMonitor() {
  auto *monitor = new Monitor(queue_);
  {
    Poco::Mutex::ScopedLock lock(lock_);
    monitors_.push_back(monitor);
  }
  // Notified after the lock's scope ends, so handlers that run at once do not run under this lock.
  monitorAdded.Notify(this, monitor);
  return monitor;
}

void Monitors::RemoveMonitor(Monitor *monitor) {
  {
    Poco::Mutex::ScopedLock lock(lock_);
    auto it = std::find(monitors_.begin(), monitors_.end(), monitor);
    // An unknown or already removed record stops here, so it is not queued for deletion a second
    // time.
    if (it == monitors_.end()) {
      return;
    }
    monitors_.erase(it);
  }
  monitorRemoved.Notify(this, monitor);
  release_.Notify(this, monitor);
}

bool Monitors::OnMonitorRelease(void *, Monitor *&monitor) {
  delete monitor;
  // Cleared through the reference, so the argument does not keep pointing at the deleted record.
  monitor = nullptr;
  return true;
}

} // namespace v
