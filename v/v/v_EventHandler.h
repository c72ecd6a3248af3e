#pragma once

namespace v {

// A handler of an Event<T>. Invoke returns true when it has handled the
// value: no later handler receives it.
template <class T> class AbstractEventHandler {
public:
  virtual ~AbstractEventHandler() = default;

  virtual bool Invoke(void *sender, T &value) const = 0;
  virtual bool Equals(const AbstractEventHandler &other) const = 0;
  virtual AbstractEventHandler *Clone() const = 0;
};

// Calls `(owner->*method)(sender, value)`. The owner is not owned and not
// watched: an owner that dies before the event removes its handlers first
// (Event::RemoveHandler with an equal handler). Build one on the stack; the
// event keeps a clone.
template <class Owner, class T> class EventHandler : public AbstractEventHandler<T> {
public:
  using Method = bool (Owner::*)(void *sender, T &value);

  EventHandler(Owner *owner, Method method) : owner_(owner), method_(method) {}

  bool Invoke(void *sender, T &value) const override {
    if (!owner_ || !method_) {
      return false;
    }
    return (owner_->*method_)(sender, value);
  }

  bool Equals(const AbstractEventHandler<T> &other) const override {
    auto *o = dynamic_cast<const EventHandler *>(&other);
    return o && o->owner_ == owner_ && o->method_ == method_;
  }

  AbstractEventHandler<T> *Clone() const override { return new EventHandler(*this); }

  Owner *GetOwner() const { return owner_; }

private:
  Owner *owner_;
  Method method_;
};

} // namespace v
