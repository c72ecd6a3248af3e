#pragma once

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace v {

// Lets go of an object on purpose, for the ending process to take (GPU
// objects whose context is gone at exit); the leak checker of a sanitizer
// build is told so.
template <class T> void Abandon(std::unique_ptr<T> &owner) {
  [[maybe_unused]] T *object = owner.release();
#if defined(__SANITIZE_ADDRESS__)
  if (object != nullptr)
    __lsan_ignore_object(object);
#endif
}

} // namespace v
