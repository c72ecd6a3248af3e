/*
 * Takes an inserted line break out again or puts it back, both measured from the one stored
 * offset.
 */
#include "v/v_GUITextUndoInsertNewline.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoInsertNewline::GUITextUndoInsertNewline(GUITextResponder *area, std::uint64_t offset)
    : mArea(area), mOffset(offset) {}

bool GUITextUndoInsertNewline::Undo() {
  mArea->ClearSelection();
  // A break inserted at offset 7 ends at 8, where a backward deletion removes it.
  mArea->SetCursorOffset(mOffset + 1, false);
  mArea->DeleteBackward();
  return true;
}

bool GUITextUndoInsertNewline::Redo() {
  mArea->ClearSelection();
  mArea->SetCursorOffset(mOffset, false);
  mArea->InsertNewline();
  return true;
}

} // namespace v
