/*
 * Removes an inserted text by selecting its whole range, or inserts the stored copy again at the
 * same offset.
 */
#include "v/v_GUITextUndoInsertText.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoInsertText::GUITextUndoInsertText(GUITextResponder *area, const std::string &text,
                                             std::uint64_t offset, std::uint64_t length)
    : mArea(area), mText(text), mOffset(offset), mLength(length) {}

bool GUITextUndoInsertText::Undo() {
  mArea->ClearSelection();
  // Offset 3 and length 5 select characters 3 to 7, so one deletion removes them all.
  mArea->SetSelection(mOffset, mLength);
  mArea->DeleteBackward();
  return true;
}

bool GUITextUndoInsertText::Redo() {
  mArea->ClearSelection();
  mArea->SetCursorOffset(mOffset, false);
  mArea->InsertText(mText);
  return true;
}

} // namespace v
