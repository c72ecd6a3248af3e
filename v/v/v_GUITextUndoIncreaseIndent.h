#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Lines indented: Undo outdents the selection the indent left, Redo indents
// the selection it started from.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoIncreaseIndent : public UndoableAction {
public:
  GUITextUndoIncreaseIndent(GUITextResponder *area, std::uint64_t beforeOffset,
                            std::uint64_t beforeLength, std::uint64_t afterOffset,
                            std::uint64_t afterLength);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea;     // not owned
  std::uint64_t mBeforeOffset; // the selection (or cursor) before the operation
  std::uint64_t mBeforeLength;
  std::uint64_t mAfterOffset; // the selection (or cursor) the operation left
  std::uint64_t mAfterLength;
};

} // namespace v
