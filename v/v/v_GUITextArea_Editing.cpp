// The text area's edits and their undo. Sections, in order:
//   editing                      insert, replacing the whole text, line breaks, tabs,
//                                deletion
//   undo                         recording, finishing an edit, Undo, Redo

#include "v/v_GUITextArea.h"

#include "v/v_GUITextArea_Shared.h"
#include "v/v_GUITextUndoDeleteBackward.h"
#include "v/v_GUITextUndoDeleteNewline.h"
#include "v/v_GUITextUndoInsertNewline.h"
#include "v/v_GUITextUndoInsertText.h"
#include "v/v_Text.h"
#include "v/v_UndoableActionGroup.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace v {

namespace {

using textarea::ExpandTabsByCharacter;
using textarea::NowMicroseconds;
using textarea::PrefixBytes;

// Sets mSuppressUndo for a replay and clears it again, also when an action
// raises.
class SuppressUndoScope {
public:
  explicit SuppressUndoScope(bool &flag) : flag_(flag) { flag_ = true; }
  ~SuppressUndoScope() { flag_ = false; }
  SuppressUndoScope(const SuppressUndoScope &) = delete;
  SuppressUndoScope &operator=(const SuppressUndoScope &) = delete;

private:
  bool &flag_;
};

// The number of spaces a row starts with.
std::uint64_t LeadingSpaces(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? text.size() : first;
}

} // namespace

// --- editing ------------------------------------------------------------------------

void GUITextArea::InsertText(const std::string &text) {
  // Typing over a selection deletes it first, as an undo step of its own.
  ClampCursor();
  if (HasSelection())
    DeleteBackward();

  // Tabs to spaces from the cursor's column, after mending invalid UTF-8
  // (rows must stay valid for their code-point lengths to hold).
  const std::string expanded =
      ExpandTabsByCharacter(utf8::is_valid(text.begin(), text.end()) ? text : Utf8ReplaceInvalid(text),
                            mTabSize, mCursor.column);
  if (expanded.empty()) {
    // Nothing to insert: no edit, and no undo step whose undo would delete
    // the character before the cursor.
    UpdateCompletions();
    return;
  }
  const std::uint64_t length = Utf8Length(expanded);

  RecordUndo(MakeRef<GUITextUndoInsertText>(this, expanded, GetCursorOffset(), length));

  if (expanded.find('\n') != std::string::npos) {
    InsertLines(expanded);
  } else {
    Line &row = mLines[mCursor.line];
    Utf8Insert(row.text, expanded, mCursor.column);
    row.length += length;
    MarkRowsEdited(mCursor.line, mCursor.line);
    for (std::uint64_t k = 0; k < length; ++k)
      MoveRight();
  }

  FinishEdit();
  UpdateCompletions();
}

void GUITextArea::ReplaceText(const std::string &text) {
  // The composition's text is in the rows already, inserted without undo.
  mComposition.clear();
  HideCompletionMenu();

  // The deletion of everything and the insertion are one step: select all
  // and type the new text over it, holding back the commits of both.
  std::string rows = text;
  if (!rows.empty() && rows.back() == '\n')
    rows.pop_back();
  mHoldUndoGroup = true;
  SelectAll();
  if (!rows.empty())
    InsertText(rows);
  else if (HasSelection())
    DeleteBackward();
  mHoldUndoGroup = false;
  CommitUndoGroup();

  // The text is read from its start, as after SetText.
  HideCompletionMenu();
  mAnchor = {0, 0};
  mSelectionEmpty = true;
  SetCursorPosition({0, 0}, true);
}

void GUITextArea::InsertLines(const std::string &text) {
  // The pieces between line feeds; a final line feed leaves an empty last
  // piece.
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      pieces.emplace_back(text, begin);
      break;
    }
    pieces.emplace_back(text, begin, end - begin);
    begin = end + 1;
  }

  // The cursor's row: head + first piece, ending in a hard break; the middle
  // pieces as rows of their own; the last piece + tail keeps the row's soft
  // flag.
  const std::uint64_t r = mCursor.line;
  Line &row = mLines[r];
  const std::size_t cut = PrefixBytes(row.text, mCursor.column);
  std::string tail = row.text.substr(cut);
  const bool soft = row.soft;
  row.text.resize(cut);
  row.text += pieces.front();
  row.soft = false;
  row.length = Utf8Length(row.text);

  std::vector<Line> added;
  added.reserve(pieces.size() - 1);
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    Line line;
    line.length = Utf8Length(pieces[i]);
    line.text = std::move(pieces[i]);
    added.push_back(std::move(line));
  }
  const std::uint64_t column = Utf8Length(pieces.back());
  Line last;
  last.text = std::move(pieces.back());
  last.text += tail;
  last.soft = soft;
  last.length = Utf8Length(last.text);
  added.push_back(std::move(last));
  mLines.insert(mLines.begin() + static_cast<std::ptrdiff_t>(r + 1),
                std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  MarkRowsEdited(r, r + added.size());

  SetCursorPosition({column, r + added.size()}, false);
}

void GUITextArea::InsertNewline() {
  HideCompletionMenu();
  ClampCursor();
  if (HasSelection())
    DeleteBackward();

  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  RecordUndo(MakeRef<GUITextUndoInsertNewline>(this, GetCursorOffset()));

  // Break the row. The cursor lands at column 0 of the next row, scrolled
  // into view, whatever mSmartHome says.
  const auto below = static_cast<std::ptrdiff_t>(r + 1);
  if (c > 0 && c == mLines[r].length) {
    // At the end: a word-wrap break becomes a real one, else a new empty row.
    if (mLines[r].soft)
      mLines[r].soft = false;
    else
      mLines.insert(mLines.begin() + below, Line{});
    MarkRowsEdited(r, r + 1);
    SetCursorPosition({0, r + 1}, true);
  } else if (c > 0) {
    // Inside: the rest moves to a new row that takes over the soft flag.
    Line &row = mLines[r];
    const std::size_t cut = PrefixBytes(row.text, c);
    Line rest;
    rest.text = row.text.substr(cut);
    rest.soft = row.soft;
    rest.length = row.length - c;
    row.text.resize(cut);
    row.soft = false;
    row.length = c;
    mLines.insert(mLines.begin() + below, std::move(rest));
    MarkRowsEdited(r, r + 1);
    SetCursorPosition({0, r + 1}, true);
  } else if (r > 0 && mLines[r - 1].soft) {
    // At the start of a continuation row: the wrap break becomes real.
    mLines[r - 1].soft = false;
    MarkRowsEdited(r - 1, r);
  } else {
    mLines.insert(mLines.begin() + static_cast<std::ptrdiff_t>(r), Line{});
    MarkRowsEdited(r, r + 1);
    SetCursorPosition({0, r + 1}, true);
  }

  FinishEdit();

  // The new line takes the indentation of the broken one, as a second
  // undo step. Replaying (mSuppressUndo) leaves it to that step's own redo.
  if (c == 0 || !mAutoIndent || mSuppressUndo)
    return;
  std::uint64_t first = r;
  while (first > 0 && mLines[first - 1].soft)
    --first;
  const std::uint64_t n = LeadingSpaces(mLines[first].text);
  if (n == 0)
    return;
  Line &row = mLines[mCursor.line];
  const std::uint64_t m = LeadingSpaces(row.text);
  if (m > 0) {
    RecordUndo(MakeRef<GUITextUndoDeleteBackward>(this, std::string(m, ' '), GetCursorOffset(), m));
    row.text.erase(0, m);
    row.length -= m;
    MarkRowsEdited(mCursor.line, mCursor.line);
  }
  InsertText(std::string(n, ' '));
}

void GUITextArea::InsertTab() {
  ClampCursor();
  if (HasSelection())
    DeleteBackward();
  const std::size_t step = std::max<std::size_t>(mTabSize, 1);
  InsertText(std::string(step - mCursor.column % step, ' '));
}

void GUITextArea::RemoveSelection(const TextRange &range) {
  const TextPosition &s = range.start;
  const TextPosition &e = range.end;
  if (s.line == e.line) {
    Line &row = mLines[s.line];
    Utf8Erase(row.text, s.column, e.column - s.column);
    row.length -= e.column - s.column;
    MarkRowsEdited(s.line, s.line);
  } else {
    // The start row keeps its head and takes the end row's tail and flag.
    Line &row = mLines[s.line];
    const Line &end = mLines[e.line];
    const bool endSoft = end.soft;
    row.text.resize(PrefixBytes(row.text, s.column));
    row.text.append(end.text, PrefixBytes(end.text, e.column), std::string::npos);
    row.soft = endSoft;
    row.length = s.column + (end.length - e.column);
    mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(s.line + 1),
                 mLines.begin() + static_cast<std::ptrdiff_t>(e.line + 1));
    // An empty piece of a wrapped line is no row.
    if (row.text.empty() && endSoft)
      mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(s.line));
    MarkRowsEdited(s.line > 0 ? s.line - 1 : 0, s.line);
  }
  if (mLines.empty())
    mLines.push_back(Line{});
  // The start row may have gone as the last row: the end of the one before.
  TextPosition cursor = s;
  if (cursor.line >= mLines.size())
    cursor = {mLines.back().length, mLines.size() - 1};
  SetCursorPosition(cursor, false);
}

void GUITextArea::DeleteBackward() {
  ClampCursor();
  const std::size_t step = std::max<std::size_t>(mTabSize, 1);

  if (HasSelection()) {
    // The selection, restored selected by its undo.
    const TextRange range = GetSelection();
    const std::uint64_t start = GetOffsetFromPos(range.start);
    const std::uint64_t end = GetOffsetFromPos(range.end);
    RecordUndo(MakeRef<GUITextUndoDeleteBackward>(this, GetSelectedText(), start, end - start));
    RemoveSelection(range);
  } else if (mCursor.column == 0) {
    // The break before the row.
    const std::uint64_t r = mCursor.line;
    if (r == 0) {
      // The start of the text: nothing changes, nothing is recorded.
      mAnchor = mCursor;
      mSelectionEmpty = true;
      UpdateCompletions();
      return;
    }
    if (mLines[r - 1].text.empty()) {
      // An empty row before: it goes, this row moves up into its place. An
      // open completion menu would take the move for itself.
      HideCompletionMenu();
      MoveUp();
      mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(r - 1));
      MarkRowsEdited(r - 1, r - 1);
      RecordUndo(MakeRef<GUITextUndoDeleteNewline>(this, GetCursorOffset()));
    } else if (mLines[r - 1].soft) {
      // One logical line: the character before the wrap goes.
      MoveLeft();
      MoveLeft();
      Line &row = mLines[mCursor.line];
      RecordUndo(MakeRef<GUITextUndoDeleteBackward>(
          this, Utf8Substring(row.text, mCursor.column, 1), GetCursorOffset(), 0));
      Utf8Erase(row.text, mCursor.column, 1);
      row.length -= 1;
      MarkRowsEdited(mCursor.line, mCursor.line);
    } else {
      // Join: the row before becomes soft; the next layout pass merges.
      MoveLeft();
      mLines[r - 1].soft = true;
      MarkRowsEdited(r - 1, r);
      RecordUndo(MakeRef<GUITextUndoDeleteNewline>(this, GetCursorOffset()));
    }
  } else {
    // A character, or a whole indentation step at its end.
    const std::uint64_t c = mCursor.column;
    Line &row = mLines[mCursor.line];
    if (mAutoIndent && c % step == 0 && LeadingSpaces(row.text) == c) {
      SetCursorPosition({c - step, mCursor.line}, true);
      RecordUndo(
          MakeRef<GUITextUndoDeleteBackward>(this, std::string(step, ' '), GetCursorOffset(), step));
      row.text.erase(c - step, step);
      row.length -= step;
      MarkRowsEdited(mCursor.line, mCursor.line);
    } else {
      MoveLeft();
      RecordUndo(MakeRef<GUITextUndoDeleteBackward>(
          this, Utf8Substring(row.text, mCursor.column, 1), GetCursorOffset(), 0));
      Utf8Erase(row.text, mCursor.column, 1);
      row.length -= 1;
      MarkRowsEdited(mCursor.line, mCursor.line);
    }
  }

  mAnchor = mCursor;
  mSelectionEmpty = true;
  FinishEdit();
  UpdateCompletions();
}

void GUITextArea::DeleteForward() {
  // The selection.
  if (HasSelection()) {
    DeleteBackward();
    UpdateCompletions();
    return;
  }

  // The end of the text: nothing.
  ClampCursor();
  const std::uint64_t r = mCursor.line;
  const std::uint64_t c = mCursor.column;
  Line &row = mLines[r];
  if (r + 1 == mLines.size() && c == row.length) {
    UpdateCompletions();
    return;
  }

  // Smart delete: a whole step of spaces from a tab stop.
  const std::size_t step = std::max<std::size_t>(mTabSize, 1);
  const std::size_t at = PrefixBytes(row.text, c);
  if (mAutoIndent && c % step == 0 && row.length >= c + step &&
      row.text.compare(at, step, std::string(step, ' ')) == 0) {
    RecordUndo(
        MakeRef<GUITextUndoDeleteBackward>(this, std::string(step, ' '), GetCursorOffset(), step));
    row.text.erase(at, step);
    row.length -= step;
    MarkRowsEdited(r, r);
    mAnchor = mCursor;
    mSelectionEmpty = true;
    FinishEdit();
    UpdateCompletions();
    return;
  }

  // The character after the cursor; at a soft row end that is the first
  // character of the next row (stepping right there passes none).
  if (c == row.length && row.soft)
    SetCursorPosition({0, r + 1}, false);
  MoveRight();
  DeleteBackward();
  UpdateCompletions();
}

void GUITextArea::DeleteToLineStart(bool logicalLine) {
  HideCompletionMenu();
  ClampCursor();
  if (!logicalLine && mCursor.column == 0)
    return;
  if (HasSelection()) {
    DeleteBackward();
    return;
  }
  SelectToLineStart(logicalLine);
  // Already at the line's start: deleting forward would take the wrong side.
  if (HasSelection())
    DeleteForward();
}

void GUITextArea::DeleteToLineEnd(bool logicalLine) {
  HideCompletionMenu();
  ClampCursor();
  if (!logicalLine && mCursor.column == mLines[mCursor.line].length)
    return;
  if (!HasSelection())
    SelectToLineEnd(logicalLine);
  DeleteForward();
}

void GUITextArea::DeleteWordBackward() {
  HideCompletionMenu();
  ClampCursor();
  if (HasSelection() || mCursor.column == 0) {
    DeleteBackward();
    return;
  }
  SelectWordLeft();
  // Only what the word move selected; never the character after the cursor.
  if (HasSelection())
    DeleteForward();
}

void GUITextArea::DeleteWordForward() {
  HideCompletionMenu();
  ClampCursor();
  if (!HasSelection() && mCursor.column != mLines[mCursor.line].length)
    SelectWordRight();
  DeleteForward();
}

// --- undo ---------------------------------------------------------------------------

void GUITextArea::ClampCursor() {
  if (!mLines.empty() && mCursor.line >= mLines.size())
    mCursor.line = mLines.size() - 1;
  mCursor.column = std::min(mCursor.column, RowLength(mCursor.line));
  mCursorDirty = true;
  mUpdatePreferredX = true;
}

void GUITextArea::RecordUndo(RefPtr<UndoableAction> action) {
  if (!mSuppressUndo)
    mUndoGroup.push_back(std::move(action));
}

void GUITextArea::MarkRowsEdited(std::uint64_t first, std::uint64_t last) {
  if (!mPendingRowsValid) {
    mPendingFirstRow = first;
    mPendingLastRow = last;
    mPendingRowsValid = true;
    return;
  }
  mPendingFirstRow = std::min(mPendingFirstRow, first);
  mPendingLastRow = std::max(mPendingLastRow, last);
}

void GUITextArea::FinishEdit() {
  // The rows this operation marked join those of the edits since the last
  // pass. An operation that marked none, or rows dirty for any other reason,
  // leave the whole text to the next pass.
  const bool onlyEdits = !mLayoutDirty || mEditedRowsValid;
  if (mPendingRowsValid && onlyEdits && !mLines.empty()) {
    const std::uint64_t last = std::min<std::uint64_t>(mPendingLastRow, mLines.size() - 1);
    const std::uint64_t after = mLines.size() - 1 - last;
    if (mLayoutDirty) {
      mEditedFirstRow = std::min(mEditedFirstRow, mPendingFirstRow);
      mEditedRowsAfter = std::min(mEditedRowsAfter, after);
    } else {
      mEditedFirstRow = mPendingFirstRow;
      mEditedRowsAfter = after;
    }
    mEditedRowsValid = true;
  } else {
    mEditedRowsValid = false;
  }
  mPendingRowsValid = false;
  mLayoutDirty = true;
  // After any edit the cursor is in view: the next pass scrolls it there
  // once the edited rows are laid out and the content has its new size (a
  // pasted text can end far below the rows that showed).
  mScrollToCursor = true;
  mModified = true;
  mSearchResults.clear();
  mModifiedTime = NowMicroseconds();
  ++mEditCount;
  CommitUndoGroup();
}

void GUITextArea::CommitUndoGroup() {
  if (mUndoGroup.empty() || mHoldUndoGroup)
    return;
  mUndoStack.AddAction(MakeRef<UndoableActionGroup>(std::move(mUndoGroup)));
  mUndoGroup.clear();
}

void GUITextArea::Undo() {
  if (!mComposition.empty() || !mEditable)
    return;
  const SuppressUndoScope replaying(mSuppressUndo);
  mUndoStack.Undo();
}

void GUITextArea::Redo() {
  if (!mComposition.empty() || !mEditable)
    return;
  const SuppressUndoScope replaying(mSuppressUndo);
  mUndoStack.Redo();
}

} // namespace v
