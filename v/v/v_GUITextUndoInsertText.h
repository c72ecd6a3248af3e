#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Inserted text: Undo selects it and deletes it, Redo puts the cursor back
// where it was inserted and inserts it again.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoInsertText : public UndoableAction {
public:
  GUITextUndoInsertText(GUITextResponder *area, const std::string &text, std::uint64_t offset,
                        std::uint64_t length);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea; // not owned
  std::string mText;       // the inserted text, tabs already expanded
  std::uint64_t mOffset;   // where it was inserted
  std::uint64_t mLength;   // its length in characters
};

} // namespace v
