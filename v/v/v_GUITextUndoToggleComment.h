#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Comments toggled. A toggle that knows which way it went (Comment: the
// prefix was added; Uncomment: it was removed) is undone by the opposite
// operation on the selection the toggle left and redone by the same one on
// the selection it started from: toggling again would go the wrong way where
// the lines are still commented after an uncomment ("////a" -> "//a").
// Without a direction (Toggle) both undo and redo toggle.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoToggleComment : public UndoableAction {
public:
  enum class Direction { Toggle, Comment, Uncomment };

  GUITextUndoToggleComment(GUITextResponder *area, std::uint64_t beforeOffset,
                           std::uint64_t beforeLength, std::uint64_t afterOffset,
                           std::uint64_t afterLength, Direction direction = Direction::Toggle);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea;     // not owned
  std::uint64_t mBeforeOffset; // the selection (or cursor) before the operation
  std::uint64_t mBeforeLength;
  std::uint64_t mAfterOffset; // the selection (or cursor) the operation left
  std::uint64_t mAfterLength;
  Direction mDirection; // which way the operation went
};

} // namespace v
