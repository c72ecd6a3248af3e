#pragma once

#include "v/v_Notification.h"

#include <cstdint>

// A search request of the edit menu for the current code editor, posted on the application's
// own queue by the items "find", "replace", "find_next" and "find_prev".
class QVFindNotification : public v::Notification {
public:
  enum : std::int32_t { FIND = 0, REPLACE = 1, FIND_NEXT = 2, FIND_PREVIOUS = 3 };

  explicit QVFindNotification(std::int32_t value) : value(value) {}

  std::int32_t value;
};
