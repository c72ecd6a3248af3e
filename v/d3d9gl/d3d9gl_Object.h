#pragma once

// What every object the layer hands out shares: Direct3D's reference count,
// the device's bindings that keep an object alive, a serial number that is
// never reused (caches of GL state compare serials, never GL names, which GL
// hands out again), and the registration with the installation that frees
// whatever is left when it is uninstalled. Internal to the layer.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstdint>

namespace v::d3d9gl {

class Object {
public:
  // Starts with one reference, the caller's. A contained object (a
  // texture's level, a swap chain's back buffer) passes its container: it
  // shares the container's count and is not registered on its own.
  Object(bool defaultPool, Object *container = nullptr);
  virtual ~Object();

  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;

  std::uint64_t Serial() const { return serial_; }
  // In the default pool: a device reset is refused while the application
  // holds one.
  bool InDefaultPool() const { return defaultPool_; }
  // References the application holds (the container's for a contained
  // object).
  int Refs() const;

  // An object the layer holds for itself (a device's own back buffer):
  // never counted as held by the application.
  void MarkInternal() { defaultPool_ = false; }

  // A device binding: keeps the object (or its container) alive without
  // counting as the application's reference.
  void Bind();
  void Unbind();

protected:
  d3d9::ULONG DoAddRef();
  d3d9::ULONG DoRelease();

private:
  // Deletes an uncontained object that neither the application nor a
  // binding holds any more.
  void DestroyIfUnused();

  Object *container_;
  std::uint64_t serial_;
  bool defaultPool_;
  int refs_ = 1;
  int binds_ = 0;
};

// IUnknown of an interface on top of Object.
template <class I> class Unknown : public I, public Object {
public:
  using Object::Object;
  d3d9::ULONG AddRef() override { return DoAddRef(); }
  d3d9::ULONG Release() override { return DoRelease(); }
};

// The object behind an interface pointer the layer handed out; null for
// null. Every interface of the subset is implemented on Object, so the cast
// is checked.
template <class T, class I> T *As(I *iface) {
  return iface != nullptr ? dynamic_cast<T *>(iface) : nullptr;
}

} // namespace v::d3d9gl
