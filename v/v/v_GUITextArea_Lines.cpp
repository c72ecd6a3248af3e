// The text area's line operations: indenting, outdenting, commenting and
// uncommenting the affected lines, and duplicating a line or the selection.

#include "v/v_GUITextArea.h"

#include "v/v_GUITextUndoDecreaseIndent.h"
#include "v/v_GUITextUndoIncreaseIndent.h"
#include "v/v_GUITextUndoToggleComment.h"
#include "v/v_Text.h"

#include <algorithm>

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

bool GUITextArea::ChangeLineStarts(const std::string &prefix, bool remove,
                                   SelectionSpan &before, SelectionSpan &after) {
  const bool selection = HasSelection();
  const TextRange range = GetSelection();
  before = CurrentSelectionSpan();
  const std::vector<std::uint64_t> rows = AffectedRows();
  if (remove)
    for (std::uint64_t r : rows)
      if (!mLines[r].text.starts_with(prefix))
        return false;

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
  after = CurrentSelectionSpan();
  return true;
}

void GUITextArea::EditLineStarts(
    const std::string &prefix, bool remove,
    const std::function<RefPtr<UndoableAction>(const SelectionSpan &, const SelectionSpan &)>
        &makeUndo) {
  HideCompletionMenu();
  ClampCursor();
  SelectionSpan before;
  SelectionSpan after;
  if (!ChangeLineStarts(prefix, remove, before, after))
    return;
  RecordUndo(makeUndo(before, after));
  FinishEdit();
}

void GUITextArea::IncreaseIndent() {
  EditLineStarts(std::string(mTabSize, ' '), false, [this](const auto &before, const auto &after) {
    return RefPtr<UndoableAction>(MakeRef<GUITextUndoIncreaseIndent>(
        this, before.offset, before.length, after.offset, after.length));
  });
}

void GUITextArea::DecreaseIndent() {
  if (!mComposition.empty())
    return;
  EditLineStarts(std::string(mTabSize, ' '), true, [this](const auto &before, const auto &after) {
    return RefPtr<UndoableAction>(MakeRef<GUITextUndoDecreaseIndent>(
        this, before.offset, before.length, after.offset, after.length));
  });
}

// The direction is kept in the undo step so that undoing cannot toggle the
// wrong way: after uncommenting "////a" the line still starts with the prefix.
void GUITextArea::CommentLines() {
  if (!mComposition.empty())
    return;
  EditLineStarts(mCommentPrefix, false, [this](const auto &before, const auto &after) {
    return RefPtr<UndoableAction>(MakeRef<GUITextUndoToggleComment>(
        this, before.offset, before.length, after.offset, after.length,
        GUITextUndoToggleComment::Direction::Comment));
  });
}

void GUITextArea::UncommentLines() {
  if (!mComposition.empty())
    return;
  EditLineStarts(mCommentPrefix, true, [this](const auto &before, const auto &after) {
    return RefPtr<UndoableAction>(MakeRef<GUITextUndoToggleComment>(
        this, before.offset, before.length, after.offset, after.length,
        GUITextUndoToggleComment::Direction::Uncomment));
  });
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
  // 1. Only where duplication is switched on and the text can change.
  if (!mComposition.empty() || !mEditable || !mDuplicateEnabled)
    return;

  // 2. to 4. The text to copy: the selection, or the cursor's logical line.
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

  // 5. and 6. A line's copy goes on a new line of its own, without the
  // indentation a line break would otherwise bring.
  if (!selection) {
    const bool autoIndent = mAutoIndent;
    mAutoIndent = false;
    InsertNewline();
    mAutoIndent = autoIndent;
  }
  if (!text.empty())
    InsertText(text);

  // 7. The copy of a selection is selected; after a line's copy the cursor
  // stands in it where it stood in the original. That place is taken by
  // offset: one row down is inside the original when the line wraps.
  if (selection)
    SetSelection(GetOffsetFromPos(range.start) + length, length);
  else
    SetCursorOffset(cursorOffset + length + 1, true);
}

} // namespace v
