#include "v/v_Notification.h"

#include "v/v_GUITextResponder.h"

namespace v {

// Payloads are small; eight buckets avoid a rehash for the usual few values.
Notification::Notification() : values_(8) {
  values_.max_load_factor(1.0f);
}

Notification::~Notification() = default;

void EditNotification::AimAt(GUIView *view) {
  aimed_ = true;
  aim_.Set(dynamic_cast<GUITextResponder *>(view));
}

} // namespace v
