#pragma once

#include "v/v_Notification.h"

namespace v {

// An observer entry of a NotificationQueue. The queue offers every
// notification to every entry; the entry filters by class.
class AbstractNotificationHandler {
public:
  virtual ~AbstractNotificationHandler() = default;

  // Whether the notification is of the handler's class or derives from it.
  virtual bool Accepts(Notification *notification) const = 0;
  // Calls the owner when the notification is accepted; otherwise nothing.
  virtual void Notify(Notification *notification) const = 0;
  // Same owner object and same member function.
  virtual bool Equals(const AbstractNotificationHandler &other) const = 0;
  virtual AbstractNotificationHandler *Clone() const = 0;
};

// Calls `(owner->*method)(notification)` for notifications of class N. The
// owner is not owned; it must remove its handlers before it dies. Build one
// on the stack: the queue keeps a clone.
template <class Owner, class N> class NotificationHandler : public AbstractNotificationHandler {
public:
  using Method = void (Owner::*)(N *);

  NotificationHandler(Owner *owner, Method method) : owner_(owner), method_(method) {}

  bool Accepts(Notification *notification) const override {
    return dynamic_cast<N *>(notification) != nullptr;
  }

  void Notify(Notification *notification) const override {
    if (!owner_ || !method_) {
      return;
    }
    if (N *n = dynamic_cast<N *>(notification)) {
      (owner_->*method_)(n);
    }
  }

  bool Equals(const AbstractNotificationHandler &other) const override {
    auto *o = dynamic_cast<const NotificationHandler *>(&other);
    return o && o->owner_ == owner_ && o->method_ == method_;
  }

  AbstractNotificationHandler *Clone() const override { return new NotificationHandler(*this); }

  Owner *GetOwner() const { return owner_; }

private:
  Owner *owner_;
  Method method_;
};

} // namespace v
