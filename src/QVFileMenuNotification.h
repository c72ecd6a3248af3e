#pragma once

#include "v/v_Notification.h"

#include <cstdint>

// A request of the File menu for the current document: 2 save, 3 save as.
class QVFileMenuNotification : public v::Notification {
public:
  explicit QVFileMenuNotification(std::int32_t value) : value(value) {}

  const std::int32_t value;
};
