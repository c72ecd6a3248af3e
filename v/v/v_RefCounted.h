#pragma once

#include <atomic>
#include <cstdint>

namespace v {

// Intrusive reference count for objects shared between owners and threads.
// A new object holds one reference, which belongs to whoever created it; the
// release that takes the count to zero deletes the object through its virtual
// destructor, on whichever thread that release happens.
class RefCounted {
public:
  RefCounted() : count_(1) {}
  virtual ~RefCounted();

  RefCounted(const RefCounted &) = delete;
  RefCounted &operator=(const RefCounted &) = delete;

  // Adds one reference.
  void Retain() const { count_.fetch_add(1, std::memory_order_relaxed); }

  // Drops one reference; the last one deletes the object.
  void Release() const;

  // The current count; only a snapshot when other threads share the object.
  std::int32_t GetReferenceCount() const { return count_.load(std::memory_order_acquire); }

private:
  mutable std::atomic<std::int32_t> count_;
};

// Holds one reference for a scope (none for a null object), so an object
// that a handler drops elsewhere stays alive until the call that reached it
// returns.
class ScopedRetain {
public:
  explicit ScopedRetain(const RefCounted *object) : object_(object) {
    if (object_)
      object_->Retain();
  }
  ~ScopedRetain() {
    if (object_)
      object_->Release();
  }
  ScopedRetain(const ScopedRetain &) = delete;
  ScopedRetain &operator=(const ScopedRetain &) = delete;

private:
  const RefCounted *object_;
};

} // namespace v
