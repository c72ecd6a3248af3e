#pragma once

#include "v/v_Notification.h"

#include <cstdint>

// A save request of the file menu, posted on the application's own queue: by the menu items
// "save" and "save as" and their shortcuts, and by the "Save" answer of the save question.
class QVFileMenuNotification : public v::Notification {
public:
  enum : std::int32_t { SAVE = 2, SAVE_AS = 3 };

  explicit QVFileMenuNotification(std::int32_t value) : value(value) {}

  std::int32_t value;
};
