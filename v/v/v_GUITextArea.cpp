// The multi-line text area. Sections, in order:
//   construction                 factory kind, constructor, bar handler
//   text                         GetText, SetText
//   cursor and selection         cursor and selection state, selected text
//   moves and selection          the moves, selecting moves, SelectWord, SelectAll
//   positions                    offsets, positions, points
//   setters
// The rest of the class lives in files of its own:
//   v_GUITextArea_Editing.cpp    editing and undo
//   v_GUITextArea_Layout.cpp     layout pass: font metrics, wrap/unwrap, scroll bars, cursor
//   v_GUITextArea_Drawing.cpp    drawing: gutter, rows, cursor
//   v_GUITextArea_Input.cpp      pointer, wheel, hover, composition, focus and keys
//   v_GUITextArea_Lines.cpp      indenting, commenting and duplicating lines
//   v_GUITextArea_Search.cpp     search and replace
//   v_GUITextArea_Completion.cpp word completion

#include "v/v_GUITextArea.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_GUITextArea_Shared.h"
#include "v/v_Text.h"

#include <Poco/Format.h>
#include <Poco/RegularExpression.h>
#include <Poco/Unicode.h>

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace v {

// The kind "textArea".
class textAreaViewFactory final : public KindFactory<GUIView, GUITextArea> {
public:
  using KindFactory::KindFactory;
};

namespace {

textAreaViewFactory gTextAreaFactory("textArea");

// Width of the vertical bar, height of the horizontal one and side of the corner square, so that
// the corner fills exactly the spot where the bars meet.
constexpr float kBarSize = 13.0f;

using BarHandler = EventHandler<GUITextArea, VoidEventArg>;
using MenuHandler = EventHandler<GUITextArea, VoidEventArg>;

using textarea::LogDebug;
using textarea::NowMicroseconds;

} // namespace

// --- construction ----------------------------------------------------------------

GUITextArea::GUITextArea()
    : mFontId(GUIDefaultFont), mFontSize(GUIDefaultFontSize),
      mOutlineColor(GUITheme::Instance().GetColor("textArea.outline")),
      mTextColor(GUITheme::Instance().GetColor("textArea.text")),
      mCursorColor(GUITheme::Instance().GetColor("textArea.cursor")),
      mSelectionColor(GUITheme::Instance().GetColor("textField.selection")) {
  // The view part keeps its default frame; the background is the area's.
  backgroundColor = GUITheme::Instance().GetColor("textArea.background");
  mModifiedTime = NowMicroseconds();
  mCursorTime = mModifiedTime;

  // Input: scroll-wheel input only once the content overflows.
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::AcceptsScroll, !mScrollOnlyWhenOverflowing);
  SetFlag(GUIViewFlag::Focusable, true);
  SetFlag(GUIViewFlag::AcceptsKeys, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::HoverHighlight, false);

  // The bars and the corner overlap the text.
  SetLayout(new GUILayoutStack());

  // The bars; a drag only marks the scroll offsets for the next pass.
  mScrollbarV = new GUIScrollbar();
  mScrollbarV->name = "scrollV";
  mScrollbarV->SetSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  mScrollbarV->SetAlignment({GUIAlignment::RIGHT, GUIAlignment::TOP});
  mScrollbarV->SetWidth(kBarSize);
  mScrollbarV->SetVisible(false);
  mScrollbarV->trackInsets = {0.0f, 0.0f, 1.0f, 1.0f};
  mScrollbarH = new GUIScrollbar();
  mScrollbarH->name = "scrollH";
  mScrollbarH->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  mScrollbarH->SetAlignment({GUIAlignment::LEFT, GUIAlignment::BOTTOM});
  mScrollbarH->SetHeight(kBarSize);
  mScrollbarH->SetVisible(false);
  mScrollbarH->trackInsets = {1.0f, 1.0f, 0.0f, 0.0f};
  mScrollbarV->valueChangedEvent.AddHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
  mScrollbarH->valueChangedEvent.AddHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
  AddView(mScrollbarV);
  mScrollbarV->Release();
  AddView(mScrollbarH);
  mScrollbarH->Release();

  // The corner where both bars meet.
  mScrollCorner = new GUIView();
  mScrollCorner->backgroundColor = mScrollbarV->backgroundColor;
  mScrollCorner->SetAlignment({GUIAlignment::RIGHT, GUIAlignment::BOTTOM});
  mScrollCorner->SetSize({kBarSize, kBarSize});
  mScrollCorner->SetVisible(false);
  AddView(mScrollCorner);
  mScrollCorner->Release();

  // The viewport from the frame and the padding.
  const glm::vec4 rect{frame.x + mPadding.left, frame.y + mPadding.top,
                       frame.z - mPadding.left - mPadding.right,
                       frame.w - mPadding.top - mPadding.bottom};
  if (rect != mTextRect) {
    mTextRect = rect;
    mLayoutDirty = true;
    mScrollbarsDirty = true;
  }

  // One empty row.
  mLines.push_back(Line{});

  // The completion menu, shown by word completion.
  mCompletionMenu = new GUIMenu();
  mCompletionMenu->name = "completionMenu";
  // Not focusable, so that the area keeps the keyboard while the menu shows; MoveUp and MoveDown
  // move the menu's highlight for it.
  mCompletionMenu->SetFlag(GUIViewFlag::Focusable, false);
  mCompletionMenu->SetSize({200.0f, 100.0f});
  mCompletionMenu->SetVisible(false);
  mCompletionMenu->SetFont(mFontId);
  mCompletionMenu->itemChosenEvent.AddHandler(
      MenuHandler(this, &GUITextArea::OnCompletionChosen));
  AddView(mCompletionMenu);
  mCompletionMenu->Release();
}

// The handlers carry a plain pointer to this area, so they are taken off before the area goes. A
// fresh handler with the same object and method is enough to name the one the constructor added.
GUITextArea::~GUITextArea() {
  // The bars may outlive the area when someone else holds them.
  mScrollbarV->valueChangedEvent.RemoveHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
  mScrollbarH->valueChangedEvent.RemoveHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
  mCompletionMenu->itemChosenEvent.RemoveHandler(
      MenuHandler(this, &GUITextArea::OnCompletionChosen));
}

bool GUITextArea::OnScrollbarValueChanged(void *, VoidEventArg &) {
  mScrollbarsDirty = true;
  return false;
}

// --- text --------------------------------------------------------------------------

std::string GUITextArea::GetText() const {
  // One byte more than the text is counted for each row. Soft rows add no line feed, so the
  // reservation can be a little too large but not too small.
  std::size_t size = 0;
  for (const Line &line : mLines)
    size += line.text.size() + 1;
  std::string text;
  text.reserve(size);
  for (const Line &line : mLines) {
    // A soft row "ab" and a hard row "cd" give "abcd\n": a soft end is only a wrap, while a hard
    // last row gets its line feed too. SetText makes no row from a trailing line feed, so the
    // round trip adds no line.
    text += line.text;
    if (!line.soft)
      text += '\n';
  }
  return text;
}

void GUITextArea::SetText(const std::string &newText) {
  // A new history, selection and cursor back to the start.
  HideCompletionMenu();
  mUndoStack.Clear();
  ClearSelection();
  SetCursorPosition({0, 0}, false);

  // The rows, one per line; a trailing line feed adds no row. Bytes
  // that are not UTF-8 (a Latin-1 file) would make rows of length 0 that
  // every position then miscounts, so they become U+FFFD first.
  mLines.clear();
  std::string text;
  if (utf8::is_valid(newText.begin(), newText.end())) {
    text = ExpandTabs(newText, mTabSize);
  } else {
    LogDebug("GUITextArea::SetText: invalid UTF-8 replaced by U+FFFD");
    text = ExpandTabs(Utf8ReplaceInvalid(newText), mTabSize);
  }
  // For "a\n\nb\n" begin runs 0, 2, 3, 5 and the rows are "a", "" and "b"; 5 is the size, so the
  // last line feed opens no row. Without that line feed begin ends one past the size, which stops
  // the loop as well.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    Line line;
    line.text.assign(text, begin, end - begin);
    line.length = Utf8Length(line.text);
    mLines.push_back(std::move(line));
    begin = end + 1;
  }
  if (mLines.empty())
    mLines.push_back(Line{});

  // Everything derived is redone at the next pass, all rows.
  mEditedRowsValid = false;
  mPendingRowsValid = false;
  mScrollbarsDirty = true;
  mCursorDirty = true;
  mLayoutDirty = true;
  mModified = true;
  mSearchResults.clear();
  mModifiedTime = NowMicroseconds();
}

// --- cursor and selection ---------------------------------------------------------

std::uint64_t GUITextArea::RowLength(std::uint64_t row) const {
  return row < mLines.size() ? mLines[row].length : 0;
}

TextPosition GUITextArea::Limit(const TextPosition &position) const {
  if (mLines.empty())
    return {0, 0};
  const std::uint64_t row = std::min<std::uint64_t>(position.line, mLines.size() - 1);
  return {std::min(position.column, mLines[row].length), row};
}

// The end of a soft row and the start of the next are one place in the text with two positions. If
// row 0 is soft and 10 long, {10, 0} and {0, 1} are the same offset; after a hard row a line feed
// lies between them and they differ.
bool GUITextArea::SameOffset(const TextPosition &a, const TextPosition &b) const {
  TextPosition first = Limit(a);
  TextPosition last = Limit(b);
  if (first == last)
    return true;
  if (last.line < first.line || (last.line == first.line && last.column < first.column))
    std::swap(first, last);
  if (last.column != 0 || first.column != mLines[first.line].length)
    return false;
  // Only soft row ends, and empty rows, between the two.
  for (std::uint64_t r = first.line; r < last.line; ++r)
    if (!mLines[r].soft || (r > first.line && mLines[r].length != 0))
      return false;
  return true;
}

// A vertical move may leave mCursor with a column past the end of a short row, and a longer row
// further on then gets the old column back. Readers get the column limited to the row; the line is
// not limited.
TextPosition GUITextArea::GetCursorPosition() const {
  return {std::min(mCursor.column, RowLength(mCursor.line)), mCursor.line};
}

std::uint64_t GUITextArea::GetCursorOffset() const {
  // Counts code points from the start; a hard row adds one for its line feed. With a hard row "ab"
  // above "cde", the cursor {1, 1} is at 2 + 1 + 1 = 4.
  std::uint64_t offset = 0;
  const std::uint64_t rows = std::min<std::uint64_t>(mCursor.line, mLines.size());
  for (std::uint64_t r = 0; r < rows; ++r)
    offset += mLines[r].length + (mLines[r].soft ? 0 : 1);
  return offset + std::min(mCursor.column, RowLength(mCursor.line));
}

void GUITextArea::SetCursorOffset(std::uint64_t offset, bool scrollIntoView) {
  SetCursorPosition(GetPosFromOffset(offset), scrollIntoView);
}

void GUITextArea::SetCursorPosition(const TextPosition &position, bool scrollIntoView) {
  if (position == mCursor && !scrollIntoView)
    return;
  // Stored as given, even past the row's end; GetCursorPosition limits the column on reading.
  // Scrolling is only requested here, through the flag.
  mCursor = position;
  mCursorDirty = true;
  if (scrollIntoView)
    mScrollToCursor = true;
  // A cursor moved onto the anchor's offset selects nothing any more; an
  // edit must not take it for a selection to delete.
  if (!mSelectionEmpty && SameOffset(mCursor, mAnchor))
    mSelectionEmpty = true;
}

void GUITextArea::ClearSelection() {
  // While a composition is running nothing is cleared, so a caller may still find mSelectionEmpty
  // false afterwards.
  if (!mComposition.empty())
    return;
  HideCompletionMenu();
  mSelectionEmpty = true;
}

// The start never lies after the end; the third value tells where the cursor is: 0 for no
// selection, 1 at the start, 2 at the end. With the anchor at {4, 0} and the cursor at {1, 0} the
// result is {1, 0}, {4, 0}, 1.
TextRange GUITextArea::GetSelection() const {
  const TextPosition cursor = GetCursorPosition();
  if (mSelectionEmpty)
    return {cursor, cursor, 0};
  const TextPosition anchor{std::min(mAnchor.column, RowLength(mAnchor.line)), mAnchor.line};
  const bool cursorFirst = cursor.line < anchor.line ||
                           (cursor.line == anchor.line && cursor.column < anchor.column);
  if (cursorFirst)
    return {cursor, anchor, 1};
  return {anchor, cursor, 2};
}

void GUITextArea::SetSelection(std::uint64_t offset, std::uint64_t length) {
  // A sum that would wrap is held at the largest value, which GetPosFromOffset turns into the end
  // of the document; a huge length thus selects to the end.
  const std::uint64_t end = length > std::numeric_limits<std::uint64_t>::max() - offset
                                ? std::numeric_limits<std::uint64_t>::max()
                                : offset + length;
  SetSelectionRange({GetPosFromOffset(offset), GetPosFromOffset(end), 2});
}

void GUITextArea::SetSelectionRange(const TextRange &range) {
  HideCompletionMenu();
  TextPosition start = range.start;
  TextPosition end = range.end;
  if (end.line < start.line || (end.line == start.line && end.column < start.column))
    std::swap(start, end);
  start = Limit(start);
  end = Limit(end);
  if (range.direction == 2) {
    SetCursorPosition(end, false);
    mAnchor = start;
  } else {
    SetCursorPosition(start, false);
    mAnchor = end;
  }
  // SetCursorPosition may have compared the cursor with the old anchor, so the flag is settled
  // only here, when both ends are in place.
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

std::string GUITextArea::GetSelectedText() const {
  if (mSelectionEmpty)
    return {};
  const TextRange range = GetSelection();
  const TextPosition &s = range.start;
  const TextPosition &e = range.end;
  if (s.line >= mLines.size())
    return {};
  if (s.line == e.line)
    return Utf8Substring(mLines[s.line].text, s.column, e.column - s.column);
  // The first row from its column on, the rows between whole, the last up to its column. A soft
  // "hello ", a hard "big" and "world", selected from {3, 0} to {2, 2}, give "lo big\nwo": wraps
  // do not show in the result.
  std::string text = Utf8Substring(mLines[s.line].text, s.column);
  if (!mLines[s.line].soft)
    text += '\n';
  const std::uint64_t last = std::min<std::uint64_t>(e.line, mLines.size());
  for (std::uint64_t r = s.line + 1; r < last; ++r) {
    text += mLines[r].text;
    if (!mLines[r].soft)
      text += '\n';
  }
  if (e.line < mLines.size())
    text += Utf8Substring(mLines[e.line].text, 0, e.column);
  return text;
}

// --- moves and selection ---------------------------------------------------------------

namespace {

// The word patterns, compiled once at start-up. Subjects are rows, which are
// valid UTF-8 (SetText and the edits replace invalid bytes), so the
// library's own UTF-8 check is skipped. \w stays ASCII: no Unicode
// properties.
constexpr int kWordRegexOptions =
    Poco::RegularExpression::RE_UTF8 | Poco::RegularExpression::RE_NO_UTF8_CHECK;
const Poco::RegularExpression gWordRegex("\\w+", kWordRegexOptions, true);
// The |$ makes the search succeed even where no word character is left: in three spaces it matches
// the empty end at 3, so the distance is the whole run.
const Poco::RegularExpression gWordOrEndRegex("\\w|$", kWordRegexOptions, true);
const Poco::RegularExpression gNonWordOrEndRegex("\\W|$", kWordRegexOptions, true);

// The text of a row as the word patterns may read it: a row that is not
// valid UTF-8 (length 0 with bytes) reads as empty.
const std::string &PatternText(const GUITextArea::Line &line) {
  static const std::string kEmpty;
  return line.length == 0 ? kEmpty : line.text;
}

} // namespace

Graphics2D *GUITextArea::MeasuringRenderer() {
  GUI *gui = GetGUI();
  return gui ? gui->GetGraphics() : nullptr;
}

// Finds the first match and gives its distance from the start and its length in code points. In "é
// ab" the word pattern matches at byte 3, since é takes two bytes, yet distance is 2 and length 2.
// When nothing matches, both stay as the caller set them.
bool GUITextArea::FindWordPattern(WordPattern pattern, const std::string &text,
                                  std::uint64_t &distance, std::uint64_t &length) {
  const Poco::RegularExpression *re = &gWordRegex;
  if (pattern == WordPattern::WordOrEnd)
    re = &gWordOrEndRegex;
  else if (pattern == WordPattern::NonWordOrEnd)
    re = &gNonWordOrEndRegex;
  Poco::RegularExpression::Match match{std::string::npos, 0};
  if (re->match(text, 0, match, Poco::RegularExpression::RE_NO_UTF8_CHECK) == 0 ||
      match.offset == std::string::npos)
    return false;
  // The library reports bytes; positions in the area count code points.
  const auto begin = text.begin() + static_cast<std::ptrdiff_t>(match.offset);
  distance = static_cast<std::uint64_t>(utf8::unchecked::distance(text.begin(), begin));
  length = static_cast<std::uint64_t>(
      utf8::unchecked::distance(begin, begin + static_cast<std::ptrdiff_t>(match.length)));
  return true;
}

bool GUITextArea::StartsWithSeparator(const std::string &text) {
  if (text.empty())
    return false;
  auto it = text.begin();
  std::uint32_t code = 0;
  try {
    code = utf8::next(it, text.end());
  } catch (const utf8::exception &) {
    return false;
  }
  Poco::Unicode::CharacterProperties properties;
  Poco::Unicode::properties(static_cast<int>(code), properties);
  // The separator category holds the space and the no-break space, but not punctuation, and not
  // the tab, which is a control character.
  return properties.category == Poco::Unicode::UCP_SEPARATOR;
}

// Expects a cursor that lies within the rows, which is why MoveLeft and SelectLeft clamp first.
// From column 0 it goes to the end of the row above; when that row is soft this is the same
// offset, only shown on the other row.
void GUITextArea::StepLeft() {
  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  if (c > 0)
    SetCursorPosition({c - 1, r}, true);
  else if (r > 0)
    SetCursorPosition({mLines[r - 1].length, r - 1}, true);
}

void GUITextArea::StepRight() {
  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  if (c < mLines[r].length)
    SetCursorPosition({c + 1, r}, true);
  else if (r + 1 < mLines.size())
    SetCursorPosition({0, r + 1}, true);
}

void GUITextArea::MoveLeft() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (!mSelectionEmpty) {
    // The range is read before ClearSelection; afterwards GetSelection would give only the cursor.
    // A selection collapses to its start without a further step.
    const TextRange range = GetSelection();
    ClearSelection();
    SetCursorPosition(range.start, true);
    return;
  }
  StepLeft();
}

void GUITextArea::MoveRight() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (!mSelectionEmpty) {
    const TextRange range = GetSelection();
    ClearSelection();
    SetCursorPosition(range.end, true);
    return;
  }
  StepRight();
}

// Picks the column for a vertical move into the given row so that the cursor keeps to one x across
// rows of different widths. In a fixed-width font the column itself does this, even past the end
// of a short row.
std::uint64_t GUITextArea::ColumnTowardPreferredX(std::uint64_t row) {
  if (mFontFixedWidth)
    return mCursor.column;
  Graphics2D *g = MeasuringRenderer();
  if (!g) {
    LogDebug("GUITextArea: no renderer to measure with, the column is kept");
    return mCursor.column;
  }
  // A horizontal move since the last layout pass has not stored its x yet:
  // take it now, or this move would aim at the x before it.
  if (mUpdatePreferredX) {
    mUpdatePreferredX = false;
    const Line &line = mLines[std::min<std::uint64_t>(mCursor.line, mLines.size() - 1)];
    mPreferredX = g->MeasureText(
        mFontSize, Utf8Substring(line.text, 0, std::min(mCursor.column, line.length)), mFontId);
  }
  std::uint64_t count = 0;
  float width = 0.0f;
  bool found = false;
  g->GetCharacterIndexAt(mFontSize, mLines[row].text, mPreferredX, count, width, found, 2,
                         mFontId);
  return found ? count : mCursor.column;
}

// While the completion menu shows, this moves its highlight, stopping at item 0, and leaves the
// cursor alone. Callers that mean the cursor hide the menu first.
void GUITextArea::MoveUp() {
  if (mCompletionMenu->GetFlag(GUIViewFlag::Visible)) {
    mCompletionMenu->SetHighlightedItem(std::max(mCompletionMenu->highlightedIndex - 1, 0));
    return;
  }
  HideCompletionMenu();
  ClearSelection();
  if (mLines.empty())
    return;
  const std::uint64_t row = std::min<std::uint64_t>(mCursor.line, mLines.size() - 1);
  if (row == 0) {
    SetCursorPosition({0, 0}, true);
    return;
  }
  SetCursorPosition({ColumnTowardPreferredX(row - 1), row - 1}, true);
}

void GUITextArea::MoveDown() {
  if (mCompletionMenu->GetFlag(GUIViewFlag::Visible)) {
    // An index past the last item leaves the highlight where it is.
    mCompletionMenu->SetHighlightedItem(mCompletionMenu->highlightedIndex + 1);
    return;
  }
  HideCompletionMenu();
  ClearSelection();
  if (mLines.empty())
    return;
  const std::uint64_t last = mLines.size() - 1;
  const std::uint64_t row = std::min<std::uint64_t>(mCursor.line, last);
  if (row == last) {
    SetCursorPosition({mLines[last].length, last}, true);
    return;
  }
  SetCursorPosition({ColumnTowardPreferredX(row + 1), row + 1}, true);
}

void GUITextArea::MovePageUp() {
  // With the menu still showing, each MoveUp would move the highlight instead. Steps left over at
  // the top just set {0, 0} again.
  HideCompletionMenu();
  for (std::int32_t i = 0; i < mVisibleRows; ++i)
    MoveUp();
}

void GUITextArea::MovePageDown() {
  HideCompletionMenu();
  for (std::int32_t i = 0; i < mVisibleRows; ++i)
    MoveDown();
}

void GUITextArea::MoveToLineStart(bool logicalLine) {
  HideCompletionMenu();
  ClearSelection();
  if (mLines.empty())
    return;
  mCursor.line = std::min<std::uint64_t>(mCursor.line, mLines.size() - 1);
  if (logicalLine) {
    // MoveUp lowers the line by one each time, and only because the menu was hidden above;
    // otherwise it would move the highlight and this loop would not end.
    while (mCursor.line > 0 && mLines[mCursor.line - 1].soft)
      MoveUp();
  }
  const Line &line = mLines[mCursor.line];
  std::uint64_t column = 0;
  // In "    foo" the cursor goes from column 7 to 4, the first letter, and from 4 or less to 0, so
  // a second call reaches the row's start. The indent is counted in bytes, which equals columns
  // because spaces take one byte.
  if (mSmartHome) {
    const std::size_t indent = line.text.find_first_not_of(' ');
    const std::uint64_t n = indent == std::string::npos ? line.text.size() : indent;
    if (std::min(mCursor.column, line.length) > n)
      column = n;
  }
  SetCursorPosition({column, mCursor.line}, true);
  // The next vertical move must take its x from this new column, not from the one before.
  mUpdatePreferredX = true;
}

void GUITextArea::MoveToLineEnd(bool logicalLine) {
  HideCompletionMenu();
  ClearSelection();
  if (mLines.empty())
    return;
  mCursor.line = std::min<std::uint64_t>(mCursor.line, mLines.size() - 1);
  if (logicalLine) {
    while (mCursor.line + 1 < mLines.size() && mLines[mCursor.line].soft)
      MoveDown();
  }
  const Line &line = mLines[mCursor.line];
  std::uint64_t column = line.length;
  // In "foo  ", length 5, the last letter is at byte 2, so t = 5 - 2 - 1 = 2 and end = 3. From
  // column 1 the cursor goes to 3, from 3 on to 5. Subtracting a byte count from a length in code
  // points works because the bytes counted are spaces.
  if (mSmartHome) {
    const std::size_t lastText = line.text.find_last_not_of(' ');
    const std::uint64_t t =
        lastText == std::string::npos ? line.text.size() : line.text.size() - lastText - 1;
    const std::uint64_t end = line.length >= t ? line.length - t : 0;
    if (std::min(mCursor.column, line.length) < end)
      column = end;
  }
  SetCursorPosition({column, mCursor.line}, true);
  mUpdatePreferredX = true;
}

void GUITextArea::MoveToDocumentStart() {
  HideCompletionMenu();
  ClearSelection();
  SetCursorPosition({0, 0}, true);
  mUpdatePreferredX = true;
}

void GUITextArea::MoveToDocumentEnd() {
  HideCompletionMenu();
  ClearSelection();
  if (mLines.empty())
    return;
  SetCursorPosition({mLines.back().length, mLines.size() - 1}, true);
  mUpdatePreferredX = true;
}

// Moves to the end of the word under or after the cursor: in "foo  bar" from column 3 the rest is
// "  bar", distance 2 and length 3, giving 3 + 2 + 3 = 8. A row without a further word leads to
// the start of the next row, or on the last row to its end.
void GUITextArea::MoveWordRight() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClearSelection();
  ClampCursor();
  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  const Line &line = mLines[r];
  const bool lastRow = r + 1 == mLines.size();
  if (c == line.length) {
    if (!lastRow)
      SetCursorPosition({0, r + 1}, true);
    return;
  }
  std::uint64_t distance = 0;
  std::uint64_t length = 0;
  if (FindWordPattern(WordPattern::Word, Utf8Substring(PatternText(line), c), distance, length))
    SetCursorPosition({c + distance + length, r}, true);
  else if (lastRow)
    SetCursorPosition({line.length, r}, true);
  else
    SetCursorPosition({0, r + 1}, true);
}

void GUITextArea::MoveWordLeft() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClearSelection();
  ClampCursor();
  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  if (c == 0) {
    if (r > 0)
      SetCursorPosition({mLines[r - 1].length, r - 1}, true);
    return;
  }
  std::uint64_t distance = 0;
  std::uint64_t length = 0;
  // Reversed, the text before the cursor can be searched forwards and the first match is the
  // nearest word. For "foo bar " and column 8 that is " rab oof": distance 1, length 3, so the
  // cursor goes to 8 - 1 - 3 = 4.
  const std::string before = Utf8Reverse(Utf8Substring(PatternText(mLines[r]), 0, c));
  if (FindWordPattern(WordPattern::Word, before, distance, length))
    SetCursorPosition({c - distance - length, r}, true);
  else if (r == 0)
    SetCursorPosition({0, 0}, true);
  else
    SetCursorPosition({mLines[r - 1].length, r - 1}, true);
}

// Turns a plain move into a selecting one. The move may mark the selection empty but leaves
// mAnchor alone, so the anchor taken before it still marks the fixed end, and the flag is worked
// out anew afterwards. An existing selection keeps its anchor.
void GUITextArea::ExtendSelection(void (GUITextArea::*move)()) {
  HideCompletionMenu();
  if (mSelectionEmpty)
    mAnchor = Limit(mCursor);
  (this->*move)();
  // The limited cursor: a column past a short row's end shows at the end.
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

void GUITextArea::ExtendSelection(void (GUITextArea::*move)(bool), bool logicalLine) {
  HideCompletionMenu();
  if (mSelectionEmpty)
    mAnchor = Limit(mCursor);
  (this->*move)(logicalLine);
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

// Does not use ExtendSelection with MoveLeft, because MoveLeft jumps to the start of an existing
// selection instead of stepping by one.
void GUITextArea::SelectLeft() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (mSelectionEmpty)
    mAnchor = mCursor;
  StepLeft();
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

void GUITextArea::SelectRight() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (mSelectionEmpty)
    mAnchor = mCursor;
  StepRight();
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

void GUITextArea::SelectUp() { ExtendSelection(&GUITextArea::MoveUp); }
void GUITextArea::SelectDown() { ExtendSelection(&GUITextArea::MoveDown); }
void GUITextArea::SelectToLineEnd(bool logicalLine) {
  ExtendSelection(&GUITextArea::MoveToLineEnd, logicalLine);
}
void GUITextArea::SelectToLineStart(bool logicalLine) {
  ExtendSelection(&GUITextArea::MoveToLineStart, logicalLine);
}
void GUITextArea::SelectToDocumentEnd() { ExtendSelection(&GUITextArea::MoveToDocumentEnd); }
void GUITextArea::SelectToDocumentStart() { ExtendSelection(&GUITextArea::MoveToDocumentStart); }
void GUITextArea::SelectWordRight() { ExtendSelection(&GUITextArea::MoveWordRight); }
void GUITextArea::SelectWordLeft() { ExtendSelection(&GUITextArea::MoveWordLeft); }

void GUITextArea::SelectPageUp() {
  for (std::int32_t i = 0; i < mVisibleRows; ++i)
    SelectUp();
}

void GUITextArea::SelectPageDown() {
  for (std::int32_t i = 0; i < mVisibleRows; ++i)
    SelectDown();
}

void GUITextArea::SelectWord() {
  if (!mComposition.empty() || mLines.empty())
    return;
  HideCompletionMenu();
  const TextPosition cursor = Limit(mCursor);
  const std::string &text = PatternText(mLines[cursor.line]);
  const std::string after = Utf8Substring(text, cursor.column);
  const std::string before = Utf8Reverse(Utf8Substring(text, 0, cursor.column));
  // With a separator on either side the run of non-word characters is taken, otherwise the word.
  // In "foo bar" column 5 gives toEnd 2 and toStart 1, so 4 to 7, "bar"; column 3 has the space
  // after it and gives 3 to 4, the space alone.
  const WordPattern pattern = StartsWithSeparator(after) || StartsWithSeparator(before)
                                  ? WordPattern::WordOrEnd
                                  : WordPattern::NonWordOrEnd;
  std::uint64_t toEnd = 0;
  std::uint64_t toStart = 0;
  std::uint64_t length = 0;
  FindWordPattern(pattern, after, toEnd, length);
  FindWordPattern(pattern, before, toStart, length);
  SetSelectionRange({{cursor.column - toStart, cursor.line}, {cursor.column + toEnd, cursor.line}, 2});
}

void GUITextArea::SelectAll() {
  if (!mComposition.empty())
    return;
  HideCompletionMenu();
  mAnchor = {0, 0};
  // This marks the selection empty but leaves the anchor set above; the flag is worked out again
  // below and stays true for a single empty row.
  MoveToDocumentEnd();
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

// --- positions -----------------------------------------------------------------------

std::uint64_t GUITextArea::GetOffsetFromPos(const TextPosition &position) const {
  std::uint64_t offset = 0;
  const std::uint64_t rows = std::min<std::uint64_t>(position.line, mLines.size());
  for (std::uint64_t r = 0; r < rows; ++r)
    offset += mLines[r].length + (mLines[r].soft ? 0 : 1);
  if (position.line >= mLines.size())
    return offset;
  const Line &line = mLines[position.line];
  // A hard row allows one column more, the place after its line feed: for a hard "ab" in row 0,
  // column 3 gives 3, which is also the start of the next row.
  return offset + std::min(position.column, line.length + (line.soft ? 0 : 1));
}

TextPosition GUITextArea::GetPosFromOffset(std::uint64_t offset) const {
  if (mLines.empty())
    return {0, 0};
  std::uint64_t r = offset;
  for (std::size_t y = 0; y < mLines.size(); ++y) {
    const Line &line = mLines[y];
    // With <= an offset at a soft row's end stays on that row rather than going to the next one's
    // start. For a hard "ab" above "cde", offset 4 is beyond 2, becomes 4 - 2 - 1 = 1 and gives
    // {1, 1}.
    if (r <= line.length)
      return {r, y};
    // The remainder exceeds the row's length here, so neither subtraction can go below zero.
    r -= line.length;
    if (!line.soft)
      r -= 1;
  }
  LogDebug(Poco::format(
      "GUITextArea::GetPosFromOffset: offset beyond end of document (y: %z, lines: %z)",
      mLines.size(), mLines.size()));
  return {mLines.back().length, mLines.size() - 1};
}

TextPosition GUITextArea::GetPosFromPoint(const glm::vec2 &point) {
  GUI *gui = GetGUI();
  Graphics2D *g = gui ? gui->GetGraphics() : nullptr;
  if (!g)
    LogDebug("GUITextArea::GetPosFromPoint: no renderer to measure with");
  return PosFromPoint(point, g);
}

TextPosition GUITextArea::GetPosFromPoint(const glm::vec2 &point, Graphics2D &g) {
  return PosFromPoint(point, &g);
}

TextPosition GUITextArea::PosFromPoint(const glm::vec2 &point, Graphics2D *g) const {
  if (mLines.empty())
    return {0, 0};
  const glm::vec2 p = ConvertPointFromRoot(point);
  const std::uint64_t last = mLines.size() - 1;
  // Rows of height 0 (no font yet) cannot be told apart: the first one.
  std::uint64_t row = 0;
  // The scroll offset is subtracted, so it is negative once the view is scrolled down. With rows
  // 20 high, the text's top at 5, an offset of -40 and y at 30, 30 - 5 + 40 = 65 falls in row 3.
  // Results below 0 land in row 0.
  if (mRowHeight > 0.0f) {
    const double y = std::max(p.y - mTextRect.y - mScrollOffset.y, 0.0f);
    const double index = std::floor(y / mRowHeight);
    // Compared as a double before the cast, since a value too large for the integer type must not
    // be converted.
    row = index >= static_cast<double>(last) ? last : static_cast<std::uint64_t>(index);
  }
  std::uint64_t column = 0;
  // Without a renderer the row is still found, but the column stays 0.
  if (g) {
    const float x = std::max(p.x - mTextRect.x - mScrollOffset.x, 0.0f);
    column = static_cast<std::uint64_t>(
        std::max<std::int64_t>(g->GetCursorIndexAt(mFontSize, x, mLines[row].text, mFontId), 0));
  }
  return {column, row};
}

// --- setters ---------------------------------------------------------------------------

void GUITextArea::SetFont(std::int32_t fontId) {
  if (fontId == mFontId)
    return;
  mFontId = fontId;
  mCompletionMenu->SetFont(fontId);
  mFontDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetFontSize(std::int32_t size) {
  if (size == mFontSize)
    return;
  // Rounded down after scaling: size 13 at scale 1.5 gives 19.
  mFontSize = static_cast<std::int32_t>(std::floor(static_cast<float>(size) * scale));
  HideCompletionMenu();
  mCompletionMenu->SetFontSize(size);
  // The menu is 200 wide at size 14; size 28 gives 400, times the scale.
  mCompletionMenu->SetWidth(static_cast<float>(size) / 14.0f * 200.0f * scale);
  mFontDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetLineSpacing(float spacing) {
  if (spacing == mLineSpacing)
    return;
  mLineSpacing = spacing;
  mFontDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetShowGutter(bool show) {
  if (show == mShowGutter)
    return;
  mShowGutter = show;
  OnLayout();
}

void GUITextArea::SetPadding(const GUIInsets &padding) {
  if (padding == mPadding)
    return;
  mPadding = padding;
  OnLayout();
  mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetWordWrap(bool wrap) {
  if (wrap == mWordWrap)
    return;
  mWordWrap = wrap;
  // The rows in mLines stay as they are until the layout pass wraps or joins them.
  mLayoutDirty = true;
}

void GUITextArea::SetContentSize(const glm::vec2 &size) {
  if (size == mContentSize)
    return;
  mContentSize = size;
  mScrollbarsDirty = true;
}

void GUITextArea::SetTextRect(const glm::vec4 &rect) {
  if (rect == mTextRect)
    return;
  mTextRect = rect;
  mLayoutDirty = true;
  mScrollbarsDirty = true;
}

void GUITextArea::HideCompletionMenu() {
  // Only a change: hiding relays the area out.
  if (mCompletionMenu->GetFlag(GUIViewFlag::Visible))
    mCompletionMenu->SetVisible(false);
}

} // namespace v
