/*
 * Undoes and redoes an outdent by running the area's indent commands again on a remembered
 * selection. Each direction restores its selection first, because the commands are given no range
 * of their own.
 */
#include "v/v_GUITextUndoDecreaseIndent.h"

#include "v/v_GUITextResponder.h"

namespace v {

GUITextUndoDecreaseIndent::GUITextUndoDecreaseIndent(GUITextResponder *area,
                                                     std::uint64_t beforeOffset,
                                                     std::uint64_t beforeLength,
                                                     std::uint64_t afterOffset,
                                                     std::uint64_t afterLength)
    : mArea(area), mBeforeOffset(beforeOffset), mBeforeLength(beforeLength),
      mAfterOffset(afterOffset), mAfterLength(afterLength) {}

bool GUITextUndoDecreaseIndent::Undo() {
  // Undo works on the selection the outdent left; Redo starts from the one before it.
  mArea->SetSelection(mAfterOffset, mAfterLength);
  mArea->IncreaseIndent();
  return true;
}

bool GUITextUndoDecreaseIndent::Redo() {
  mArea->SetSelection(mBeforeOffset, mBeforeLength);
  mArea->DecreaseIndent();
  return true;
}

} // namespace v
