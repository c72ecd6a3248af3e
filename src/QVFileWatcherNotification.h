#pragma once

#include "v/v_Notification.h"

#include <cstdint>
#include <string>

class QVDocument;
class QVPass;

// The current text of a linked shader source file, for the stage it is
// linked to; posted by the file watcher on the application's own queue.
// The pointers are plain: the receiver looks the document and the pass up
// among the open ones and ignores the notification when either is gone.
class QVFileWatcherNotification : public v::Notification {
public:
  // Kind 0: the text is the file's current text, to be shown as the stage's
  // source. Kind 1: unlink the stage from its file.
  enum : std::int32_t { TEXT = 0, UNLINK = 1 };

  QVFileWatcherNotification(QVDocument *document, QVPass *pass, std::int32_t stage,
                            const std::string &text, std::int32_t kind)
      : document(document), pass(pass), stage(stage), text(text), kind(kind) {}

  QVDocument *document;
  QVPass *pass;
  std::int32_t stage;
  std::string text;
  std::int32_t kind;
};
