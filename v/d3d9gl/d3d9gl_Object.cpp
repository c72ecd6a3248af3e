/*
 * Counts references and bindings and deletes an object once both reach zero. A contained object
 * forwards every count to its container, so the two live and die together. The host must exist
 * whenever an uncontained object is made or destroyed.
 */
#include "d3d9gl/d3d9gl_Object.h"

#include "d3d9gl/d3d9gl_Host.h"

namespace v::d3d9gl {

namespace {

// A plain increment, not atomic: objects must be made on one thread.
std::uint64_t gNextSerial = 1;

} // namespace

Object::Object(bool defaultPool, Object *container)
    : container_(container), serial_(gNextSerial++), defaultPool_(defaultPool),
      refs_(container != nullptr ? 0 : 1) {
  if (container_ == nullptr)
    Host::Get().Adopt(this);
}

Object::~Object() {
  if (container_ == nullptr)
    Host::Get().Forget(this);
}

int Object::Refs() const {
  return container_ != nullptr ? container_->Refs() : refs_;
}

void Object::Bind() {
  if (container_ != nullptr)
    container_->Bind();
  else
    ++binds_;
}

void Object::Unbind() {
  if (container_ != nullptr) {
    container_->Unbind();
    return;
  }
  if (binds_ > 0)
    --binds_;
  // May delete this object, so nothing may touch a member afterwards.
  DestroyIfUnused();
}

d3d9::ULONG Object::DoAddRef() {
  if (container_ != nullptr)
    return container_->DoAddRef();
  return static_cast<d3d9::ULONG>(++refs_);
}

d3d9::ULONG Object::DoRelease() {
  if (container_ != nullptr)
    return container_->DoRelease();
  if (refs_ > 0)
    --refs_;
  // Copied first, since the next call may delete the object that holds refs_.
  const auto left = static_cast<d3d9::ULONG>(refs_);
  DestroyIfUnused();
  return left;
}

void Object::DestroyIfUnused() {
  if (refs_ == 0 && binds_ == 0)
    delete this;
}

} // namespace v::d3d9gl
