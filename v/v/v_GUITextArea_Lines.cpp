// The text area's line operations: indenting, outdenting, commenting and
// uncommenting the affected lines, and duplicating a line or the selection.

#include "v/v_GUITextArea.h"

#include "v/v_GUITextUndoDecreaseIndent.h"
#include "v/v_GUITextUndoIncreaseIndent.h"
#include "v/v_GUITextUndoToggleComment.h"
#include "v/v_Text.h"

#include <algorithm>
#include <utility>

namespace v {

GUITextArea::SelectionSpan GUITextArea::CurrentSelectionSpan() const {
  if (!HasSelection())
    return {GetCursorOffset(), 0};
  const TextRange range = GetSelection();
  const std::uint64_t start = GetOffsetFromPos(range.start);
  return {start, GetOffsetFromPos(range.end) - start};
}

std::vector<std::uint64_t> GUITextArea::AffectedRows() const {
  std::vector<std::uint64_t> rows;
  if (mLines.empty())
    return rows;
  const std::uint64_t lastRow = mLines.size() - 1;
  const TextRange range = GetSelection();
  std::uint64_t first = std::min(range.start.line, lastRow);
  if (mWordWrap)
    while (first > 0 && mLines[first - 1].soft)
      --first;
  std::uint64_t last = std::min(range.end.line, lastRow);
  // A selection that only reaches the start of its last row leaves that row
  // alone, as the user sees no selected character on it.
  if (HasSelection() && range.end.line > range.start.line && range.end.column == 0 &&
      last == range.end.line)
    --last;
  for (std::uint64_t r = first; r <= last; ++r) {
    // A continuation row of a wrapped line: its line changed at its first row.
    if (mWordWrap && r > first && mLines[r - 1].soft)
      continue;
    rows.push_back(r);
  }
  return rows;
}

std::string GUITextArea::RowsText(std::uint64_t first, std::uint64_t last) const {
  std::string text;
  for (std::uint64_t r = first; r <= last; ++r) {
    text += mLines[r].text;
    if (r < last && !mLines[r].soft)
      text += '\n';
  }
  return text;
}

bool GUITextArea::ChangeLineStarts(const std::string &prefix, bool remove,
                                   GUITextUndoLines::Change &change) {
  const bool selection = HasSelection();
  const TextRange range = GetSelection();
  const SelectionSpan before = CurrentSelectionSpan();
  const std::vector<std::uint64_t> rows = AffectedRows();
  if (rows.empty())
    return false;
  if (remove)
    for (std::uint64_t r : rows)
      if (!mLines[r].text.starts_with(prefix))
        return false;

  // The changed lines whole, from the first one's start to the end of the
  // last one's last row: what undo and redo put back.
  const std::uint64_t firstRow = rows.front();
  std::uint64_t lastRow = rows.back();
  while (lastRow + 1 < mLines.size() && mLines[lastRow].soft)
    ++lastRow;
  change.linesOffset = GetOffsetFromPos({0, firstRow});
  change.linesBefore = RowsText(firstRow, lastRow);

  const std::uint64_t n = Utf8Length(prefix);
  for (std::uint64_t r : rows) {
    Line &line = mLines[r];
    if (remove) {
      line.text.erase(0, prefix.size());
      line.length = line.length > n ? line.length - n : 0;
    } else {
      line.text.insert(0, prefix);
      line.length += n;
    }
  }
  change.linesAfter = RowsText(firstRow, lastRow);

  // Positions on changed rows follow their text; columns stop at 0.
  const auto follow = [&](TextPosition position) {
    if (!std::binary_search(rows.begin(), rows.end(), position.line))
      return position;
    if (remove)
      position.column = position.column > n ? position.column - n : 0;
    else
      position.column += n;
    return position;
  };
  if (selection) {
    SetSelectionRange({follow(range.start), follow(range.end), range.direction});
  } else if (std::binary_search(rows.begin(), rows.end(), mCursor.line)) {
    SetCursorPosition(follow(mCursor), true);
  }
  const SelectionSpan after = CurrentSelectionSpan();
  change.beforeOffset = before.offset;
  change.beforeLength = before.length;
  change.afterOffset = after.offset;
  change.afterLength = after.length;
  return true;
}

template <class Action> void GUITextArea::EditLineStarts(const std::string &prefix, bool remove) {
  HideCompletionMenu();
  ClampCursor();
  GUITextUndoLines::Change change;
  if (!ChangeLineStarts(prefix, remove, change))
    return;
  RecordUndo(MakeRef<Action>(this, std::move(change)));
  FinishEdit();
}

void GUITextArea::IncreaseIndent() {
  EditLineStarts<GUITextUndoIncreaseIndent>(std::string(mTabSize, ' '), false);
}

void GUITextArea::DecreaseIndent() {
  if (!mComposition.empty())
    return;
  EditLineStarts<GUITextUndoDecreaseIndent>(std::string(mTabSize, ' '), true);
}

void GUITextArea::CommentLines() {
  if (!mComposition.empty())
    return;
  EditLineStarts<GUITextUndoToggleComment>(mCommentPrefix, false);
}

void GUITextArea::UncommentLines() {
  if (!mComposition.empty())
    return;
  EditLineStarts<GUITextUndoToggleComment>(mCommentPrefix, true);
}

void GUITextArea::ToggleComment() {
  if (!mComposition.empty())
    return;
  ClampCursor();
  const std::vector<std::uint64_t> rows = AffectedRows();
  const bool commented = std::all_of(rows.begin(), rows.end(), [&](std::uint64_t r) {
    return mLines[r].text.starts_with(mCommentPrefix);
  });
  if (commented)
    UncommentLines();
  else
    CommentLines();
}

void GUITextArea::DuplicateLineOrSelection() {
  // Only where duplication is switched on and the text can change.
  if (!mComposition.empty() || !mEditable || !mDuplicateEnabled)
    return;

  // The text to copy: the selection, or the cursor's logical line.
  const bool selection = HasSelection();
  ClampCursor();
  const std::uint64_t cursorOffset = GetCursorOffset();
  if (!selection) {
    const bool smartHome = mSmartHome;
    mSmartHome = false;
    MoveToLineStart(true);
    SelectToLineEnd(true);
    mSmartHome = smartHome;
  }
  const TextRange range = GetSelection();
  const std::string text = GetSelectedText();
  const std::uint64_t length = Utf8Length(text);
  MoveRight(); // collapses the selection to its end

  // A line's copy goes on a new line of its own, without the
  // indentation a line break would otherwise bring.
  if (!selection) {
    const bool autoIndent = mAutoIndent;
    mAutoIndent = false;
    InsertNewline();
    mAutoIndent = autoIndent;
  }
  if (!text.empty())
    InsertText(text);

  // The copy of a selection is selected; after a line's copy the cursor
  // stands in it where it stood in the original. That place is taken by
  // offset: one row down is inside the original when the line wraps.
  if (selection)
    SetSelection(GetOffsetFromPos(range.start) + length, length);
  else
    SetCursorOffset(cursorOffset + length + 1, true);
}

} // namespace v
