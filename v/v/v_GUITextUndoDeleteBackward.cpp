/*
 * Reverts and repeats a deletion by driving the area's cursor, selection and editing calls, both
 * directions starting from the same stored offset.
 */
#include "v/v_GUITextUndoDeleteBackward.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoDeleteBackward::GUITextUndoDeleteBackward(GUITextResponder *area,
                                                     const std::string &text, std::uint64_t offset,
                                                     std::uint64_t length)
    : mArea(area), mText(text), mOffset(offset), mLength(length) {}

bool GUITextUndoDeleteBackward::Undo() {
  // A selection still in place would be replaced by the inserted text.
  mArea->ClearSelection();
  mArea->SetCursorOffset(mOffset, false);
  mArea->InsertText(mText);
  if (mLength != 0)
    mArea->SetSelection(mOffset, mLength);
  return true;
}

bool GUITextUndoDeleteBackward::Redo() {
  mArea->ClearSelection();
  // A single character at offset 4 needs the cursor at 5, because the deletion takes what lies
  // before the cursor.
  if (mLength != 0)
    mArea->SetSelection(mOffset, mLength);
  else
    mArea->SetCursorOffset(mOffset + 1, false);
  mArea->DeleteBackward();
  return true;
}

} // namespace v
