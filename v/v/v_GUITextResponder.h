#pragma once

#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <cstdint>
#include <string>

namespace v {

// A place in a text widget: `line` is a row of the widget, `column` counts
// Unicode code points within that row.
struct TextPosition {
  std::uint64_t column = 0;
  std::uint64_t line = 0;

  bool operator==(const TextPosition &) const = default;
};

// A stretch of text between two positions. Ranges that a widget returns are
// ordered (start not after end, line first, then column). Direction 0: no
// selection (start = end = cursor); 1: the cursor is at the start; 2: the
// cursor is at the end.
struct TextRange {
  TextPosition start;
  TextPosition end;
  std::int32_t direction = 0;

  bool operator==(const TextRange &) const = default;
};

// The text-editing protocol: the operations through which the GUI root, the
// key bindings and the application edit a text widget without knowing which
// one holds the focus. An offset counts code points from the start of the
// text; every hard line break counts one, a soft row end (word wrap) nothing.
//
// The virtual operations below come in a fixed order after those of
// GUIView; derived widgets override them. Here every body is empty: text
// results are empty, positions, ranges and offsets all zeros, booleans
// false. So a bare responder takes no Tab key (AcceptsTab false) and the GUI
// moves the focus past it.
//
// mEditable: while false the widget shows its text but takes no key input,
// no committed text and no composition text, refuses undo and redo, and the
// GUI root's cut does not delete.
//
// An edit command posted for the responder that had the keys links to it
// weakly: the responder may be gone by the time the command is handled.
class GUITextResponder : public GUIView, public LinkTarget<GUITextResponder> {
public:
  GUITextResponder();
  GUITextResponder(const glm::vec4 &frame, const glm::vec4 &backgroundColor);

  // --- text ---------------------------------------------------------------------
  virtual std::string GetText() const { return {}; }
  // The pending input-method composition text.
  virtual std::string GetCompositionText() const { return {}; }
  // Replaces the whole text and clears the undo history.
  virtual void SetText(const std::string &) {}

  // --- editing ------------------------------------------------------------------
  // Inserts at the cursor, replacing a selection.
  virtual void InsertText(const std::string &) {}
  virtual void InsertNewline() {}
  // Spaces up to the next tab stop.
  virtual void InsertTab() {}
  // The selection, else the character before the cursor.
  virtual void DeleteBackward() {}
  // The selection, else the character after the cursor.
  virtual void DeleteForward() {}
  virtual void DeleteToLineStart(bool /*logicalLine*/) {}
  virtual void DeleteToLineEnd(bool /*logicalLine*/) {}
  virtual void DeleteWordBackward() {}
  virtual void DeleteWordForward() {}
  virtual void IncreaseIndent() {}
  virtual void DecreaseIndent() {}

  // --- moves ----------------------------------------------------------------------
  virtual void MoveRight() {}
  virtual void MoveLeft() {}
  virtual void MoveUp() {}
  virtual void MoveDown() {}
  // To the end (start) of the row, or of the logical line when true.
  virtual void MoveToLineEnd(bool /*logicalLine*/) {}
  virtual void MoveToLineStart(bool /*logicalLine*/) {}
  virtual void MoveToDocumentEnd() {}
  virtual void MoveToDocumentStart() {}
  virtual void MoveWordRight() {}
  virtual void MoveWordLeft() {}
  virtual void MovePageUp() {}
  virtual void MovePageDown() {}

  // --- moves that extend the selection ----------------------------------------
  virtual void SelectRight() {}
  virtual void SelectLeft() {}
  virtual void SelectUp() {}
  virtual void SelectDown() {}
  virtual void SelectToLineEnd(bool /*logicalLine*/) {}
  virtual void SelectToLineStart(bool /*logicalLine*/) {}
  virtual void SelectToDocumentEnd() {}
  virtual void SelectToDocumentStart() {}
  virtual void SelectWordRight() {}
  virtual void SelectWordLeft() {}
  virtual void SelectPageUp() {}
  virtual void SelectPageDown() {}

  // --- cursor and selection ---------------------------------------------------------
  // The cursor, its column limited to the row's length.
  virtual TextPosition GetCursorPosition() const { return {}; }
  virtual std::uint64_t GetCursorOffset() const { return 0; }
  virtual void SetCursorOffset(std::uint64_t /*offset*/, bool /*scrollIntoView*/) {}
  // Moves the cursor; the selection's anchor stays.
  virtual void SetCursorPosition(const TextPosition & /*position*/, bool /*scrollIntoView*/) {}
  // The word around the cursor.
  virtual void SelectWord() {}
  virtual void ClearSelection() {}
  virtual void SelectAll() {}
  virtual bool HasSelection() const { return false; }
  // The ordered selection, or the cursor with direction 0.
  virtual TextRange GetSelection() const { return {}; }
  // The characters from offset to offset + length, the cursor at the end.
  virtual void SetSelection(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
  virtual void SetSelectionRange(const TextRange &) {}
  // Empty without a selection.
  virtual std::string GetSelectedText() const { return {}; }
  // True: the Tab key goes to the widget; false: Tab moves the focus.
  virtual bool AcceptsTab() const { return false; }

  // --- history and line operations -------------------------------------------------
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void ToggleComment() {}
  virtual void CommentLines() {}
  virtual void UncommentLines() {}

  // mEditable, for callers that prefer a call.
  bool IsEditable() const { return mEditable; }
  void SetEditable(bool on) { mEditable = on; }

  // The I-beam on the display's cursor stack while hovered; only what this
  // widget pushed comes off again.
  void OnHoverEnter() override;
  void OnHoverExit() override;

  bool mEditable = true;

private:
  bool mHoverCursorPushed = false;
};

} // namespace v
