#pragma once

#include "v/v_Notification.h"

#include <cstdint>
#include <string>

// The current text of a linked shader source file, for the stage it is
// linked to; posted by the file watcher on the application's own queue, from
// the main thread when the file is linked and from a directory watcher's
// thread when it changed.
//
// The document and the pass are named by their serials (QVDocument::GetSerial,
// QVPass::GetSerial), never by address: the notification may wait in the
// queue while its document closes and another one is made at the same
// address. The receiver looks both up among the open ones and range-checks
// the stage type (v::ShaderStage::Type) before it uses them.
class QVFileWatcherNotification : public v::Notification {
public:
  // The only kind posted: the text is the file's current text, to be shown
  // as the stage's source.
  enum : std::int32_t { TEXT = 0 };

  QVFileWatcherNotification(std::uint64_t document, std::uint64_t pass, std::int32_t stage,
                            const std::string &text, std::int32_t kind)
      : document(document), pass(pass), stage(stage), text(text), kind(kind) {}

  std::uint64_t document;
  std::uint64_t pass;
  std::int32_t stage;
  std::string text;
  std::int32_t kind;
};
