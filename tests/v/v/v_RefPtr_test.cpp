// The owning pointer to reference-counted objects: adopting, sharing,
// copying, moving and converting keep the count exact.

#include "v/v_RefPtr.h"

#include <gtest/gtest.h>

namespace {

struct Base : v::RefCounted {};
struct Derived : Base {};

TEST(RefPtr, AdoptedSharedCopiedAndMovedReferencesBalance) {
  auto *object = new Derived();
  {
    v::RefPtr<Derived> shared(object, true); // 2: the caller's and this one
    EXPECT_EQ(object->GetReferenceCount(), 2);
    v::RefPtr<Base> copy = shared; // converting copy: 3
    EXPECT_EQ(object->GetReferenceCount(), 3);
    v::RefPtr<Base> moved = std::move(copy); // a move takes no new one
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->GetReferenceCount(), 3);
    moved = nullptr;
    EXPECT_EQ(object->GetReferenceCount(), 2);
  }
  EXPECT_EQ(object->GetReferenceCount(), 1);
  v::RefPtr<Base> adopted(object); // takes over the creator's reference
  EXPECT_EQ(adopted.Get(), object);
  EXPECT_EQ(object->GetReferenceCount(), 1);
  Base *detached = adopted.Detach();
  EXPECT_FALSE(adopted);
  EXPECT_EQ(detached->GetReferenceCount(), 1);
  detached->Release();
}

} // namespace
