#pragma once

#include "v/v_AbstractEvent.h"
#include "v/v_Link.h"

#include <Poco/Mutex.h>

#include <cstddef>
#include <list>

namespace v {

// The events that have values waiting, in the order in which they became
// pending. Events add themselves from any thread when first notified after a
// delivery; the owner delivers them all on its own thread with Dispatch. The
// queue holds weak links, so an event destroyed while pending is skipped.
// Detach every event (Event::SetEventQueue with null) before destroying the
// queue.
class EventQueue {
public:
  EventQueue();
  ~EventQueue();

  EventQueue(const EventQueue &) = delete;
  EventQueue &operator=(const EventQueue &) = delete;

  // Appends a link to the event.
  void Add(AbstractEvent *event);

  // Takes the current entries out of the queue and delivers each event that
  // still exists, with no queue lock held while it runs. Events that become
  // pending meanwhile wait for the next call.
  void Dispatch();

  // Number of entries waiting (empty links included).
  std::size_t Count() const;

private:
  mutable Poco::Mutex lock_;
  // A node list: links stay where they are when the list grows or is handed
  // over, so they are never copied.
  std::list<Link<AbstractEvent>> entries_;
};

} // namespace v
