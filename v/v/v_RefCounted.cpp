#include "v/v_RefCounted.h"

namespace v {

RefCounted::~RefCounted() = default;

void RefCounted::Release() const {
  // acq_rel: the deleting thread must see every write made by the threads
  // that released before it.
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete this;
  }
}

} // namespace v
