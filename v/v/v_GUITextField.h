#pragma once

#include "v/v_Event.h"
#include "v/v_GUITextResponder.h"
#include "v/v_GUITextUndoStack.h"
#include "v/v_RefPtr.h"
#include "v/v_UndoableAction.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace v {

// The single-line text entry used for every editable value: one line of
// text with a cursor and a selection, edited through the text responder
// protocol, with its own undo history.
//
// Positions are {column, 0} and offsets equal columns, in code points. The
// line is never broken: a pasted line feed enters the text unchanged.
//
// Committing: Enter (keypad Enter too) or the loss of the focus commits the
// text when it differs from mCommittedText, the value at the last focus gain
// or commit: mCommittedText takes it and mEditEndedEvent is raised. SetText
// sets both the text and mCommittedText, so a value set by the program
// raises nothing and does not set mModified.
//
// Every editing operation ends by committing what it recorded as one undo
// group (so every key press is one undo step) and sets mModified when it
// recorded anything; the owner reads and clears mModified.
//
// While mComposition (input-method text) is not empty, keys, pointers and
// the selection operations are ignored. While mEditable is false keys and
// text are ignored, yet OnKey still answers true: the field swallows every
// key it is given.
//
// Drawing is lazy: the setters and edits only mark the four steps (font,
// text, offset, cursor) and Draw works them off. A text wider than the box
// scrolls with the cursor while focused (mScrollFraction 0 .. 1); unfocused
// it is placed by its alignment, and on focus loss the cursor returns to
// column 0.
class GUITextField : public GUITextResponder {
public:
  // Key codes of the display's key events that the field acts on.
  static constexpr int kKeyEnter = 257;
  static constexpr int kKeyTab = 258;
  static constexpr int kKeyBackspace = 259;
  static constexpr int kKeyDelete = 261;
  static constexpr int kKeyRight = 262;
  static constexpr int kKeyLeft = 263;
  static constexpr int kKeyDown = 264;
  static constexpr int kKeyUp = 265;
  static constexpr int kKeyHome = 268;
  static constexpr int kKeyEnd = 269;
  static constexpr int kKeyKeypadEnter = 335;

  // 100 x 20, the theme's "textField.*" colours, a sunken shade; accepts
  // pointers, hover, focus and keys.
  GUITextField();
  ~GUITextField() override;

  // --- text -------------------------------------------------------------------------
  std::string GetText() const override { return mText; }
  std::string GetCompositionText() const override { return mComposition; }
  // Clears the history; a different text also becomes the committed value,
  // with the cursor and anchor at 0 and no selection. Raises nothing.
  // Invalid UTF-8 becomes U+FFFD.
  void SetText(const std::string &text) override;

  // --- editing ----------------------------------------------------------------------
  // Replaces a selection (its own undo step), then inserts at the cursor.
  void InsertText(const std::string &text) override;
  void DeleteBackward() override;
  void DeleteForward() override;
  // Each deletes a selection, else selects the stretch it names and deletes
  // it; nothing when that stretch is empty.
  void DeleteToLineStart(bool logicalLine) override;
  void DeleteToLineEnd(bool logicalLine) override;
  void DeleteWordBackward() override;
  void DeleteWordForward() override;

  // --- moves: one line, so up, down and the document moves are line moves ---------
  void MoveRight() override;
  void MoveLeft() override;
  void MoveUp() override;
  void MoveDown() override;
  void MoveToLineEnd(bool logicalLine) override;
  void MoveToLineStart(bool logicalLine) override;
  void MoveToDocumentEnd() override;
  void MoveToDocumentStart() override;
  // Past the end of the next word (the start of the previous one); the
  // line's end (start) when there is none.
  void MoveWordRight() override;
  void MoveWordLeft() override;

  // --- moves that extend the selection ----------------------------------------------
  void SelectRight() override;
  void SelectLeft() override;
  void SelectUp() override;
  void SelectDown() override;
  void SelectToLineEnd(bool logicalLine) override;
  void SelectToLineStart(bool logicalLine) override;
  void SelectToDocumentEnd() override;
  void SelectToDocumentStart() override;
  void SelectWordRight() override;
  void SelectWordLeft() override;

  // --- cursor and selection ---------------------------------------------------------
  TextPosition GetCursorPosition() const override { return mCursor; }
  std::uint64_t GetCursorOffset() const override { return mCursor.column; }
  void SetCursorOffset(std::uint64_t offset, bool scrollIntoView) override;
  // Nothing when unchanged and no scroll is asked; else stores the position
  // as given.
  void SetCursorPosition(const TextPosition &position, bool scrollIntoView) override;
  void SelectWord() override;
  void ClearSelection() override;
  void SelectAll() override;
  bool HasSelection() const override { return !mSelectionEmpty; }
  TextRange GetSelection() const override;
  // Unlike the text area the cursor ends at the start of the range and the
  // anchor at its end.
  void SetSelection(std::uint64_t offset, std::uint64_t length) override;
  // Direction 2 puts the cursor at the end, 0 and 1 at the start; any other
  // direction only recomputes whether the selection is empty.
  void SetSelectionRange(const TextRange &range) override;
  std::string GetSelectedText() const override;

  // --- history ------------------------------------------------------------------------
  void Undo() override;
  void Redo() override;
  // Turns what the running operation recorded into one undo step; sets
  // mModified when there was anything.
  void CommitUndoGroup();

  // --- view operations ------------------------------------------------------------------
  // Ignored while composing; a first pointer that ended with two clicks
  // selects the word, with three the whole text.
  void OnPointers(const std::vector<Pointer> &pointers) override;
  // Places the cursor; with Shift held the selection is extended from the
  // end that stays.
  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnLayout() override;
  // The key bindings; answers true for every key.
  bool OnKey(const Display::KeyEventData &key) override;
  // Committed text: InsertText while editable; over a pending composition
  // the composition's text is replaced without an undo step.
  void OnTextInput(const std::string &text) override;
  // The composition is inserted without history and kept selected.
  void OnTextEdit(const std::string &text, std::int32_t start, std::int32_t length) override;
  // Remembers the committed value and, with mSelectAllOnFocus, selects all.
  void OnFocusGained() override;
  // Back to column 0 and the aligned position; commits a changed text
  // (mEditEndedEvent), then mFocusLostEvent.
  void OnFocusLost() override;
  void Draw(Graphics2D &g) override;
  void SetScale(float newScale) override;

  // --- setters: unchanged values do nothing ---------------------------------------------
  void SetTextAlignment(const GUIAlignment &alignment);
  void SetPadding(const GUIInsets &padding);
  void SetTextRect(const glm::vec4 &rect);
  void SetFont(std::int32_t fontId);
  // Stores floor(size x view scale).
  void SetFontSize(std::int32_t size);

  // The column under a point in root coordinates, measured with the GUI's
  // renderer (0 without one).
  std::uint64_t GetColumnAtPoint(float x, float y);

  // --- members ----------------------------------------------------------------------------
  Event<VoidEventArg> mEditEndedEvent;  // a changed value was committed
  Event<VoidEventArg> mFocusGainedEvent;
  Event<VoidEventArg> mFocusLostEvent;  // after mEditEndedEvent
  std::string mText;
  std::string mComposition;
  std::uint64_t mTextLength = 0; // code points of mText
  bool mFocused = false;
  bool mModified = false;
  glm::vec4 mTextRect{0.0f, 0.0f, 0.0f, 0.0f}; // the box inside the padding, frame space
  GUIAlignment mTextAlignment{GUIAlignment::LEFT, GUIAlignment::MIDDLE};
  GUIInsets mPadding{2.0f, 2.0f, 4.0f, 4.0f};
  float mTextWidth = 0.0f;
  float mTextHeight = 0.0f;
  glm::vec2 mTextOffset{0.0f, 0.0f}; // the text's place inside mTextRect
  std::string mCommittedText;
  float mScrollFraction = 0.0f;
  bool mSelectAllOnFocus = true;
  std::int32_t mFontId;
  std::int32_t mFontSize; // already multiplied by the view scale
  float mLineHeight = 0.0f;
  float mRowHeight = 0.0f;
  float mDescent = 0.0f;
  float mAscent = 0.0f;
  float mSpaceWidth = 0.0f;
  bool mFontFixedWidth = false;
  TextPosition mCursor;
  float mCursorPixelX = 0.0f;
  bool mCursorBlink = true;
  std::int64_t mCursorTime = 0; // microseconds of the framework clock
  TextPosition mAnchor;
  bool mSelectionEmpty = true;
  bool mFontDirty = true;
  bool mTextDirty = true;
  bool mOffsetDirty = true;
  bool mCursorDirty = true;
  bool mScrollToCursor = false;
  GUITextUndoStack mUndoStack;
  bool mSuppressUndo = false;
  std::list<RefPtr<UndoableAction>> mUndoGroup; // what the running operation recorded
  glm::vec4 mOutlineColor;
  glm::vec4 mTextColor;
  glm::vec4 mCursorColor;
  glm::vec4 mSelectionColor;
  std::string mPlaceholder; // shown while empty and unfocused
  // What an unfocused text wider than its box shows: its start and "…",
  // or with mKeepEndWhenShort "…" and its end (a path keeps its file name);
  // made for a box mShortFor wide (-1 when the text changed since).
  bool mKeepEndWhenShort = false;
  std::string mShortText;
  float mShortWidth = 0.0f;
  float mShortFor = -1.0f;

private:
  // mTextLength, re-counted while the text step is pending.
  std::uint64_t Length();
  // The cursor's column limited to the text.
  std::uint64_t CursorColumn();
  // The text's x inside the box for a pointer: the scroll offset when the
  // text is wider, else the alignment's place.
  float TextX() const;
  // The width of the first `count` code points.
  float PrefixWidth(Graphics2D &g, std::uint64_t count);
  // Makes mShortText for a box that wide.
  void Shorten(Graphics2D &g, float box);
  // Records an action unless undo is suppressed.
  void Record(UndoableAction *action);
  // The stretch from `from` to `to` removed (columns, from < to).
  void Remove(std::uint64_t from, std::uint64_t to);
  bool ShiftHeld();
};

} // namespace v
