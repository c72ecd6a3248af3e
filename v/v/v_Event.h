#pragma once

#include "v/v_AbstractEvent.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"

#include <Poco/Mutex.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace v {

// The value of events that carry none.
struct VoidEventArg {};

// A typed signal owned by an object. Without an event queue, Notify calls the
// handlers at once on the notifying thread. Attached to an EventQueue, Notify
// only stores a copy of (sender, value) and the queue's owner delivers the
// stored pairs on its own thread, in notification order.
//
// Handlers run in the order they were added; the first that returns true ends
// the delivery of that value. A handler receives the value by reference and
// may change it for the handlers after it. All locks are recursive: a handler
// may notify this event again or add and remove handlers on the delivering
// thread. Add/Remove from another thread wait while a delivery runs.
template <class T> class Event : public AbstractEvent {
public:
  Event() = default;
  ~Event() override;

  // Attaches the event to a queue, or with null makes delivery immediate.
  void SetEventQueue(EventQueue *queue);
  EventQueue *GetEventQueue() const;

  // Stores a clone, unless an equal handler is already there.
  void AddHandler(const AbstractEventHandler<T> &handler);
  // Deletes the first stored handler equal to the given one. A delivery that
  // is running on this thread does not call it any more.
  void RemoveHandler(const AbstractEventHandler<T> &handler);
  void RemoveAllHandlers();
  std::size_t HandlerCount() const;

  // Delivers (immediately) or queues a copy of the value.
  void Notify(void *sender, const T &value = T());

  // Delivers the pairs queued so far. Called by the event queue.
  void Dispatch() override;

  // A disabled event ignores notifications; pairs it still holds are dropped
  // at its next dispatch.
  void SetEnabled(bool enabled) { enabled_.store(enabled ? 1 : 0); }
  bool IsEnabled() const { return enabled_.load() != 0; }

  // Whether the event has an entry in its queue.
  bool IsPending() const { return pendingMark_.load() != 0; }

private:
  struct HandlerEntry {
    std::unique_ptr<AbstractEventHandler<T>> handler;
    bool removed = false;
  };

  // Runs the first `count` handlers (those present when the delivery began)
  // for one value. Callers hold the handler lock and a DeliveryScope.
  bool Deliver(std::size_t count, void *sender, T &value);

  // Counts nested deliveries; a handler removed during one is only marked and
  // is deleted when the outermost delivery ends.
  class DeliveryScope {
  public:
    explicit DeliveryScope(Event &event) : event_(event) { ++event_.deliveryDepth_; }
    ~DeliveryScope() {
      if (--event_.deliveryDepth_ == 0 && event_.hasRemoved_) {
        event_.hasRemoved_ = false;
        std::erase_if(event_.handlers_, [](const HandlerEntry &e) { return e.removed; });
      }
    }
    DeliveryScope(const DeliveryScope &) = delete;
    DeliveryScope &operator=(const DeliveryScope &) = delete;

  private:
    Event &event_;
  };

  std::vector<HandlerEntry> handlers_;
  std::vector<std::pair<void *, T>> pending_;
  EventQueue *queue_ = nullptr;
  mutable Poco::Mutex handlerLock_;
  mutable Poco::Mutex pendingLock_;
  mutable Poco::Mutex notifyLock_;
  std::atomic<std::uint8_t> pendingMark_{0};
  std::atomic<std::uint8_t> enabled_{1};
  int deliveryDepth_ = 0;
  bool hasRemoved_ = false;
};

// Adds the handler to each event, or removes it from each: a view that
// follows several events of one model object moves them all at once.
template <class T>
void SetHandler(std::initializer_list<Event<T> *> events, const AbstractEventHandler<T> &handler,
                bool add) {
  for (Event<T> *event : events) {
    if (add)
      event->AddHandler(handler);
    else
      event->RemoveHandler(handler);
  }
}

template <class T> Event<T>::~Event() {
  Poco::Mutex::ScopedLock lock(handlerLock_);
  handlers_.clear();
}

template <class T> void Event<T>::SetEventQueue(EventQueue *queue) {
  Poco::Mutex::ScopedLock lock(notifyLock_);
  queue_ = queue;
}

template <class T> EventQueue *Event<T>::GetEventQueue() const {
  Poco::Mutex::ScopedLock lock(notifyLock_);
  return queue_;
}

template <class T> void Event<T>::AddHandler(const AbstractEventHandler<T> &handler) {
  Poco::Mutex::ScopedLock lock(handlerLock_);
  for (const HandlerEntry &e : handlers_) {
    if (!e.removed && e.handler->Equals(handler)) {
      return;
    }
  }
  handlers_.push_back(HandlerEntry{std::unique_ptr<AbstractEventHandler<T>>(handler.Clone())});
}

template <class T> void Event<T>::RemoveHandler(const AbstractEventHandler<T> &handler) {
  Poco::Mutex::ScopedLock lock(handlerLock_);
  auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const HandlerEntry &e) {
    return !e.removed && e.handler->Equals(handler);
  });
  if (it == handlers_.end()) {
    return;
  }
  if (deliveryDepth_ > 0) {
    it->removed = true;
    hasRemoved_ = true;
  } else {
    handlers_.erase(it);
  }
}

template <class T> void Event<T>::RemoveAllHandlers() {
  Poco::Mutex::ScopedLock lock(handlerLock_);
  if (deliveryDepth_ > 0) {
    for (HandlerEntry &e : handlers_) {
      e.removed = true;
    }
    hasRemoved_ = !handlers_.empty();
  } else {
    handlers_.clear();
  }
}

template <class T> std::size_t Event<T>::HandlerCount() const {
  Poco::Mutex::ScopedLock lock(handlerLock_);
  return std::count_if(handlers_.begin(), handlers_.end(),
                       [](const HandlerEntry &e) { return !e.removed; });
}

template <class T> bool Event<T>::Deliver(std::size_t count, void *sender, T &value) {
  // By index: a handler added meanwhile may move the entries, not the
  // handlers they own.
  for (std::size_t i = 0; i < count && i < handlers_.size(); ++i) {
    if (!handlers_[i].removed && handlers_[i].handler->Invoke(sender, value)) {
      return true;
    }
  }
  return false;
}

template <class T> void Event<T>::Notify(void *sender, const T &value) {
  if (!IsEnabled()) {
    return;
  }
  Poco::Mutex::ScopedLock notifyLock(notifyLock_);
  if (queue_) {
    Poco::Mutex::ScopedLock pendingLock(pendingLock_);
    pending_.emplace_back(sender, value);
    if (pendingMark_.exchange(1) == 0) {
      queue_->Add(this);
    }
    return;
  }
  T copy(value);
  Poco::Mutex::ScopedLock handlerLock(handlerLock_);
  DeliveryScope scope(*this);
  Deliver(handlers_.size(), sender, copy);
}

template <class T> void Event<T>::Dispatch() {
  std::vector<std::pair<void *, T>> batch;
  {
    Poco::Mutex::ScopedLock pendingLock(pendingLock_);
    if (pending_.empty()) {
      return;
    }
    batch.swap(pending_);
    pendingMark_.exchange(0);
  }
  // The pairs of a disabled event are dropped here rather than kept: its
  // queue entry is gone, so kept pairs would never be delivered.
  if (!IsEnabled()) {
    return;
  }
  Poco::Mutex::ScopedLock handlerLock(handlerLock_);
  DeliveryScope scope(*this);
  const std::size_t count = handlers_.size();
  for (auto &pair : batch) {
    Deliver(count, pair.first, pair.second);
  }
}

} // namespace v
