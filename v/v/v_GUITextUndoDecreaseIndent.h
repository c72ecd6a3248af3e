#pragma once

#include "v/v_GUITextUndoLines.h"

namespace v {

// Lines outdented. Undo and Redo replace the changed lines' text (see
// GUITextUndoLines).
class GUITextUndoDecreaseIndent : public GUITextUndoLines {
public:
  using GUITextUndoLines::GUITextUndoLines;
};

} // namespace v
