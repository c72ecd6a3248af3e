#pragma once

#include "v/v_NotificationHandler.h"

#include <Poco/Mutex.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace v {

// A first-in-first-out list of pending notifications with an ordered list of
// observers. Any thread may post; the owner dispatches, in this program on the
// main thread. Observers run with the queue's recursive lock held, so an
// observer may post, add or remove observers on the dispatching thread.
class NotificationQueue {
public:
  NotificationQueue();
  // Releases pending notifications and deletes the observers.
  ~NotificationQueue();

  NotificationQueue(const NotificationQueue &) = delete;
  NotificationQueue &operator=(const NotificationQueue &) = delete;

  // Appends the notification; the caller's reference passes to the queue.
  // Waits while another thread holds the lock (a whole dispatch included).
  void Post(Notification *notification);

  // As Post, but waits at most `milliseconds` for the lock; when the time runs
  // out the notification is released and dropped without a report. Returns
  // whether it was queued.
  bool PostWithTimeout(Notification *notification, long milliseconds);

  // Delivers every pending notification, those posted by the observers while
  // it runs included, offering each to every observer in list order.
  void Dispatch();

  // Stores a clone of the handler; duplicates are allowed.
  void AddObserver(const AbstractNotificationHandler &handler);
  // Deletes the first stored observer equal to the handler; at most one.
  void RemoveObserver(const AbstractNotificationHandler &handler);
  void RemoveAllObservers();

  // Releases every pending notification without delivering it.
  void Clear();
  bool IsEmpty() const;
  std::size_t ObserverCount() const;

private:
  // An observer removed during a dispatch stays in the list, marked, because
  // the running delivery may still reach it (or be inside it); it is never
  // called again and is deleted once the outermost dispatch ends.
  struct Observer {
    std::unique_ptr<AbstractNotificationHandler> handler;
    bool removed = false;
  };

  void Compact();

  mutable Poco::Mutex lock_;
  std::deque<Notification *> pending_;
  std::vector<Observer> observers_;
  int dispatchDepth_ = 0;
  bool hasRemoved_ = false;
};

} // namespace v
