/*
 * Undoes and redoes an indent by running the area's indent commands again on a remembered
 * selection. Each direction restores its selection first, because the commands are given no range
 * of their own.
 */
#include "v/v_GUITextUndoIncreaseIndent.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoIncreaseIndent::GUITextUndoIncreaseIndent(GUITextResponder *area,
                                                     std::uint64_t beforeOffset,
                                                     std::uint64_t beforeLength,
                                                     std::uint64_t afterOffset,
                                                     std::uint64_t afterLength)
    : mArea(area), mBeforeOffset(beforeOffset), mBeforeLength(beforeLength),
      mAfterOffset(afterOffset), mAfterLength(afterLength) {}

bool GUITextUndoIncreaseIndent::Undo() {
  // Undo works on the selection the indent left; Redo starts from the one before it.
  mArea->SetSelection(mAfterOffset, mAfterLength);
  mArea->DecreaseIndent();
  return true;
}

bool GUITextUndoIncreaseIndent::Redo() {
  mArea->SetSelection(mBeforeOffset, mBeforeLength);
  mArea->IncreaseIndent();
  return true;
}

} // namespace v
