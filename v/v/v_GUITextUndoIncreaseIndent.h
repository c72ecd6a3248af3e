#pragma once

#include "v/v_GUITextUndoLines.h"

namespace v {

// Lines indented. Undo and Redo replace the changed lines' text (see
// GUITextUndoLines).
class GUITextUndoIncreaseIndent : public GUITextUndoLines {
public:
  using GUITextUndoLines::GUITextUndoLines;
};

} // namespace v
