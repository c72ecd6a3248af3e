// Sections: construction and text / editing / moves / selecting moves /
// cursor and selection / history / pointer, hover, keys, composition and
// focus / drawing / setters.

#include "v/v_GUITextField.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextUndoDeleteBackward.h"
#include "v/v_GUITextUndoInsertText.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Text.h"
#include "v/v_Time.h"
#include "v/v_UndoableActionGroup.h"

#include <Poco/RegularExpression.h>
#include <Poco/Unicode.h>

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace v {

// The kind "textField".
class textFieldViewFactory final : public KindFactory<GUIView, GUITextField> {
public:
  using KindFactory::KindFactory;
};

namespace {

// Constructed during static initialization, so the kind name is handed to the factory before main
// runs; nothing else here refers to the object.
textFieldViewFactory gTextFieldFactory("textField");

// After input the cursor stays at full strength for 0.6 s, measured from mCursorTime; then Draw
// lets it pulse.
constexpr double kSteadyMicroseconds = 600000.0;
// Bits of a key event's modifiers, tested one by one in OnKey: a value of 3 means shift and ctrl
// together.
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModSuper = 8;
// Key codes that ShiftHeld asks the display about, since the pointer callbacks here bring no
// modifiers with them.
constexpr int kKeyLeftShift = 340;
constexpr int kKeyRightShift = 344;

// Word characters are ASCII letters, digits and the underscore (\w without
// Unicode properties); the subject is UTF-8 and already valid.
constexpr int kWordRegexOptions =
    Poco::RegularExpression::RE_UTF8 | Poco::RegularExpression::RE_NO_UTF8_CHECK;
// A local static: compiled on the first call, then shared by later ones. RE_NO_UTF8_CHECK makes
// valid UTF-8 a precondition of matching.
const Poco::RegularExpression &WordRegex() {
  static const Poco::RegularExpression regex("\\w+", kWordRegexOptions, true);
  return regex;
}
// The "$" alternative gives a match at the end of the text, so a run of non-word characters that
// reaches the end still has a boundary.
const Poco::RegularExpression &WordOrEndRegex() {
  static const Poco::RegularExpression regex("\\w|$", kWordRegexOptions, true);
  return regex;
}
const Poco::RegularExpression &NonWordOrEndRegex() {
  static const Poco::RegularExpression regex("\\W|$", kWordRegexOptions, true);
  return regex;
}

// Milliseconds turned into whole microseconds. The values serve for differences, such as the time
// since the last input.
std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(GetElapsedMilliseconds() * 1000.0);
}

// Code points in the first `bytes` bytes of valid UTF-8.
std::uint64_t CodePointsIn(const std::string &text, std::size_t bytes) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u)
      ++count;
  return count;
}

// The code points from the start of `text` up to the end of the first match
// of `regex` (its end when there is none: `found` false).
std::uint64_t CodePointsToMatchEnd(const Poco::RegularExpression &regex, const std::string &text,
                                   bool &found) {
  // The match is given in bytes while columns count code points, hence the conversion. With \w+ on
  // "  foo bar" the match has offset 2 and length 3, so the result is 5.
  Poco::RegularExpression::Match match;
  found = regex.match(text, 0, match) > 0 && match.offset != std::string::npos;
  if (!found)
    return CodePointsIn(text, text.size());
  return CodePointsIn(text, match.offset + match.length);
}

// The code points before the first match of `regex` ("$" always matches).
std::uint64_t CodePointsToMatchStart(const Poco::RegularExpression &regex,
                                     const std::string &text) {
  // With \W|$ the text "ab cd" gives 2, the space, and "ab" gives 2 as well, through "$".
  Poco::RegularExpression::Match match;
  if (regex.match(text, 0, match) == 0 || match.offset == std::string::npos)
    return CodePointsIn(text, text.size());
  return CodePointsIn(text, match.offset);
}

// Whether the first code point is a Unicode separator (category Z).
bool StartsWithSeparator(const std::string &text) {
  // The unchecked decoder reads without a bound, so it needs at least one whole code point. An
  // empty text, as found on one side of a cursor at either end, counts as no separator.
  if (text.empty())
    return false;
  auto it = text.begin();
  const std::uint32_t code = utf8::unchecked::next(it);
  Poco::Unicode::CharacterProperties properties;
  Poco::Unicode::properties(static_cast<int>(code), properties);
  return properties.category == Poco::Unicode::UCP_SEPARATOR;
}

// SetText and InsertText both pass their input through here. The regex options and the unchecked
// decoder above rely on mText being valid.
std::string ValidUtf8(const std::string &text) {
  return utf8::is_valid(text.begin(), text.end()) ? text : Utf8ReplaceInvalid(text);
}

} // namespace

// --- construction and text -----------------------------------------------------------

GUITextField::GUITextField()
    : GUITextResponder({0.0f, 0.0f, 100.0f, 20.0f},
                       GUITheme::Instance().GetColor("textField.background")),
      mFontId(GUIDefaultFont), mFontSize(GUIDefaultFontSize),
      mOutlineColor(GUITheme::Instance().GetColor("textField.outline")),
      mTextColor(GUITheme::Instance().GetColor("textField.text")),
      mCursorColor(GUITheme::Instance().GetColor("textField.cursor")),
      mSelectionColor(GUITheme::Instance().GetColor("textField.selection")) {
  mCursorTime = NowMicroseconds();
  SetFlag(GUIViewFlag::DrawShade, true);
  SetFlag(GUIViewFlag::ShadeInverted, true);
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::Focusable, true);
  SetFlag(GUIViewFlag::AcceptsKeys, true);
  // A call made while constructing runs this class's version, even when a derived class overrides
  // it. It sets mTextRect from the initial frame and the padding.
  OnLayout();
}

GUITextField::~GUITextField() {
  // The actions point back at the field: let them go while it still exists.
  mUndoGroup.clear();
  mUndoStack.Clear();
}

// Replaces the whole text from outside. This is not an undoable edit, and the cursor goes back to
// column 0.
void GUITextField::SetText(const std::string &text) {
  // Done before the comparison, so setting the text the field already has still drops the history,
  // while cursor and selection stay as they are.
  mUndoStack.Clear();
  const std::string valid = ValidUtf8(text);
  if (valid == mText)
    return;
  ClearSelection();
  // ClearSelection leaves the flag alone while a composition is pending, so it is set here
  // directly.
  mSelectionEmpty = true;
  mAnchor = {0, 0};
  SetCursorPosition({0, 0}, false);
  mText = valid;
  // The new text counts as committed: pressing Enter or losing focus without a further edit does
  // not report an ended edit.
  mCommittedText = valid;
  mTextWidth = 0.0f;
  mTextHeight = 0.0f;
  // The zeros are placeholders. With mTextDirty set, Length() counts again when asked, and Draw
  // measures the width and height.
  mTextLength = 0;
  mTextDirty = true;
  mOffsetDirty = true;
  mCursorDirty = true;
}

// The flag stays set here because Draw still has to measure the text. Until the next frame after
// an edit each call therefore counts the text again.
std::uint64_t GUITextField::Length() {
  if (mTextDirty)
    mTextLength = Utf8Length(mText);
  return mTextLength;
}

// mCursor holds the column as it was given, possibly beyond the end of the text; a stored 9 in a
// text of 5 characters reads as 5. Code that edits or moves takes the column from here.
std::uint64_t GUITextField::CursorColumn() {
  return std::min(mCursor.column, Length());
}

// --- editing ---------------------------------------------------------------------------

void GUITextField::Record(UndoableAction *action) {
  // Held before the test, so that an action dropped while mSuppressUndo is set is released instead
  // of leaking.
  RefPtr<UndoableAction> held(action);
  if (!mSuppressUndo)
    mUndoGroup.push_back(held);
}

// Takes out the code points [from, to). The caller must pass from <= to, since the unsigned
// difference would wrap, and must set the dirty flags and the cursor itself.
void GUITextField::Remove(std::uint64_t from, std::uint64_t to) {
  Utf8Erase(mText, from, to - from);
  mTextLength = Utf8Length(mText);
}

// Puts the text at the cursor in place of the selection. DeleteBackward commits its own group, so
// typing over a selection hands two groups to the history: the deletion, then the insertion. An
// empty text still deletes the selection.
void GUITextField::InsertText(const std::string &text) {
  if (!mSelectionEmpty)
    DeleteBackward();
  const std::string inserted = ValidUtf8(text);
  if (!inserted.empty()) {
    // Read after the deletion above, which moved the cursor to the start of the removed stretch.
    const std::uint64_t column = CursorColumn();
    const std::uint64_t count = Utf8Length(inserted);
    Record(new GUITextUndoInsertText(this, inserted, column, count));
    Utf8Insert(mText, inserted, column);
    mTextLength = Utf8Length(mText);
    // Columns count code points, not bytes: inserting "né" at column 3 puts the cursor at 5,
    // although the text grew by three bytes.
    SetCursorPosition({column + count, 0}, true);
    mTextDirty = true;
    mOffsetDirty = true;
  }
  CommitUndoGroup();
}

// Removes the selection, or else the one code point before the cursor. The other deleting methods
// end here after selecting or stepping, so undo recording for deletions happens in this one place.
void GUITextField::DeleteBackward() {
  std::uint64_t column = CursorColumn();
  if (!mSelectionEmpty) {
    const TextRange range = GetSelection();
    const std::uint64_t start = range.start.column;
    const std::uint64_t end = range.end.column;
    // The removed text is copied into the action before Remove takes it out of mText. The last
    // argument is the selected length here and 0 for a single character below.
    Record(new GUITextUndoDeleteBackward(this, Utf8Substring(mText, start, end - start), start,
                                         end - start));
    Remove(start, end);
    mSelectionEmpty = true; // also while composing, which ClearSelection ignores
    column = start;
  } else if (column > 0) {
    Record(new GUITextUndoDeleteBackward(this, Utf8Substring(mText, column - 1, 1), column - 1,
                                         0));
    Remove(column - 1, column);
    column -= 1;
  } else {
    // At column 0 with nothing selected there is no text to take; a group still open is closed all
    // the same.
    CommitUndoGroup();
    return;
  }
  SetCursorPosition({column, 0}, true);
  mTextDirty = true;
  mOffsetDirty = true;
  CommitUndoGroup();
}

// Without a selection this steps over the next character and deletes backward: in "abc" with the
// cursor at 1 it moves to 2, removes "b" and ends at 1 again. At the end of the text it must stop
// first, or the character before the cursor would go.
void GUITextField::DeleteForward() {
  if (!mSelectionEmpty) {
    DeleteBackward();
    return;
  }
  if (CursorColumn() >= Length())
    return;
  MoveRight();
  DeleteBackward();
}

// The deletions that first select a stretch delete nothing when that stretch
// is empty: deleting "the rest of the line" at its end must not take the
// character before the cursor.
void GUITextField::DeleteToLineStart(bool) {
  if (mSelectionEmpty) {
    SelectToLineStart(false);
    if (mSelectionEmpty)
      return;
  }
  DeleteBackward();
}

void GUITextField::DeleteToLineEnd(bool) {
  if (mSelectionEmpty) {
    SelectToLineEnd(false);
    if (mSelectionEmpty)
      return;
  }
  DeleteBackward();
}

// With "foo bar" and the cursor at 7, SelectWordLeft selects 4 to 7 and "bar" is deleted.
// Separators between the word and the cursor go with it.
void GUITextField::DeleteWordBackward() {
  if (mSelectionEmpty) {
    SelectWordLeft();
    if (mSelectionEmpty)
      return;
  }
  DeleteBackward();
}

// From column 0 of "foo bar" this deletes "foo" and keeps the space; from column 3 it deletes "
// bar", because the selection runs to the end of the next word.
void GUITextField::DeleteWordForward() {
  if (mSelectionEmpty) {
    SelectWordRight();
    if (mSelectionEmpty)
      return;
  }
  DeleteBackward();
}

// --- moves -------------------------------------------------------------------------------

void GUITextField::MoveRight() {
  // A selection collapses to its right end without a further step. The range is read before
  // ClearSelection, since GetSelection gives just the cursor once the flag is set.
  if (!mSelectionEmpty) {
    const TextRange range = GetSelection();
    ClearSelection();
    SetCursorPosition(range.end, true);
    return;
  }
  const std::uint64_t column = CursorColumn();
  if (column < Length())
    SetCursorPosition({column + 1, 0}, true);
}

void GUITextField::MoveLeft() {
  // Mirror of MoveRight: the selection collapses to its left end.
  if (!mSelectionEmpty) {
    const TextRange range = GetSelection();
    ClearSelection();
    SetCursorPosition(range.start, true);
    return;
  }
  const std::uint64_t column = CursorColumn();
  if (column > 0)
    SetCursorPosition({column - 1, 0}, true);
}

// A single line has no rows to move between, so up and the document start mean column 0, down and
// the document end mean the end of the text.
void GUITextField::MoveUp() { MoveToLineStart(false); }
void GUITextField::MoveDown() { MoveToLineEnd(false); }
void GUITextField::MoveToDocumentStart() { MoveToLineStart(false); }
void GUITextField::MoveToDocumentEnd() { MoveToLineEnd(false); }

void GUITextField::MoveToLineEnd(bool) {
  ClearSelection();
  SetCursorPosition({Length(), 0}, true);
}

void GUITextField::MoveToLineStart(bool) {
  ClearSelection();
  SetCursorPosition({0, 0}, true);
}

// Goes to the end of the next word: in "foo, bar" from column 3 the rest ", bar" matches up to 5
// code points, giving column 8. Without a further word it goes to the end of the text. mAnchor is
// left alone, which SelectWordRight depends on.
void GUITextField::MoveWordRight() {
  ClearSelection();
  const std::uint64_t column = CursorColumn();
  bool found = false;
  const std::uint64_t step = CodePointsToMatchEnd(WordRegex(), Utf8Substring(mText, column), found);
  SetCursorPosition({found ? column + step : Length(), 0}, true);
}

// Searches the reversed text before the cursor, so the match's end is the word's start. In "foo
// bar" from column 7 the reversed text is "rab oof", the match ends after 3, and the cursor goes
// to 4.
void GUITextField::MoveWordLeft() {
  ClearSelection();
  const std::uint64_t column = CursorColumn();
  bool found = false;
  const std::uint64_t step =
      CodePointsToMatchEnd(WordRegex(), Utf8Reverse(Utf8Substring(mText, 0, column)), found);
  // The std::min keeps the unsigned subtraction from wrapping below 0. Without a word before the
  // cursor the result is column 0.
  SetCursorPosition({found ? column - std::min(step, column) : 0, 0}, true);
}

// --- moves that extend the selection -------------------------------------------------------

void GUITextField::SelectRight() {
  const std::uint64_t column = CursorColumn();
  if (column >= Length())
    return;
  // The anchor is set when a selection begins and kept while it grows or shrinks.
  if (mSelectionEmpty)
    mAnchor = {column, 0};
  SetCursorPosition({column + 1, 0}, true);
  // Coming back to the anchor ends the selection: anchor 2 and cursor 3, followed by SelectLeft,
  // leaves nothing selected.
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::SelectLeft() {
  const std::uint64_t column = CursorColumn();
  if (column == 0)
    return;
  if (mSelectionEmpty)
    mAnchor = {column, 0};
  SetCursorPosition({column - 1, 0}, true);
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::SelectUp() { SelectToLineStart(false); }
void GUITextField::SelectDown() { SelectToLineEnd(false); }
void GUITextField::SelectToDocumentEnd() { SelectToLineEnd(false); }
// Its moving twin goes to column 0 and the twin towards the end selects to
// the end, so this selects to column 0.
void GUITextField::SelectToDocumentStart() { SelectToLineStart(false); }

// An existing selection keeps its anchor: with anchor 5 and cursor 2 in a text of 9 characters the
// result is 5 to 9, not 2 to 9.
void GUITextField::SelectToLineEnd(bool) {
  if (mSelectionEmpty)
    mAnchor.column = CursorColumn();
  SetCursorPosition({Length(), 0}, true);
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::SelectToLineStart(bool) {
  if (mSelectionEmpty)
    mAnchor.column = CursorColumn();
  SetCursorPosition({0, 0}, true);
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::SelectWordRight() {
  // The anchor must be set before the move, which clears the selection flag and changes the
  // cursor; the flag is then worked out again from the two positions.
  if (mSelectionEmpty)
    mAnchor.column = CursorColumn();
  MoveWordRight();
  mSelectionEmpty = mCursor == mAnchor;
}

void GUITextField::SelectWordLeft() {
  if (mSelectionEmpty)
    mAnchor.column = CursorColumn();
  MoveWordLeft();
  mSelectionEmpty = mCursor == mAnchor;
}

// --- cursor and selection ----------------------------------------------------------------------

void GUITextField::SetCursorOffset(std::uint64_t offset, bool scrollIntoView) {
  SetCursorPosition({offset, mCursor.line}, scrollIntoView);
}

// Stores the position without clamping; CursorColumn and GetSelection clamp on reading. The anchor
// and the selection flag are left to the caller.
void GUITextField::SetCursorPosition(const TextPosition &position, bool scrollIntoView) {
  // An unchanged position still goes on when scrolling is asked for, because the user may have
  // scrolled or the text may have changed around the same column.
  if (position == mCursor && !scrollIntoView)
    return;
  mCursor = position;
  mCursorDirty = true;
  if (scrollIntoView)
    mScrollToCursor = true;
}

// Selects the run around the cursor. In "foo  bar" column 1 gives 0 to 3, the word; column 4,
// between the spaces, gives 3 to 5, the gap. With a separator on either side the gap wins, so
// column 3 also gives 3 to 5.
void GUITextField::SelectWord() {
  if (!mComposition.empty())
    return;
  const std::uint64_t column = CursorColumn();
  const std::string after = Utf8Substring(mText, column);
  const std::string before = Utf8Reverse(Utf8Substring(mText, 0, column));
  const Poco::RegularExpression &pattern =
      StartsWithSeparator(after) || StartsWithSeparator(before) ? WordOrEndRegex()
                                                                : NonWordOrEndRegex();
  // Each side is searched outward from the cursor, the left one in reversed text, so both counts
  // are distances from the cursor.
  const std::uint64_t end = column + CodePointsToMatchStart(pattern, after);
  const std::uint64_t start = column - std::min(column, CodePointsToMatchStart(pattern, before));
  SetSelectionRange({{start, 0}, {end, 0}, 2});
}

// Does nothing during a composition, because the selection then marks the composed text that the
// next composition event or the commit replaces.
void GUITextField::ClearSelection() {
  if (!mComposition.empty())
    return;
  mSelectionEmpty = true;
}

void GUITextField::SelectAll() {
  if (!mComposition.empty())
    return;
  // The cursor is written directly rather than through SetCursorPosition with scrolling, so
  // selecting the whole text does not ask for the view to move.
  mAnchor = {0, 0};
  mCursor = {Length(), 0};
  // Length() just above has refreshed mTextLength if it was out of date.
  mSelectionEmpty = mTextLength == 0;
  mCursorDirty = true;
}

// Returns the ends in order and clamped to the text. The direction is 0 for no selection, 1 with
// the cursor at the start, 2 with the cursor at the end: cursor 2 and anchor 6 give 2, 6 and 1.
TextRange GUITextField::GetSelection() const {
  // Being const, this cannot refresh the stored length as Length() does, so it counts locally
  // while the text is dirty.
  const std::uint64_t length = mTextDirty ? Utf8Length(mText) : mTextLength;
  const TextPosition cursor{std::min(mCursor.column, length), 0};
  if (mSelectionEmpty)
    return {cursor, cursor, 0};
  const TextPosition anchor{std::min(mAnchor.column, length), 0};
  if (cursor.column < anchor.column)
    return {cursor, anchor, 1};
  return {anchor, cursor, 2};
}

// Selects `length` characters from `offset`, with the cursor at the start and the anchor at the
// end.
void GUITextField::SetSelection(std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t textLength = Length();
  const std::uint64_t start = std::min(offset, textLength);
  // Compared with what remains, so that start + length cannot overflow: with 10 characters, offset
  // 7 and length 5, only 3 remain and the end becomes 10.
  const std::uint64_t end = length > textLength - start ? textLength : start + length;
  SetCursorPosition({start, 0}, false);
  mAnchor = {end, 0};
  mSelectionEmpty = start == end;
}

// Accepts the ends in either order and beyond the text. Direction 2 puts the cursor at the right
// end, 0 and 1 at the left; another value leaves cursor and anchor where they were.
void GUITextField::SetSelectionRange(const TextRange &range) {
  const std::uint64_t length = Length();
  const std::uint64_t a = std::min(range.start.column, length);
  const std::uint64_t b = std::min(range.end.column, length);
  const std::uint64_t start = std::min(a, b);
  const std::uint64_t end = std::max(a, b);
  if (range.direction == 0 || range.direction == 1) {
    SetCursorPosition({start, 0}, false);
    mAnchor = {end, 0};
  } else if (range.direction == 2) {
    SetCursorPosition({end, 0}, false);
    mAnchor = {start, 0};
  }
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

std::string GUITextField::GetSelectedText() const {
  if (mSelectionEmpty)
    return {};
  const TextRange range = GetSelection();
  return Utf8Substring(mText, range.start.column, range.end.column - range.start.column);
}

// --- history -------------------------------------------------------------------------------------

void GUITextField::CommitUndoGroup() {
  // Edits made while mSuppressUndo is set leave the group empty, so they neither add to the
  // history nor set mModified here.
  if (mUndoGroup.empty())
    return;
  mUndoStack.AddAction(MakeRef<UndoableActionGroup>(std::move(mUndoGroup)));
  // A moved-from vector has no promised content; clearing it makes sure the next group starts
  // empty.
  mUndoGroup.clear();
  mModified = true;
}

// Refused during a composition: the composed text sits in mText without an undo record, so the
// recorded columns would not fit the text.
void GUITextField::Undo() {
  if (!mEditable || !mComposition.empty())
    return;
  // While this is set, Record drops the edits that the undone action makes through the field,
  // which would otherwise enter the history as new ones.
  mSuppressUndo = true;
  mUndoStack.Undo();
  mSuppressUndo = false;
}

void GUITextField::Redo() {
  if (!mEditable || !mComposition.empty())
    return;
  mSuppressUndo = true;
  mUndoStack.Redo();
  mSuppressUndo = false;
}

// --- pointer, hover, keys, composition and focus --------------------------------------------------

float GUITextField::TextX() const {
  // The text's x within its box. A text that fits is placed straight from the alignment, without
  // waiting for Draw to refresh mTextOffset: box 100 and width 40 give 30 centred and 60
  // right-aligned. A wider one uses the scrolled offset.
  const float box = mTextRect.z;
  if (mTextWidth > box)
    return mTextOffset.x;
  if (mTextAlignment.h == GUIAlignment::CENTER)
    return (box - mTextWidth) * 0.5f;
  if (mTextAlignment.h == GUIAlignment::RIGHT)
    return box - mTextWidth;
  return 0.0f;
}

std::uint64_t GUITextField::GetColumnAtPoint(float x, float y) {
  GUI *gui = GetGUI();
  Graphics2D *g = gui ? gui->GetGraphics() : nullptr;
  if (!g)
    return 0;
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  // Taking off the frame, the padding and the text's own offset leaves the distance from the first
  // character, which the font lookup expects.
  const float local = p.x - frame.x - mPadding.left - TextX();
  const std::int64_t index = g->GetCursorIndexAt(mFontSize, local, mText, mFontId);
  // A negative index becomes column 0 before the cast to unsigned, which would turn it into a huge
  // column.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(index, 0));
}

bool GUITextField::ShiftHeld() {
  GUI *gui = GetGUI();
  Display *display = gui ? gui->GetDisplay() : nullptr;
  return display && (display->GetKeyState(kKeyLeftShift) != 0 ||
                     display->GetKeyState(kKeyRightShift) != 0);
}

void GUITextField::OnPointers(const std::vector<Pointer> &pointers) {
  if (!mComposition.empty())
    return;
  // A press or drag restarts the steady phase of the cursor, so it does not fade while being
  // placed.
  mCursorTime = NowMicroseconds();
  GUIView::OnPointers(pointers);
  if (pointers.empty() || pointers.front().phase != 3)
    return;
  if (pointers.front().clickCount == 3) {
    // Moving first clears the selection and puts the cursor at 0, so that SelectToLineEnd anchors
    // there and takes the whole text.
    MoveToLineStart(false);
    SelectToLineEnd(false);
  } else if (pointers.front().clickCount == 2) {
    SelectWord();
  }
}

void GUITextField::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  const std::uint64_t a = GetColumnAtPoint(x, y);
  if (ShiftHeld()) {
    if (mSelectionEmpty) {
      mAnchor = mCursor;
    } else {
      const TextRange range = GetSelection();
      const std::uint64_t b = range.start.column;
      const std::uint64_t c = range.end.column;
      // The end farther from the click becomes the anchor, so the nearer end moves. With 2 to 10
      // selected, a click at 4 gives 4 to 10 and a click at 8 gives 2 to 8; at the midpoint 6 the
      // left end stays.
      mAnchor.column = a <= b || (b < a && a < c && a - b < c - a) ? c : b;
    }
    SetCursorOffset(a, true);
  } else {
    ClearSelection();
    SetCursorPosition({a, mCursor.line}, true);
    // The pressed column becomes the anchor, from which OnPointerMove extends the selection.
    mAnchor = mCursor;
  }
  mSelectionEmpty = mCursor == mAnchor;
}

void GUITextField::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  // Asking for the cursor to be in view makes a drag past the edge scroll an overflowing text.
  SetCursorPosition({GetColumnAtPoint(x, y), mCursor.line}, true);
  mSelectionEmpty = mCursor.column == mAnchor.column;
}

// Works out the text's box from frame and padding, with x and y as position, z and w as width and
// height. The offset is marked dirty even when the box is unchanged, because callers such as
// SetTextAlignment rely on a new placement.
void GUITextField::OnLayout() {
  const glm::vec4 rect{frame.x + mPadding.left, frame.y + mPadding.top,
                       frame.z - mPadding.left - mPadding.right,
                       frame.w - mPadding.top - mPadding.bottom};
  if (rect != mTextRect) {
    mTextRect = rect;
    mCursorDirty = true;
  }
  mOffsetDirty = true;
}

// Returns true on every path, also for keys it ignores. During a composition keys change nothing,
// so Backspace or an arrow cannot disturb the composed text.
bool GUITextField::OnKey(const Display::KeyEventData &key) {
  if (!mEditable || !mComposition.empty())
    return true;
  mCursorTime = NowMicroseconds();
  if (key.action != 2)
    return true;
  const bool shift = (key.modifiers & kModShift) != 0;
  const bool ctrl = (key.modifiers & kModCtrl) != 0;
  const bool super = (key.modifiers & kModSuper) != 0;
  switch (key.key) {
  case kKeyEnter:
  case kKeyKeypadEnter:
    if (mText != mCommittedText) {
      // Stored before notifying, so that a listener that takes the focus away does not cause a
      // second report of the same edit.
      mCommittedText = mText;
      mEditEndedEvent.Notify(this);
    }
    break;
  case kKeyBackspace:
    ctrl ? DeleteWordBackward() : DeleteBackward();
    break;
  case kKeyDelete:
    ctrl ? DeleteWordForward() : DeleteForward();
    break;
  case kKeyRight:
    // Super is tested before ctrl, so with both held the cursor goes to the line's end rather than
    // the word's.
    if (super)
      shift ? SelectToLineEnd(false) : MoveToLineEnd(false);
    else if (ctrl)
      shift ? SelectWordRight() : MoveWordRight();
    else
      shift ? SelectRight() : MoveRight();
    break;
  case kKeyLeft:
    if (super)
      shift ? SelectToLineStart(false) : MoveToLineStart(false);
    else if (ctrl)
      shift ? SelectWordLeft() : MoveWordLeft();
    else
      shift ? SelectLeft() : MoveLeft();
    break;
  case kKeyDown:
    if (super)
      shift ? SelectToDocumentEnd() : MoveToDocumentEnd();
    else
      shift ? SelectDown() : MoveDown();
    break;
  case kKeyUp:
    if (super)
      shift ? SelectToDocumentStart() : MoveToDocumentStart();
    else
      shift ? SelectUp() : MoveUp();
    break;
  case kKeyHome:
    shift ? SelectToLineStart(false) : MoveToLineStart(false);
    break;
  case kKeyEnd:
    shift ? SelectToLineEnd(false) : MoveToLineEnd(false);
    break;
  default:
    break;
  }
  return true;
}

void GUITextField::OnTextInput(const std::string &text) {
  if (!mEditable)
    return;
  // Committed over a pending composition: the composition's text goes
  // without an undo step of its own, or undoing the commit would bring back
  // text that was never committed.
  if (!mComposition.empty() && !mSelectionEmpty) {
    // Recording is off for this deletion alone; the InsertText that follows is recorded as usual.
    mSuppressUndo = true;
    DeleteBackward();
    mSuppressUndo = false;
  }
  InsertText(text);
}

// Shows text still being composed as selected text in the field, so each update replaces the last.
// In "ab" with the cursor at 2, "n" gives "abn" with 2 to 3 selected; a following "ni" gives
// "abni" with 2 to 4 selected.
void GUITextField::OnTextEdit(const std::string &text, std::int32_t, std::int32_t) {
  if (!mEditable)
    return;
  // A selection the user made goes before recording is switched off, so it can be undone. Later
  // updates skip this, as the selection is then the composition itself.
  if (mComposition.empty() && !mSelectionEmpty)
    DeleteBackward();
  mComposition = text;
  mSuppressUndo = true;
  // Read before InsertText, which moves the cursor to the end of the new text.
  const std::uint64_t start = GetSelection().start.column;
  InsertText(mComposition);
  mTextLength = Utf8Length(mText);
  SetSelectionRange({{start, 0}, {start + Utf8Length(mComposition), 0}, 2});
  mSuppressUndo = false;
}

void GUITextField::OnFocusGained() {
  mFocused = true;
  // The text at this moment is what Enter and OnFocusLost compare with to decide whether an edit
  // is reported.
  mCommittedText = mText;
  if (mSelectAllOnFocus)
    SelectAll();
  mFocusGainedEvent.Notify(this);
}

void GUITextField::OnFocusLost() {
  mFocused = false;
  // Without focus Draw places the text by its alignment instead of the scroll fraction, so the
  // offset has to be worked out again.
  mOffsetDirty = true;
  SetCursorPosition({0, 0}, false);
  mAnchor = mCursor;
  mSelectionEmpty = true;
  if (mText != mCommittedText) {
    mCommittedText = mText;
    // An ended edit is reported before the lost focus, and not at all when Enter has already
    // reported the same text.
    mEditEndedEvent.Notify(this);
  }
  mFocusLostEvent.Notify(this);
}

// --- drawing ---------------------------------------------------------------------------------------

float GUITextField::PrefixWidth(Graphics2D &g, std::uint64_t count) {
  if (count == 0)
    return 0.0f;
  // The prefix is measured as one string, so spacing between neighbouring characters is included
  // as the font lays it out.
  const std::string prefix = Utf8Substring(mText, 0, count);
  return g.MeasureText(mFontSize, prefix, mFontId);
}

void GUITextField::Shorten(Graphics2D &g, float box) {
  mShortText = GUILabel::ShortenText(g, mFontSize, mFontId, mText, box, mKeepEndWhenShort);
  mShortWidth = g.MeasureText(mFontSize, mShortText, mFontId);
  // Remembers the box width this was made for; Draw calls again when the width differs.
  mShortFor = box;
}

// Brings cached values up to date in order of dependence, then paints: font metrics, text size,
// offset, cursor. A stage sets the flags of later stages, so their order matters. Painting goes
// from selection to text to cursor, so the text lies over the selection.
void GUITextField::Draw(Graphics2D &g) {
  // Font metrics.
  if (mFontDirty) {
    mFontDirty = false;
    mLineHeight = g.GetFontLineHeight(mFontSize, mFontId);
    mRowHeight = std::ceil(g.GetFontLineGap(mFontSize, mFontId) + mLineHeight);
    mDescent = -g.GetFontDescender(mFontSize, mFontId);
    mAscent = g.GetFontAscender(mFontSize, mFontId);
    mSpaceWidth = g.MeasureText(mFontSize, " ", mFontId);
    mFontFixedWidth = g.IsFontFixedWidth(mFontId);
    mOffsetDirty = mCursorDirty = mTextDirty = true;
  }

  // The text's size.
  if (mTextDirty) {
    mTextDirty = false;
    mTextHeight = mLineHeight;
    mTextWidth = g.MeasureText(mFontSize, mText, mFontId);
    mTextLength = Utf8Length(mText);
    // Does not match a normal box width, so a changed text is shortened again even in a box of the
    // same size.
    mShortFor = -1.0f;
  }

  // The text's place in the box: following the cursor while focused and
  // wider than the box, else by the alignment.
  const float box = mTextRect.z;
  if (mOffsetDirty) {
    mOffsetDirty = false;
    mTextOffset = {0.0f, 0.0f};
    if (mFocused && mTextWidth > box) {
      // The fraction runs from 0, start of the text visible, to 1, end visible. With box 100,
      // width 250 and fraction 0.4 the offset is -60.
      mTextOffset.x = std::round((box - mTextWidth) * mScrollFraction);
    } else if (mTextAlignment.h == GUIAlignment::CENTER) {
      // Keeps the fraction in step with the alignment: if the field gains focus with an
      // overflowing text, the scrolled formula starts from the same place.
      mScrollFraction = 0.5f;
      mTextOffset.x = (box - mTextWidth) * 0.5f;
    } else if (mTextAlignment.h == GUIAlignment::RIGHT) {
      mScrollFraction = 1.0f;
      mTextOffset.x = box - mTextWidth;
    }
    if (mTextAlignment.v == GUIAlignment::MIDDLE)
      mTextOffset.y = (mTextRect.w - mTextHeight) * 0.5f;
    else if (mTextAlignment.v == GUIAlignment::BOTTOM)
      mTextOffset.y = mTextRect.w - mTextHeight;
  }

  // Not being edited, a text wider than its box shows its start and an
  // ellipsis (or the ellipsis and its end): a right-aligned number cut at
  // the left would read as another number. Made again only when the text
  // or the box changes.
  const bool shortened = !mFocused && mTextWidth > box && !mText.empty();
  if (shortened && mShortFor != box)
    Shorten(g, box);

  // The cursor's x; scrolling it into view takes effect next frame.
  if (mCursorDirty || mScrollToCursor) {
    mCursorDirty = false;
    // Measured from the start of the text, not of the box; the offset is added where it is used.
    mCursorPixelX = PrefixWidth(g, CursorColumn());
    if (mScrollToCursor) {
      mScrollToCursor = false;
      if (mTextWidth > box && mCursorPixelX + mTextOffset.x < 0.0f) {
        // Puts the cursor at the left edge: with box 100, width 300 and cursor at 50 the fraction
        // is 0.25 and the offset -50. The width test above also keeps the divisor from being 0.
        mScrollFraction = -mCursorPixelX / (box - mTextWidth);
        mOffsetDirty = true;
      } else if (mTextWidth > box && box < mCursorPixelX + mTextOffset.x) {
        // Puts the cursor at the right edge: with box 100, width 300 and cursor at 260 the
        // fraction is 0.8, the offset -160 and the cursor at 100.
        mScrollFraction = (box - mCursorPixelX) / (box - mTextWidth);
        mOffsetDirty = true;
      }
    }
  }

  // Outline.
  if (mFocused && mEditable) {
    if (GetFlag(GUIViewFlag::RoundedCorners))
      g.DrawRoundedRect(frame, 1.0f, 3.0f, mOutlineColor);
    else
      g.DrawRect(frame, 1.0f, mOutlineColor);
  }

  // Cursor strength: steady after input, then pulsing.
  float strength = 1.0f;
  if (mFocused && mCursorBlink) {
    // Past the steady time the strength swings between 0.33 and 0.99, so the cursor dims without
    // vanishing. The absolute cosine repeats about every 0.7 s.
    const double idle = static_cast<double>(NowMicroseconds() - mCursorTime);
    if (idle >= kSteadyMicroseconds)
      strength = static_cast<float>(
          std::abs(std::cos((idle - kSteadyMicroseconds) * 0.0000045)) * 0.66 + 0.33);
  }

  // Clip when the text overflows the box.
  const bool clip = mTextWidth > box || mTextHeight > mTextRect.w;
  // The same constant decides the PopClip further down, which keeps push and pop paired.
  if (clip)
    g.PushClipLocal({static_cast<std::int32_t>(std::floor(mTextRect.x)),
                     static_cast<std::int32_t>(std::floor(mTextRect.y)),
                     static_cast<std::int32_t>(std::ceil(mTextRect.z)),
                     static_cast<std::int32_t>(std::ceil(mTextRect.w))});

  // Selection.
  const float textX = mTextRect.x + mTextOffset.x;
  const float textY = mTextRect.y + mTextOffset.y;
  // Skipped for a shortened text, whose visible characters no longer stand at the columns of
  // mText.
  if (!mSelectionEmpty && !shortened) {
    const TextRange range = GetSelection();
    const float startX = PrefixWidth(g, range.start.column);
    const float endX = PrefixWidth(g, range.end.column);
    g.FillRect({textX + startX, textY, endX - startX, mLineHeight}, mSelectionColor);
  }

  // Placeholder.
  if (!mFocused && mText.empty() && !mPlaceholder.empty()) {
    glm::vec4 color = mTextColor;
    color.a *= 0.33f;
    g.DrawText(mTextRect, mFontSize, color, mTextAlignment.h, mTextAlignment.v, mPlaceholder,
               mFontId, 0);
  }

  // Text.
  if (!mText.empty()) {
    glm::vec4 color = mTextColor;
    if (!GetFlag(GUIViewFlag::Enabled))
      color.a *= 0.5f;
    if (shortened) {
      float x = 0.0f;
      if (mTextAlignment.h == GUIAlignment::CENTER)
        x = std::round((box - mShortWidth) * 0.5f);
      else if (mTextAlignment.h == GUIAlignment::RIGHT)
        x = box - mShortWidth;
      // The ascent leads from the top of the row to the baseline.
      g.DrawTextAt({mTextRect.x + x, textY + mAscent}, mFontSize, color, mShortText, mFontId, 0,
                   frame.z);
    } else {
      g.DrawTextAt({textX, textY + mAscent}, mFontSize, color, mText, mFontId, 0,
                   std::abs(mTextOffset.x) + frame.z);
    }
  }

  if (clip)
    g.PopClip();

  // Cursor, only inside the frame.
  if (mFocused && mEditable) {
    // Drawn after the clip is removed and checked against the frame instead of the text box, so a
    // cursor scrolled exactly to the box's right edge is still visible.
    const float x = textX + mCursorPixelX;
    const float y = textY;
    if (x >= frame.x && x <= frame.x + frame.z && y >= frame.y && y <= frame.y + frame.w)
      g.FillRect({x, y, std::max(scale, 1.0f), mLineHeight}, mCursorColor * strength);
  }
}

// --- setters ---------------------------------------------------------------------------------------

void GUITextField::SetScale(float newScale) {
  if (newScale != scale && scale > 0.0f) {
    // Font size and padding are stored already scaled, so they change by the ratio of new to old:
    // from 1 to 1.5 a size of 14 becomes 21. This must precede GUIView::SetScale, while `scale`
    // still holds the old value.
    const float ratio = newScale / scale;
    mFontSize = static_cast<std::int32_t>(static_cast<float>(mFontSize) * ratio);
    mPadding = {mPadding.top * ratio, mPadding.bottom * ratio, mPadding.left * ratio,
                mPadding.right * ratio};
  }
  mFontDirty = mTextDirty = mOffsetDirty = mCursorDirty = true;
  GUIView::SetScale(newScale);
}

void GUITextField::SetTextAlignment(const GUIAlignment &alignment) {
  if (alignment == mTextAlignment)
    return;
  mTextAlignment = alignment;
  // OnLayout also puts back the box derived from frame and padding, replacing one given through
  // SetTextRect.
  OnLayout();
  mTextDirty = mOffsetDirty = mCursorDirty = true;
}

void GUITextField::SetPadding(const GUIInsets &padding) {
  if (padding == mPadding)
    return;
  mPadding = padding;
  OnLayout();
  mTextDirty = mOffsetDirty = mCursorDirty = true;
}

void GUITextField::SetTextRect(const glm::vec4 &rect) {
  if (rect == mTextRect)
    return;
  // Holds until the next OnLayout, which computes the box from frame and padding again.
  mTextRect = rect;
  mOffsetDirty = mCursorDirty = true;
}

void GUITextField::SetFont(std::int32_t fontId) {
  if (fontId == mFontId)
    return;
  mFontId = fontId;
  // The font flag makes the next Draw fetch the metrics before it measures the text with them.
  mFontDirty = mTextDirty = mOffsetDirty = mCursorDirty = true;
}

void GUITextField::SetFontSize(std::int32_t size) {
  // Compared unscaled, as the text area does.
  if (size == mFontSize)
    return;
  // Stored scaled and rounded down: 13 at a scale of 1.5 gives 19.
  mFontSize = static_cast<std::int32_t>(std::floor(static_cast<float>(size) * scale));
  mFontDirty = mTextDirty = mOffsetDirty = mCursorDirty = true;
}

} // namespace v
