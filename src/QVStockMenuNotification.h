#pragma once

#include "v/v_Notification.h"

#include <string>
#include <utility>

// A row of the sample catalogue was chosen (the sample menu or the sample
// browser): carries the row's file field, a sample's file name, a web
// address or "separator". Posted on the application's own queue.
class QVStockMenuNotification : public v::Notification {
public:
  explicit QVStockMenuNotification(std::string file) : file(std::move(file)) {}

  std::string file;
};
