#include "v/v_GUITextUndoToggleComment.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoToggleComment::GUITextUndoToggleComment(GUITextResponder *area,
                                                   std::uint64_t beforeOffset,
                                                   std::uint64_t beforeLength,
                                                   std::uint64_t afterOffset,
                                                   std::uint64_t afterLength)
    : mArea(area), mBeforeOffset(beforeOffset), mBeforeLength(beforeLength),
      mAfterOffset(afterOffset), mAfterLength(afterLength) {}

bool GUITextUndoToggleComment::Undo() {
  mArea->SetSelection(mAfterOffset, mAfterLength);
  mArea->ToggleComment();
  return true;
}

bool GUITextUndoToggleComment::Redo() {
  mArea->SetSelection(mBeforeOffset, mBeforeLength);
  mArea->ToggleComment();
  return true;
}

} // namespace v
