/*
 * Swaps one stored text for another in the area, then restores the selection that belongs to it.
 * Undo and Redo differ only in which text PutLines measures and which it writes.
 */
#include "v/v_GUITextUndoLines.h"

#include "v/v_GUITextResponder.h"
#include "v/v_Text.h"

#include <utility>

namespace v {

GUITextUndoLines::GUITextUndoLines(GUITextResponder *area, Change change)
    : mArea(area), mChange(std::move(change)) {}

void GUITextUndoLines::PutLines(std::uint64_t length, const std::string &text) {
  mArea->SetSelection(mChange.linesOffset, length);
  // With both texts empty nothing may run: a backward deletion without a selection would take the
  // character before the lines.
  if (!text.empty())
    mArea->InsertText(text); // replaces the selection, if any
  else if (length != 0)
    mArea->DeleteBackward();
}

bool GUITextUndoLines::Undo() {
  // The length is that of the text now in the area, counted in characters rather than bytes.
  PutLines(Utf8Length(mChange.linesAfter), mChange.linesBefore);
  mArea->SetSelection(mChange.beforeOffset, mChange.beforeLength);
  return true;
}

bool GUITextUndoLines::Redo() {
  PutLines(Utf8Length(mChange.linesBefore), mChange.linesAfter);
  mArea->SetSelection(mChange.afterOffset, mChange.afterLength);
  return true;
}

} // namespace v
