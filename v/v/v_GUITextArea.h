#pragma once

#include "v/v_Event.h"
#include "v/v_GUITextResponder.h"
#include "v/v_GUITextUndoLines.h"
#include "v/v_GUITextUndoStack.h"
#include "v/v_RefPtr.h"
#include "v/v_UndoableAction.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace v {

class CodeCompletion;
class GUIMenu;
class GUIScrollbar;
class Graphics2D;
class SyntaxHighlighting;

// The multi-line text editor view.
//
// Text model: the text is held as rows (Line). A row ends either in a hard
// line break (soft false) or, when word wrap cut a longer logical line, in a
// soft break (soft true: the next row continues the line). A position is
// {column, row}: a row index into mLines and a column in code points. An
// offset counts code points from the start of the text, one more for every
// hard row end, nothing for a soft one. Text never holds tabs: SetText
// expands them.
//
// Nothing is laid out when the text or a setting changes: SetText, the
// setters and the edits only raise the four dirty flags (font, layout,
// scroll bars, cursor), and UpdateLayout, which every draw calls first, works
// them off and is the only place that clears them. Positions computed between
// a change and the next pass use the rows as they stand.
//
// The editing operations mark the rows they change; when nothing but such
// edits happened since the last pass (same width, wrap mode and font), the
// pass lays out only the logical lines holding those rows. Code that changes
// mLines itself ends with FinishEdit without marking rows (a full pass
// follows) or with SetText.
//
// The area reports no errors to its callers: rows and offsets out of range
// are clamped, with a debug line on the framework channel "v".
//
// Children: the scroll bars "scrollV" and "scrollH", the corner view and the
// completion menu "completionMenu", created here and living as long as the
// area.
class GUITextArea : public GUITextResponder {
public:
  // One row of text, without its line break.
  struct Line {
    std::string text;      // UTF-8, tabs already expanded
    bool soft = false;     // true: word wrap cut here, the next row continues
    std::uint64_t length = 0; // code points of text; 0 when it is not valid UTF-8

    bool operator==(const Line &) const = default;
  };

  // Default view frame, editable, one empty row, the theme's "textArea.*"
  // colours (the selection takes "textField.selection"), a stack layout
  // holding the two hidden bars, the hidden corner and the hidden
  // completion menu.
  GUITextArea();
  ~GUITextArea() override;

  // --- text -------------------------------------------------------------------------
  // Every row's text, "\n" after every row that is not soft, the last one
  // included: the result always ends with exactly one line feed.
  std::string GetText() const override;
  std::string GetCompositionText() const override { return mComposition; }
  // Replaces the whole text: invalid UTF-8 becomes U+FFFD (with a debug
  // line), tabs are expanded with mTabSize, the text is split at every line
  // feed (a trailing one adds no row, an empty text gives one empty row);
  // the selection is cleared, the cursor goes to {0, 0}, the search results
  // are emptied, mModified is set and the scroll bars, cursor and layout are
  // marked dirty.
  void SetText(const std::string &text) override;
  // Replaces the whole text as an edit: one undo step whose undo brings the
  // earlier text back whole (selected, as undoing typing over a selection
  // does), marked modified like every edit. The text is split into rows as
  // SetText splits it (a trailing line feed adds no row) and mended as
  // InsertText mends typed text (tabs expanded from column 0). Afterwards
  // the cursor is at {0, 0} with nothing selected and the completion menu
  // hidden. A pending composition ends first: its text counts as part of
  // the earlier text. An empty text over an empty one changes nothing. Like
  // the other edits it does not look at mEditable.
  void ReplaceText(const std::string &text);

  // --- editing ----------------------------------------------------------------------
  // Every operation that changes the text finishes once: layout marked
  // dirty, the cursor to be scrolled into view at the next layout pass,
  // mModified set, mModifiedTime now, mEditCount one more, the search results emptied, and
  // the undo actions it recorded (none while mSuppressUndo) committed as one
  // undo step. An operation that runs another changing operation (typing
  // over a selection deletes it first) gives one step per operation. None of
  // them looks at mEditable: the key and text input handlers do. Each starts
  // by limiting the cursor's column to its row.
  //
  // Inserts at the cursor, deleting a selection first. Invalid UTF-8 becomes
  // U+FFFD; tabs become spaces up to the next multiple of mTabSize, columns
  // counted in characters from the cursor's column (0 after a line feed).
  // An empty text changes nothing.
  void InsertText(const std::string &text) override;
  // Breaks the row at the cursor (deleting a selection first); a break at a
  // soft row end turns it hard. With mAutoIndent, a break after column 0
  // gives the new line the indentation of the broken logical line, as a
  // second undo step.
  void InsertNewline() override;
  // Spaces up to the next tab stop (deleting a selection first).
  void InsertTab() override;
  // The selection, else the character before the cursor; at column 0 the
  // line break before the row (at a soft row start: the previous row's last
  // character). With mAutoIndent, at the end of an indentation that is a
  // multiple of mTabSize, a whole step of spaces. At the start of the text
  // nothing changes.
  void DeleteBackward() override;
  // The selection, else the character after the cursor (the line break at a
  // row end). With mAutoIndent, at a tab stop followed by a step of spaces,
  // the whole step. At the end of the text nothing changes.
  void DeleteForward() override;
  // From the row's (logical line's) start to the cursor; the selection when
  // there is one.
  void DeleteToLineStart(bool logicalLine) override;
  // From the cursor to the row's (logical line's) end; the selection when
  // there is one.
  void DeleteToLineEnd(bool logicalLine) override;
  // The word before (after) the cursor, the line break at a row's start
  // (end), or the selection.
  void DeleteWordBackward() override;
  void DeleteWordForward() override;

  // --- undo ---------------------------------------------------------------------------
  // One undo step back (forward); nothing while composing or not editable.
  // The actions replay through the operations above with mSuppressUndo set,
  // so replaying records nothing.
  void Undo() override;
  void Redo() override;
  // Turns the actions recorded since the last commit into one group on
  // mUndoStack; nothing when none were recorded, or while ReplaceText runs
  // the edits it gathers into one step. Every changing operation calls it
  // once, at its end.
  void CommitUndoGroup();
  // Refreshes the word-completion menu after typing and deleting: with a
  // source, no selection and outside undo, the source's words that begin
  // with the word at the cursor fill the menu (item 0 highlighted; more than
  // four scroll at a fixed height); no word or no suggestion hides it.
  void UpdateCompletions();

  // --- cursor and selection ---------------------------------------------------------
  // Readers limit the cursor's column to its row's length (it may exceed it
  // after vertical moves); SetCursorPosition stores the position as given.
  TextPosition GetCursorPosition() const override;
  std::uint64_t GetCursorOffset() const override;
  void SetCursorOffset(std::uint64_t offset, bool scrollIntoView) override;
  // Nothing when the position equals the cursor and no scroll is asked;
  // else stores it and marks the cursor dirty (and to be scrolled to).
  void SetCursorPosition(const TextPosition &position, bool scrollIntoView) override;
  // Only drops the selection (the anchor stays); nothing while a
  // composition is pending.
  void ClearSelection() override;
  bool HasSelection() const override { return !mSelectionEmpty; }
  TextRange GetSelection() const override;
  // Past the end selects up to the end.
  void SetSelection(std::uint64_t offset, std::uint64_t length) override;
  // Orders the ends and limits them to the rows before storing.
  void SetSelectionRange(const TextRange &range) override;
  // The selected characters, "\n" after each covered row that ends in a hard
  // break, except the last one.
  std::string GetSelectedText() const override;
  bool AcceptsTab() const override { return true; }

  // --- moves and selection ------------------------------------------------------------
  // Every move first hides the completion menu (MoveUp and MoveDown while it
  // shows move its highlight instead and do nothing else) and sets the
  // cursor with scrolling. All but MoveLeft and MoveRight drop the selection
  // first; those two collapse it to its start or end.
  //
  // Preferred x: the horizontal, word, line and document moves mark the
  // cursor's x to be kept; vertical and page moves aim at it, so a run of
  // them keeps its x. With a fixed-width font they keep the column itself,
  // which may lie past a short row's end (readers limit it).
  //
  // Word characters are ASCII letters, digits and "_"; columns count code
  // points. Crossing a soft row end (word wrap) passes no character.
  void MoveRight() override;
  void MoveLeft() override;
  void MoveUp() override;
  void MoveDown() override;
  // With mSmartHome the first press stops at the indentation (start) or
  // before the trailing spaces (end), the next goes all the way. With
  // logicalLine the move first walks the wrapped rows of the logical line.
  void MoveToLineEnd(bool logicalLine) override;
  void MoveToLineStart(bool logicalLine) override;
  void MoveToDocumentEnd() override;
  void MoveToDocumentStart() override;
  // To the end of the next word in the row, else to the next row.
  void MoveWordRight() override;
  // To the start of the previous word in the row, else to the previous row's end.
  void MoveWordLeft() override;
  // mVisibleRows vertical moves (none before the first draw).
  void MovePageUp() override;
  void MovePageDown() override;

  // The selecting moves keep the anchor (set to the cursor when there was no
  // selection), move as their plain move does and leave a selection unless
  // the cursor came back to the anchor. SelectLeft and SelectRight step one
  // character even over an existing selection.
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
  void SelectPageUp() override;
  void SelectPageDown() override;
  // Inside a word: the word. Next to a separator (a space): the run of
  // spaces and punctuation up to the neighbouring words. Nothing while a
  // composition is pending.
  void SelectWord() override;
  // The anchor at the start, the cursor at the end; no selection for an
  // empty text. Nothing while a composition is pending.
  void SelectAll() override;

  // --- positions ----------------------------------------------------------------------
  // The offset of a position; the column is limited to the row's length + 1
  // on a hard row and to its length on a soft one. A row past the last gives
  // the total (one line break counted after the last row).
  std::uint64_t GetOffsetFromPos(const TextPosition &position) const;
  // The position of an offset. An offset on a soft row end maps to the end
  // of the earlier row; past the end: the end of the last row, with a debug
  // line.
  TextPosition GetPosFromOffset(std::uint64_t offset) const;
  // The position under a point in root coordinates, measured with the
  // renderer of the area's GUI (column 0 without one).
  TextPosition GetPosFromPoint(const glm::vec2 &point);
  // The same, measured with the given renderer.
  TextPosition GetPosFromPoint(const glm::vec2 &point, Graphics2D &g);

  // --- layout pass --------------------------------------------------------------------
  // Works off the dirty flags in order: font metrics, wrap or unwrap, scroll
  // bars, cursor. The drawing of the area calls it first; a bar that appears
  // or vanishes changes the viewport and leaves layout dirty for the next
  // pass.
  void UpdateLayout(Graphics2D &g);
  // Recomputes the cursor's pixel location and, when asked, scrolls it into
  // view through the bar values. Called by the pass.
  void UpdateCursor(Graphics2D &g);

  // --- view operations ------------------------------------------------------------------
  // One frame: the layout pass, then gutter (line numbers, error line, row
  // backdrops), text (placeholder, backdrops, current-row highlight,
  // selection, rows coloured through mHighlighter), the cursor and the
  // completion menu's place (under the typed word, or above it at the
  // bottom; moved left to end at the right edge rather than past it). The
  // cursor and the current-row highlight pulse after 0.6 s without input;
  // mVisibleRows counts the rows drawn.
  void Draw(Graphics2D &g) override;
  // Ignored during a composition. Renews mCursorTime, dispatches by phase,
  // then, unless the completion menu shows, a first pointer that ended with
  // two clicks selects the word, with three the whole logical line.
  void OnPointers(const std::vector<Pointer> &pointers) override;
  // Hides the completion menu and places the cursor; with Shift held on the
  // display the selection is extended from the end that stays.
  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // Drags the cursor; the anchor of the press stays.
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // The wheel moves the vertical bar, or the horizontal one when only the
  // width overflows, by dy x the bar's proportion; dx is not used.
  void OnScroll(float x, float y, float dx, float dy) override;
  // Input-method composition: the text is inserted and kept selected until
  // the committed text replaces it.
  void OnTextEdit(const std::string &text, std::int32_t start, std::int32_t length) override;
  void OnFocusGained() override;
  // Hides the completion menu; mEditEndedEvent when modified, then
  // mFocusLostEvent.
  void OnFocusLost() override;
  // The key bindings. Every event renews mCursorTime (while editable and not
  // composing); only presses and repeats (action 2) act. Answers true always,
  // also when nothing acts.
  bool OnKey(const Display::KeyEventData &key) override;
  // Committed text: InsertText while editable.
  void OnTextInput(const std::string &text) override;

  // --- operations the keys reach beyond the protocol ----------------------------------
  // While the completion menu shows a highlighted item: the word that ends
  // at the cursor (GetCompletionRange) is replaced by that suggestion (two
  // undo steps: the removal, the insertion) and the menu is hidden.
  // Otherwise nothing.
  virtual void AcceptCompletion();
  // Steps to the next (previous) search result, wrapping after the last
  // (before the first); without results searches first from the cursor.
  // Nothing while the search text is empty.
  virtual void FindNext();
  virtual void FindPrevious();
  // Only with mDuplicateEnabled, editable and not composing. Without a
  // selection the cursor's logical line is copied below itself (two undo
  // steps: the line break, the text) and the cursor keeps its place in the
  // copy; a selection is copied right after itself (one step) and the copy
  // is selected.
  virtual void DuplicateLineOrSelection();

  // --- line operations ------------------------------------------------------------------
  // They change the affected lines: the rows from the selection's start row
  // to its end row, but not an end row the selection reaches only at column
  // 0 (when it spans several rows); without a selection the cursor's row.
  // With word wrap on, each logical line changes once, at its first row.
  // Each hides the completion menu and records one undo step holding the
  // selection before and after; the cursor or the selection ends move with
  // the text of their rows. Outdenting and uncommenting are all or nothing:
  // when one affected line lacks the indentation or the prefix, nothing
  // changes and nothing is recorded.
  //
  // mTabSize spaces before each affected line.
  void IncreaseIndent() override;
  // mTabSize spaces off each affected line; nothing while composing.
  void DecreaseIndent() override;
  // mCommentPrefix at column 0 of each affected line, before any
  // indentation; nothing while composing.
  void CommentLines() override;
  // The prefix off the start of each affected line; nothing while composing.
  void UncommentLines() override;
  // Uncomments when every affected line starts with the prefix, else
  // comments them all (a commented line gets a second prefix).
  void ToggleComment() override;

  // --- word completion ----------------------------------------------------------------
  // The range of the word that ends at the cursor, on its row, direction 2:
  // back to the first non-word character (word characters: ASCII letters,
  // digits, '_'), or, right after a Unicode separator, back to the first
  // word character; never past the row's start. All zero with a selection.
  TextRange GetCompletionRange() const;
  // The completion menu's item-chosen handler: accepts, answers true.
  bool OnCompletionChosen(void *sender, VoidEventArg &arg);

  // --- search and replace ----------------------------------------------------------------
  // Plain text, no patterns. Without mSearchMatchCase the search text is
  // stored lower-cased and every row is compared lower-cased, ASCII letters
  // only. A match lies inside one row (never across a line break or a soft
  // wrap); overlapping matches are all found. mSearchResults holds their
  // offsets in ascending order until the next edit, SetText or change of
  // search text; mSearchIndex is the current one. None of these tests
  // mSearchEnabled, and none reports anything while a composition is pending
  // or the search text is empty: they do nothing.
  //
  // Adopts a new search text (dropping the results); false when it equals
  // the current one under the case rule.
  bool SetSearchText(const std::string &text);
  // A new search for `text`, whose current result is the first at or after
  // mSearchAnchor (the first of all when none is), selected; or, when `text`
  // is the current search text and results exist, FindNext. Without results
  // the selection is cleared and the cursor goes to mSearchAnchor.
  void Search(const std::string &text);
  // Selects the current result with the cursor after it and scrolls to it;
  // without results clears the selection and puts the cursor at
  // mSearchAnchor.
  void SelectSearchResult();
  // Adopts `find`, searches from the cursor when there are no results,
  // replaces the current result (an empty replacement deletes it) and
  // searches again from just after the replacement.
  void Replace(const std::string &find, const std::string &replacement);
  // Replaces the results of the last search (`find` is not looked at),
  // right to left so the offsets still to come stay valid. Of overlapping
  // results only those that do not overlap an earlier kept one are replaced,
  // scanning from the left. Nothing without results; the results are empty
  // afterwards, and every replacement is an undo step of its own.
  void ReplaceAll(const std::string &find, const std::string &replacement);

  // The text viewport from frame, padding, gutter and the visible bars;
  // marks the layout dirty when it moved, the scroll bars always.
  void OnLayout() override;
  // A new scale scales mFontSize and the padding and marks everything dirty,
  // then scales the view.
  void SetScale(float newScale) override;

  // --- setters ------------------------------------------------------------------------
  // Each does nothing for an unchanged value and marks what must be redone.
  // Also the completion menu's font.
  void SetFont(std::int32_t fontId);
  // Stores floor(size x view scale); the completion menu is hidden and takes
  // the unscaled size and a width of size / 14 x 200 x scale.
  void SetFontSize(std::int32_t size);
  void SetLineSpacing(float spacing);
  // Lay out at once.
  void SetShowGutter(bool show);
  void SetPadding(const GUIInsets &padding);
  void SetWordWrap(bool wrap);
  void SetContentSize(const glm::vec2 &size);
  void SetTextRect(const glm::vec4 &rect);
  void HideCompletionMenu();

  // --- members ----------------------------------------------------------------------------
  Event<VoidEventArg> mEditEndedEvent;      // focus lost while mModified
  Event<VoidEventArg> mFocusGainedEvent;
  Event<VoidEventArg> mFocusLostEvent;
  Event<bool> mSearchRequestedEvent;        // true asks for replace
  Event<VoidEventArg> mSearchDismissedEvent;
  std::vector<Line> mLines;
  std::vector<std::string> mWrapWords; // scratch tokens of word wrap
  std::string mComposition;            // non-empty: pointer, scroll and keys ignored
  bool mFocused = false;
  bool mModified = false;              // the application reads and clears it
  std::int64_t mModifiedTime = 0;      // microseconds of the framework clock
  // One more at each finished edit (undo and redo are edits); SetText, a
  // load rather than an edit, leaves it.
  std::uint64_t mEditCount = 0;
  GUITextUndoStack mUndoStack;         // the history; SetText clears it
  bool mSuppressUndo = false;          // true while undo, redo or a composition are applied
  // What the running edit recorded; the edit commits it before it returns.
  std::list<RefPtr<UndoableAction>> mUndoGroup;
  glm::vec4 mTextRect{0.0f, 0.0f, 0.0f, 0.0f}; // the viewport, in frame space
  GUIInsets mPadding{4.0f, 4.0f, 4.0f, 4.0f};
  glm::vec2 mContentSize{0.0f, 0.0f};
  glm::vec2 mScrollOffset{0.0f, 0.0f}; // never positive
  GUIScrollbar *mScrollbarH = nullptr; // children: the view holds them
  GUIScrollbar *mScrollbarV = nullptr;
  GUIView *mScrollCorner = nullptr;
  bool mWordWrap = true;
  bool mLineHighlight = false;
  bool mLineHighlightTextOnly = false;
  glm::vec4 mLineHighlightColor{1.0f, 1.0f, 1.0f, 0.25f};
  bool mLineHighlightPulse = false;
  bool mShowGutter = false;
  float mGutterWidth = 30.0f;
  glm::vec4 mGutterColor{0.0f, 0.0f, 0.0f, 0.75f};
  bool mShowLineNumbers = true;
  glm::vec4 mLineNumberColor{0.5f, 0.5f, 0.5f, 1.0f};
  glm::vec4 mCurrentLineNumberColor{0.8f, 0.8f, 0.8f, 1.0f};
  bool mShowErrorLine = false;
  glm::vec4 mErrorLineColor{1.0f, 0.0f, 0.0f, 0.5f};
  std::int32_t mErrorLine = -1; // logical line, 0-based; -1 none
  bool mTextBackground = false;
  std::uint8_t mTextBackgroundType = 0; // 0 a box behind each row's text, 1 whole rows
  glm::vec4 mTextBackgroundColor{0.0f, 0.0f, 0.0f, 0.75f};
  SyntaxHighlighting *mHighlighter = nullptr; // not owned
  CodeCompletion *mCompletion = nullptr;      // not owned
  bool mTextShadow = false;
  glm::vec2 mTextShadowOffset{1.0f, 1.0f};
  glm::vec4 mTextShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::size_t mTabSize = 4;
  bool mCommentToggleEnabled = false;
  std::string mCommentPrefix = "//";
  // 0 shown when the content overflows, 1 always, anything else never.
  std::int32_t mScrollbarModeV = 0;
  std::int32_t mScrollbarModeH = 0;
  bool mAutoIndent = false;
  bool mDuplicateEnabled = false;
  bool mCursorBlink = true;
  bool mScrollOnlyWhenOverflowing = true;
  bool mSmartHome = false;
  bool mFontDirty = true;
  bool mLayoutDirty = true;
  bool mScrollbarsDirty = true;
  bool mCursorDirty = true;
  bool mScrollToCursor = false;
  bool mUpdatePreferredX = false;
  std::int64_t mCursorTime = 0; // microseconds of the framework clock
  std::int32_t mFontId;
  std::int32_t mFontSize; // already multiplied by the view scale
  float mLineHeight = 0.0f;
  float mRowHeight = 0.0f;
  float mDescent = 0.0f;
  float mAscent = 0.0f;
  float mSpaceWidth = 0.0f;
  bool mFontFixedWidth = false;
  float mLineSpacing = 0.0f;
  TextPosition mCursor;
  glm::vec2 mCursorPixel{0.0f, 0.0f}; // in text space
  float mPreferredX = 0.0f;
  TextPosition mAnchor;
  bool mSelectionEmpty = true;
  GUIMenu *mCompletionMenu = nullptr; // child "completionMenu", hidden until completion shows it
  std::int32_t mVisibleRows = 0;
  bool mSearchEnabled = false;
  std::string mSearchText;
  std::uint64_t mSearchAnchor = 0;
  std::size_t mSearchIndex = 0;
  std::vector<std::uint64_t> mSearchResults;
  bool mSearchMatchCase = false;
  glm::vec4 mOutlineColor;
  glm::vec4 mTextColor;
  glm::vec4 mCursorColor;
  float mCursorWidth = 1.0f;
  glm::vec4 mSelectionColor;
  std::string mPlaceholder;

protected:
  // The steps of the layout pass; only UpdateLayout calls them.
  void UpdateFontMetrics(Graphics2D &g);
  void WrapLines(Graphics2D &g);
  void UnwrapLines(Graphics2D &g);
  // The rows [begin, end) (whole logical lines) wrapped, or joined into one
  // row per logical line (answering the widest one's width), appended to
  // `rows`.
  void WrapRows(Graphics2D &g, std::size_t begin, std::size_t end, std::vector<Line> &rows);
  float UnwrapRows(Graphics2D &g, std::size_t begin, std::size_t end, std::vector<Line> &rows);
  // Wraps or unwraps only the logical lines that edits touched since the
  // last pass.
  void RelayoutEditedRows(Graphics2D &g);
  void UpdateScrollbars();

  // The word patterns of the moves, SelectWord and completion, on ASCII
  // word characters: Word "\w+", WordOrEnd "\w|$", NonWordOrEnd "\W|$".
  enum class WordPattern { Word, WordOrEnd, NonWordOrEnd };
  // The first match of the pattern in valid UTF-8 text: its distance from
  // the start and its length, both in code points. False when nothing
  // matches (the "$" patterns always match).
  static bool FindWordPattern(WordPattern pattern, const std::string &text,
                              std::uint64_t &distance, std::uint64_t &length);
  // Whether the text's first code point is a Unicode separator (category Z,
  // a space for example).
  static bool StartsWithSeparator(const std::string &text);

private:
  // A selection as (start offset, length in characters); the cursor's
  // offset and 0 without a selection. What the line operations record.
  struct SelectionSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  SelectionSpan CurrentSelectionSpan() const;
  // The affected lines of the line operations, as rows in order.
  std::vector<std::uint64_t> AffectedRows() const;
  // The text of the rows `first` to `last`, a line feed after each that ends
  // in a hard break, except the last.
  std::string RowsText(std::uint64_t first, std::uint64_t last) const;
  // Puts `prefix` before every affected line, or with `remove` takes it off
  // their starts (nothing at all unless every one starts with it), and moves
  // the cursor or the selection's ends with the text of the changed rows.
  // Fills in the selections and the lines' text before and after; false
  // when nothing changed.
  bool ChangeLineStarts(const std::string &prefix, bool remove, GUITextUndoLines::Change &change);
  // One line operation: hides the completion menu, changes the line starts
  // and, when something changed, records an undo step of kind `Action`.
  template <class Action> void EditLineStarts(const std::string &prefix, bool remove);
  bool OnScrollbarValueChanged(void *sender, VoidEventArg &arg);
  // Length of a row; 0 for a row that does not exist.
  std::uint64_t RowLength(std::uint64_t row) const;
  // A position limited to the rows: the row to the last, the column to its
  // row's length.
  TextPosition Limit(const TextPosition &position) const;
  // Whether two positions name the same offset: equal once limited, or the
  // end of a word-wrapped row and the start of the row after it. Anchor and
  // cursor there select no character, so there is no selection.
  bool SameOffset(const TextPosition &a, const TextPosition &b) const;
  // One character left or right from the (clamped) cursor, ignoring any
  // selection; at row ends onto the neighbouring row.
  void StepLeft();
  void StepRight();
  // The column a vertical move lands on in `row`: the cursor's own with a
  // fixed-width font, else the boundary nearest to mPreferredX.
  std::uint64_t ColumnTowardPreferredX(std::uint64_t row);
  // A selecting move: the anchor kept (set to the cursor when there is no
  // selection), the move, then a selection unless the cursor is back on it.
  void ExtendSelection(void (GUITextArea::*move)());
  void ExtendSelection(void (GUITextArea::*move)(bool), bool logicalLine);
  // The renderer of the area's GUI, or null.
  Graphics2D *MeasuringRenderer();
  // GetPosFromPoint; without a renderer every column is 0.
  TextPosition PosFromPoint(const glm::vec2 &point, Graphics2D *g) const;
  // The key table of OnKey for a press or repeat.
  void DispatchKey(int key, int modifiers);
  // Clamping the cursor, which edits and moves start with: its row to the
  // last row, its column to the row's length; marks the cursor dirty and
  // the preferred x to be taken from it.
  void ClampCursor();
  // Appends an action to mUndoGroup unless mSuppressUndo.
  void RecordUndo(RefPtr<UndoableAction> action);
  // Set while ReplaceText runs: the edits it is made of leave their actions
  // in mUndoGroup, which it then commits as one step.
  bool mHoldUndoGroup = false;
  // Notes rows (current indices) that the running operation changed,
  // inserted next to or removed next to, so that the next layout pass lays
  // out only their logical lines. An operation that changes rows without
  // marking them gets a full pass.
  void MarkRowsEdited(std::uint64_t first, std::uint64_t last);
  // The end of every changing operation: layout dirty, the cursor to be
  // scrolled into view, mModified, mModifiedTime, search results emptied,
  // the undo group committed.
  void FinishEdit();
  // Removes the selection's text and puts the cursor at its start.
  void RemoveSelection(const TextRange &range);
  // Inserts text holding line feeds at the cursor; the cursor goes after it.
  void InsertLines(const std::string &text);
  // Whether Shift (either) is held on the area's display.
  bool ShiftHeld();
  // The drawing passes of Draw.
  void DrawGutter(Graphics2D &g, bool focusHighlight);
  void DrawRows(Graphics2D &g, const TextRange &selection, bool focusHighlight, float strength);
  void DrawCursor(Graphics2D &g, float strength);
  // The row's text coloured by the highlighter, into mColoredRow.
  void ColorRow(std::size_t row);
  // A width of the first `count` code points of a row's text.
  float PrefixWidth(Graphics2D &g, const std::string &text, std::uint64_t count);

  // Rows that edits changed since the last layout pass: from
  // mEditedFirstRow to the row that has mEditedRowsAfter rows after it
  // (counted from the end, which inserting or removing rows before it does
  // not change). The running operation's marks wait in mPending*.
  bool mEditedRowsValid = false;
  std::uint64_t mEditedFirstRow = 0;
  std::uint64_t mEditedRowsAfter = 0;
  bool mPendingRowsValid = false;
  std::uint64_t mPendingFirstRow = 0;
  std::uint64_t mPendingLastRow = 0;
  // The viewport width and wrap mode of the last layout pass.
  float mLaidOutWidth = -1.0f;
  bool mLaidOutWrap = true;
  std::string mColoredRow;   // scratch: a row's copy coloured by the highlighter
  std::string mColoredLine;  // scratch: a wrapped logical line coloured whole
  // The first row of the line in mColoredLine, for the current DrawRows pass.
  static constexpr std::size_t kNoColoredLine = static_cast<std::size_t>(-1);
  std::size_t mColoredLineFirst = kNoColoredLine;
  std::string mSearchRow;    // scratch: a row lower-cased for a search
  std::string mGutterNumber; // scratch: a line number as text
  // The width of the viewport and of the frame's text area without bars.
  float FreeWidth() const;
  float FreeHeight() const;
  // Stores the new rows, puts cursor and anchor back at their offsets and
  // stores the content size.
  void ReplaceRows(std::vector<Line> &rows, std::uint64_t cursorOffset,
                   std::uint64_t anchorOffset, const glm::vec2 &contentSize);
};

} // namespace v
