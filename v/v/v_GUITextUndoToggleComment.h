#pragma once

#include "v/v_GUITextUndoLines.h"

namespace v {

// The line-comment prefix put before or taken off lines. Undo and Redo
// replace the changed lines' text (see GUITextUndoLines), so they go the
// right way also where a line still starts with the prefix afterwards
// ("////a" uncommented to "//a").
class GUITextUndoToggleComment : public GUITextUndoLines {
public:
  using GUITextUndoLines::GUITextUndoLines;
};

} // namespace v
