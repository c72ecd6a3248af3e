#pragma once

#include "v/v_UndoableAction.h"

#include <cstdint>
#include <string>

namespace v {

class GUITextResponder;

// Lines whose starts a line operation changed (indent, outdent, comment,
// uncomment). Undo puts the lines' old text back in place of the new and
// selects what was selected before; Redo puts the new text back and selects
// what the operation left.
//
// Replaying the operation itself on a selection cannot be exact: where an
// outdent or uncomment moved the selection's end into column 0 of a changed
// line, the selection no longer covers that line, and an emptied last line
// cannot be covered by any selection. The lines' text always can.
//
// The area outlives the action: it owns the stack that holds it. Every
// operation answers true.
class GUITextUndoLines : public UndoableAction {
public:
  struct Change {
    std::uint64_t beforeOffset = 0; // the selection (or cursor, length 0) before
    std::uint64_t beforeLength = 0;
    std::uint64_t afterOffset = 0; // the selection (or cursor) the operation left
    std::uint64_t afterLength = 0;
    std::uint64_t linesOffset = 0; // where the first changed line starts
    std::string linesBefore;       // the changed lines, start of the first to
    std::string linesAfter;        // end of the last, before and after
  };

  GUITextUndoLines(GUITextResponder *area, Change change);

  bool Undo() override;
  bool Redo() override;

  GUITextResponder *mArea; // not owned
  Change mChange;

private:
  // Replaces the `length` characters at the lines' offset by `text`.
  void PutLines(std::uint64_t length, const std::string &text);
};

} // namespace v
