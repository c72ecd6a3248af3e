#pragma once

#include "v/v_Notification.h"

#include <string>

// A row of the sample catalogue was chosen (the sample menu or the sample browser): the row's
// file field, a sample's key or a link's address. Posted on the application's own queue.
class QVStockMenuNotification : public v::Notification {
public:
  explicit QVStockMenuNotification(const std::string &file) : file(file) {}

  std::string file;
};
