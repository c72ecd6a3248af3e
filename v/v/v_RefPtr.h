#pragma once

#include "v/v_RefCounted.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace v {

// An owning pointer to a RefCounted object: each non-null RefPtr holds one
// reference and releases it when it lets go (destruction, reset,
// assignment). Copies retain, moves hand the reference over.
//
// A raw pointer is either adopted (RefPtr(object): the creator's reference
// from `new` moves into the RefPtr) or shared (RefPtr(object, true): one
// more reference is taken and the caller keeps its own).
template <class T> class RefPtr {
public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  explicit RefPtr(T *object) : object_(object) {}
  RefPtr(T *object, bool shared) : object_(object) {
    if (object_ && shared)
      object_->Retain();
  }
  RefPtr(const RefPtr &other) : RefPtr(other.object_, true) {}
  RefPtr(RefPtr &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  RefPtr(const RefPtr<U> &other) : RefPtr(other.Get(), true) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  RefPtr(RefPtr<U> &&other) noexcept : object_(other.Detach()) {}
  ~RefPtr() { Reset(); }

  RefPtr &operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Releases the held reference (if any) and holds nothing.
  void Reset() {
    if (T *object = std::exchange(object_, nullptr))
      object->Release();
  }
  // Gives the held reference to the caller, who must release it.
  T *Detach() { return std::exchange(object_, nullptr); }

  T *Get() const { return object_; }
  T *operator->() const { return object_; }
  T &operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const RefPtr &other) const { return object_ == other.object_; }

private:
  T *object_ = nullptr;
};

// A new T adopted by a RefPtr.
template <class T, class... Args> RefPtr<T> MakeRef(Args &&...args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace v
