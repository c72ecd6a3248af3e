#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// An inserted line break: Undo deletes it from behind, Redo breaks the line
// at the same place again.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoInsertNewline : public UndoableAction {
public:
  GUITextUndoInsertNewline(GUITextResponder *area, std::uint64_t offset);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea; // not owned
  std::uint64_t mOffset;   // where the line break was inserted
};

} // namespace v
