#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Two lines joined: Undo breaks them apart again, Redo joins them again.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoDeleteNewline : public UndoableAction {
public:
  GUITextUndoDeleteNewline(GUITextResponder *area, std::uint64_t offset);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea; // not owned
  std::uint64_t mOffset;   // where the two lines were joined
};

} // namespace v
