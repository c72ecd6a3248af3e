/*
 * Queues notifications and delivers them in posting order to the observers, holding one lock
 * throughout a dispatch. Poco::Mutex is recursive, so an observer may post, add, remove or
 * dispatch on the same thread, while other threads wait. Observers removed during a dispatch are
 * only marked, and the outermost dispatch erases them at its end.
 */
#include "v/v_NotificationQueue.h"

#include "v/v_Log.h"

#include <algorithm>

namespace v {

namespace {

Poco::Logger &Logger() {
  return Log::GetLogger("v.NotificationQueue");
}

} // namespace

NotificationQueue::NotificationQueue() = default;

NotificationQueue::~NotificationQueue() {
  Clear();
  RemoveAllObservers();
}

void NotificationQueue::Post(Notification *notification) {
  if (!notification) {
    poco_error(Logger(), "Post: null notification ignored");
    return;
  }
  Poco::Mutex::ScopedLock lock(lock_);
  pending_.push_back(notification);
}

bool NotificationQueue::PostWithTimeout(Notification *notification, long milliseconds) {
  if (!notification) {
    poco_error(Logger(), "PostWithTimeout: null notification ignored");
    return false;
  }
  // A negative timeout counts as 0, which makes a single attempt without waiting.
  if (!lock_.tryLock(std::max(0L, milliseconds))) {
    // The caller's reference is used up on a timeout too, so the caller must not release it again
    // after this failure.
    notification->Release();
    return false;
  }
  pending_.push_back(notification);
  lock_.unlock();
  return true;
}

void NotificationQueue::Dispatch() {
  // Declared before the depth guard and so destroyed after it, which keeps Compact under the lock.
  Poco::Mutex::ScopedLock lock(lock_);
  ++dispatchDepth_;
  // Restores the depth and frees removed observers even when an observer
  // throws; the notifications not yet delivered stay pending.
  struct DepthGuard {
    NotificationQueue &queue;
    ~DepthGuard() {
      // A nested dispatch only lowers the depth, say from 2 to 1, since the outer loop still
      // indexes the list.
      if (--queue.dispatchDepth_ == 0) {
        queue.Compact();
      }
    }
  } depthGuard{*this};

  while (!pending_.empty()) {
    Notification *notification = pending_.front();
    // Taken out before delivery, so a nested dispatch cannot deliver it again; one whose observer
    // throws is released and not retried.
    pending_.pop_front();
    struct ReleaseGuard {
      Notification *n;
      ~ReleaseGuard() { n->Release(); }
    } releaseGuard{notification};

    // By index over the live list: observers added by an observer are offered
    // the current notification too.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
      // Re-read each time: an observer may add observers, which can move the
      // entries (not the handlers they own).
      if (!observers_[i].removed) {
        observers_[i].handler->Notify(notification);
      }
    }
  }
}

void NotificationQueue::AddObserver(const AbstractNotificationHandler &handler) {
  Observer observer;
  observer.handler.reset(handler.Clone());
  Poco::Mutex::ScopedLock lock(lock_);
  observers_.push_back(std::move(observer));
}

void NotificationQueue::RemoveObserver(const AbstractNotificationHandler &handler) {
  Poco::Mutex::ScopedLock lock(lock_);
  // Skips marked entries, so a handler removed and added again during a dispatch is found by its
  // new entry. Only the first match goes: a handler added twice needs two removals.
  auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto &observer) {
    return !observer.removed && observer.handler->Equals(handler);
  });
  if (it == observers_.end()) {
    return;
  }
  if (dispatchDepth_ > 0) {
    // Erasing now could destroy the handler whose Notify is still running and shift the entries
    // under the dispatch loop.
    it->removed = true;
    hasRemoved_ = true;
  } else {
    observers_.erase(it);
  }
}

void NotificationQueue::RemoveAllObservers() {
  Poco::Mutex::ScopedLock lock(lock_);
  if (dispatchDepth_ > 0) {
    for (auto &observer : observers_) {
      observer.removed = true;
    }
    hasRemoved_ = !observers_.empty();
  } else {
    observers_.clear();
  }
}

void NotificationQueue::Compact() {
  if (!hasRemoved_) {
    return;
  }
  hasRemoved_ = false;
  std::erase_if(observers_, [](const auto &observer) { return observer.removed; });
}

void NotificationQueue::Clear() {
  Poco::Mutex::ScopedLock lock(lock_);
  while (!pending_.empty()) {
    Notification *notification = pending_.front();
    pending_.pop_front();
    notification->Release();
  }
}

bool NotificationQueue::IsEmpty() const {
  Poco::Mutex::ScopedLock lock(lock_);
  return pending_.empty();
}

std::size_t NotificationQueue::ObserverCount() const {
  Poco::Mutex::ScopedLock lock(lock_);
  // Entries marked during a dispatch still occupy the list, so its size would count too many.
  return std::count_if(observers_.begin(), observers_.end(),
                       [](const auto &observer) { return !observer.removed; });
}

} // namespace v
