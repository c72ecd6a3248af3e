/*
 * Splits two joined lines at the stored offset, or joins them again by deleting the break from
 * behind.
 */
#include "v/v_GUITextUndoDeleteNewline.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoDeleteNewline::GUITextUndoDeleteNewline(GUITextResponder *area, std::uint64_t offset)
    : mArea(area), mOffset(offset) {}

bool GUITextUndoDeleteNewline::Undo() {
  mArea->ClearSelection();
  mArea->SetCursorOffset(mOffset, false);
  mArea->InsertNewline();
  return true;
}

bool GUITextUndoDeleteNewline::Redo() {
  mArea->ClearSelection();
  // For a join at offset 7 the cursor goes to 8, just behind the break.
  mArea->SetCursorOffset(mOffset + 1, false);
  mArea->DeleteBackward();
  return true;
}

} // namespace v
