#pragma once

#include "v/v_LinkList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace v {

template <class T> class Link;

// Mixed into an object that others refer to weakly. It keeps the list of the
// links pointing at it and empties every one of them when it dies; the links
// themselves belong to their holders and survive. Derive once per type under
// which the object can be linked.
template <class T> class LinkTarget {
public:
  LinkTarget() = default;
  // A copy of a target has no links of its own.
  LinkTarget(const LinkTarget &) {}
  LinkTarget &operator=(const LinkTarget &) { return *this; }
  virtual ~LinkTarget();

  // The links that point at this object.
  const LinkList &GetLinks() const { return links_; }

private:
  friend class Link<T>;
  mutable LinkList links_;
};

// A weak reference to a T (which derives from LinkTarget<T>). It reads null
// before it is pointed anywhere and after its target has died. Test it before
// each use; nobody is told when it empties.
template <class T> class Link : public ListElement<Link<T>> {
public:
  Link() = default;
  explicit Link(T *target) { Set(target); }
  // A copy points at the same target and joins that target's list; the source
  // stays where it was.
  Link(const Link &other) : ListElement<Link<T>>() { Set(other.Get()); }
  Link &operator=(const Link &other) {
    Set(other.Get());
    return *this;
  }
  Link &operator=(T *target) {
    Set(target);
    return *this;
  }
  // The element base takes the link out of its target's list.
  ~Link() override = default;

  // Points the link at a target, or at nothing; the same target changes
  // nothing.
  void Set(T *target) {
    if (Get() == target) {
      return;
    }
    if (LinkList *list = this->GetList()) {
      list->Remove(this);
    }
    // Stored before joining the list, so a target dying on another thread
    // right after the append still finds a pointer to clear.
    target_.store(target, std::memory_order_release);
    if (target) {
      static_cast<LinkTarget<T> *>(target)->links_.Append(this);
    }
  }

  // The target, or null. Takes no lock.
  T *Get() const { return target_.load(std::memory_order_acquire); }
  T *operator->() const { return Get(); }
  bool IsEmpty() const { return Get() == nullptr; }
  explicit operator bool() const { return Get() != nullptr; }

private:
  friend class LinkTarget<T>;
  std::atomic<T *> target_{nullptr};
};

// Points the link at a new target (or none) and moves the holder's
// subscriptions with it: `follow` (a callable, or a member function and its
// object) is invoked with (old target, false) before the move and with
// (new target, true) after it. The same target changes nothing and returns
// false, so the caller refreshes only on a real change.
template <class T, class... Follow>
bool Relink(Link<T> &link, std::type_identity_t<T> *target, Follow &&...follow) {
  if (link.Get() == target) {
    return false;
  }
  if (T *old = link.Get()) {
    std::invoke(follow..., *old, false);
  }
  link.Set(target);
  if (target != nullptr) {
    std::invoke(follow..., *target, true);
  }
  return true;
}

template <class T> LinkTarget<T>::~LinkTarget() {
  Poco::Mutex::ScopedLock lock(links_.GetLock());
  while (ListElementBase *head = links_.GetHead()) {
    links_.Remove(head);
    // Only Link<T>::Set puts elements into this list.
    static_cast<Link<T> *>(head)->target_.store(nullptr, std::memory_order_release);
  }
}

} // namespace v
