/*
 * Undoes and redoes a change of line comments by restoring a remembered selection and running one
 * of the area's comment commands on it. The stored direction decides which command runs.
 */
#include "v/v_GUITextUndoToggleComment.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoToggleComment::GUITextUndoToggleComment(GUITextResponder *area,
                                                   std::uint64_t beforeOffset,
                                                   std::uint64_t beforeLength,
                                                   std::uint64_t afterOffset,
                                                   std::uint64_t afterLength, Direction direction)
    : mArea(area), mBeforeOffset(beforeOffset), mBeforeLength(beforeLength),
      mAfterOffset(afterOffset), mAfterLength(afterLength), mDirection(direction) {}

bool GUITextUndoToggleComment::Undo() {
  mArea->SetSelection(mAfterOffset, mAfterLength);
  // Undo picks the opposite command: lines that were commented get uncommented, and the reverse.
  switch (mDirection) {
  case Direction::Comment:
    mArea->UncommentLines();
    break;
  case Direction::Uncomment:
    mArea->CommentLines();
    break;
  // Toggling serves as its own opposite, so Undo and Redo make the same call and differ only in
  // the selection.
  case Direction::Toggle:
    mArea->ToggleComment();
    break;
  }
  return true;
}

bool GUITextUndoToggleComment::Redo() {
  mArea->SetSelection(mBeforeOffset, mBeforeLength);
  // Redo repeats the stored direction itself, on the selection from before the change.
  switch (mDirection) {
  case Direction::Comment:
    mArea->CommentLines();
    break;
  case Direction::Uncomment:
    mArea->UncommentLines();
    break;
  case Direction::Toggle:
    mArea->ToggleComment();
    break;
  }
  return true;
}

} // namespace v
