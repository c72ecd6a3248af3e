#include "v/v_EventQueue.h"

#include "v/v_Log.h"

namespace v {

EventQueue::EventQueue() = default;

EventQueue::~EventQueue() = default;

void EventQueue::Add(AbstractEvent *event) {
  if (!event) {
    poco_error(GetFrameworkLogger(), "EventQueue::Add: null event ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  entries_.emplace_back(event);
}

void EventQueue::Dispatch() {
  std::list<Link<AbstractEvent>> taken;
  {
    Poco::Mutex::ScopedLock lock(lock_);
    taken.swap(entries_);
  }
  // Should a handler throw, the events not yet reached go back to the front
  // of the queue; dropped, they would keep their pending mark and never be
  // queued again.
  struct Requeue {
    EventQueue &queue;
    std::list<Link<AbstractEvent>> &taken;
    ~Requeue() {
      if (!taken.empty()) {
        Poco::Mutex::ScopedLock lock(queue.lock_);
        queue.entries_.splice(queue.entries_.begin(), taken);
      }
    }
  } requeue{*this, taken};

  while (!taken.empty()) {
    // The link is dropped before the call, so a throwing handler does not
    // have its event queued twice.
    AbstractEvent *event = taken.front().Get();
    taken.pop_front();
    if (event) {
      event->Dispatch();
    }
  }
}

std::size_t EventQueue::Count() const {
  Poco::Mutex::ScopedLock lock(lock_);
  return entries_.size();
}

} // namespace v
