#pragma once

#include "v/v_Notification.h"

// Asks the application to import a file into the open document: kind 0 a
// file, 3 an image.
class QVFileImportNotification : public v::Notification {
public:
  explicit QVFileImportNotification(int kind = 0) : kind_(kind) {}
  int GetKind() const { return kind_; }

private:
  int kind_;
};
