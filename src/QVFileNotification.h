#pragma once

#include "v/v_Notification.h"

// A file request or result of the application: a file notification with the
// file type (0 a project; the types of QVUtil's table).
class QVFileNotification : public v::FileNotification {
public:
  QVFileNotification(int kind, const std::string &path, int fileType)
      : v::FileNotification(kind, path), fileType_(fileType) {}
  int GetFileType() const { return fileType_; }

private:
  int fileType_;
};
