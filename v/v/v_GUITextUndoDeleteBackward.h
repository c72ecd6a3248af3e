#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Deleted text: a selection or an indentation step (length not 0), or one
// character (length 0). Undo inserts it again and selects it when it was
// more than one character, else leaves the cursor after it; Redo deletes it
// again.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoDeleteBackward : public UndoableAction {
public:
  GUITextUndoDeleteBackward(GUITextResponder *area, const std::string &text, std::uint64_t offset,
                            std::uint64_t length);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea; // not owned
  std::string mText;       // the deleted text
  std::uint64_t mOffset;   // where the deleted text began
  std::uint64_t mLength;   // 0 for one character, else the deleted length
};

} // namespace v
