// The multi-line text area. Sections, in order:
//   construction                 factory kind, constructor, bar handler
//   text                         GetText, SetText
//   editing                      insert, line breaks, tabs, deletion
//   undo                         recording, finishing an edit, Undo, Redo
//   cursor and selection         cursor and selection state, selected text
//   moves and selection          the moves, selecting moves, SelectWord, SelectAll
//   positions                    offsets, positions, points
//   layout pass                  font metrics, wrap/unwrap, scroll bars, cursor
//   view operations              drawing: gutter, rows, cursor
//   pointer, wheel, hover, composition and focus
//   keys                         the key table
//   setters

#include "v/v_GUITextArea.h"

#include "v/v_CodeCompletion.h"
#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"
#include "v/v_Shortcut.h"
#include "v/v_SyntaxHighlighting.h"
#include "v/v_Text.h"
#include "v/v_GUITextUndoDeleteBackward.h"
#include "v/v_GUITextUndoDeleteNewline.h"
#include "v/v_GUITextUndoInsertNewline.h"
#include "v/v_GUITextUndoInsertText.h"
#include "v/v_Time.h"
#include "v/v_UndoableActionGroup.h"

#include <Poco/Format.h>
#include <Poco/RegularExpression.h>
#include <Poco/Unicode.h>

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace v {

// The kind "textArea".
class textAreaViewFactory final : public KindFactory<GUIView, GUITextArea> {
public:
  using KindFactory::KindFactory;
};

namespace {

textAreaViewFactory gTextAreaFactory("textArea");

constexpr float kBarSize = 13.0f;

// The cursor and the current-row highlight stay steady this long after input.
constexpr double kSteadyMicroseconds = 600000.0;
// Line numbers are drawn in the second built-in font.
constexpr std::int32_t kGutterFontId = 1;

// Modifier bits and key codes of the display's key events.
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModSuper = 8;
constexpr int kKeySlash = 47;
constexpr int kKeyD = 68;
constexpr int kKeyF = 70;
constexpr int kKeyH = 72;
constexpr int kKeyEscape = 256;
constexpr int kKeyEnter = 257;
constexpr int kKeyTab = 258;
constexpr int kKeyBackspace = 259;
constexpr int kKeyDelete = 261;
constexpr int kKeyRight = 262;
constexpr int kKeyLeft = 263;
constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyPageUp = 266;
constexpr int kKeyPageDown = 267;
constexpr int kKeyHome = 268;
constexpr int kKeyEnd = 269;
constexpr int kKeyF3 = 292;
constexpr int kKeyKeypadEnter = 335;
constexpr int kKeyLeftShift = 340;
constexpr int kKeyRightShift = 344;

using BarHandler = EventHandler<GUITextArea, VoidEventArg>;
using MenuHandler = EventHandler<GUITextArea, VoidEventArg>;

std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(GetElapsedMilliseconds() * 1000.0);
}

void LogDebug(const std::string &text) {
  Poco::Logger &logger = GetFrameworkLogger();
  if (logger.debug())
    logger.debug(text);
}

// Splits a logical line into wrap tokens: every maximal run of code points
// other than the space, and every single space on its own.
void Tokenize(const std::string &line, std::vector<std::string> &tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      tokens.emplace_back(1, ' ');
      ++i;
      continue;
    }
    const std::size_t end = line.find(' ', i);
    const std::size_t stop = end == std::string::npos ? line.size() : end;
    tokens.emplace_back(line, i, stop - i);
    i = stop;
  }
}

// The byte length of the first `count` code points (an invalid byte counts as
// one code point, so a cut always makes progress).
std::size_t PrefixBytes(const std::string &text, std::size_t count) {
  auto it = text.begin();
  for (std::size_t k = 0; k < count && it != text.end(); ++k) {
    try {
      utf8::next(it, text.end());
    } catch (const utf8::exception &) {
      ++it;
    }
  }
  return static_cast<std::size_t>(it - text.begin());
}

// Tabs replaced by spaces up to the next multiple of the tab size, the
// column counted in characters (code points) from `column`, back to 0 after
// a line feed. Typed and pasted text lands at a cursor column that counts
// characters, so a tab after an accented letter still reaches the stop the
// cursor shows.
std::string ExpandTabsByCharacter(const std::string &text, std::size_t tabSize,
                                  std::uint64_t column) {
  const std::size_t step = std::max<std::size_t>(tabSize, 1);
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch == '\t') {
      const std::size_t spaces = step - column % step;
      out.append(spaces, ' ');
      column += spaces;
      continue;
    }
    out += ch;
    if (ch == '\n')
      column = 0;
    else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
      ++column; // a lead byte or ASCII: one character
  }
  return out;
}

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

// --- construction ----------------------------------------------------------------

GUITextArea::GUITextArea()
    : mFontId(GUIDefaultFont), mFontSize(GUIDefaultFontSize),
      mOutlineColor(GUITheme::Instance().GetColor("textArea.outline")),
      mTextColor(GUITheme::Instance().GetColor("textArea.text")),
      mCursorColor(GUITheme::Instance().GetColor("textArea.cursor")),
      mSelectionColor(GUITheme::Instance().GetColor("textField.selection")) {
  // 1. The view part keeps its default frame; the background is the area's.
  backgroundColor = GUITheme::Instance().GetColor("textArea.background");
  mModifiedTime = NowMicroseconds();
  mCursorTime = mModifiedTime;

  // 2. Input: scroll-wheel input only once the content overflows.
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::AcceptsScroll, !mScrollOnlyWhenOverflowing);
  SetFlag(GUIViewFlag::Focusable, true);
  SetFlag(GUIViewFlag::AcceptsKeys, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::HoverHighlight, false);

  // 3. The bars and the corner overlap the text.
  SetLayout(new GUILayoutStack());

  // 4. The bars; a drag only marks the scroll offsets for the next pass.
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

  // 5. The corner where both bars meet.
  mScrollCorner = new GUIView();
  mScrollCorner->backgroundColor = mScrollbarV->backgroundColor;
  mScrollCorner->SetAlignment({GUIAlignment::RIGHT, GUIAlignment::BOTTOM});
  mScrollCorner->SetSize({kBarSize, kBarSize});
  mScrollCorner->SetVisible(false);
  AddView(mScrollCorner);
  mScrollCorner->Release();

  // 6. The viewport from the frame and the padding.
  const glm::vec4 rect{frame.x + mPadding.left, frame.y + mPadding.top,
                       frame.z - mPadding.left - mPadding.right,
                       frame.w - mPadding.top - mPadding.bottom};
  if (rect != mTextRect) {
    mTextRect = rect;
    mLayoutDirty = true;
    mScrollbarsDirty = true;
  }

  // 7. One empty row.
  mLines.push_back(Line{});

  // 8. The completion menu, shown by word completion.
  mCompletionMenu = new GUIMenu();
  mCompletionMenu->name = "completionMenu";
  mCompletionMenu->SetFlag(GUIViewFlag::Focusable, false);
  mCompletionMenu->SetSize({200.0f, 100.0f});
  mCompletionMenu->SetVisible(false);
  mCompletionMenu->SetFont(mFontId);
  mCompletionMenu->itemChosenEvent.AddHandler(
      MenuHandler(this, &GUITextArea::OnCompletionChosen));
  AddView(mCompletionMenu);
  mCompletionMenu->Release();
}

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
  std::size_t size = 0;
  for (const Line &line : mLines)
    size += line.text.size() + 1;
  std::string text;
  text.reserve(size);
  for (const Line &line : mLines) {
    text += line.text;
    if (!line.soft)
      text += '\n';
  }
  return text;
}

void GUITextArea::SetText(const std::string &newText) {
  // 1. A new history, selection and cursor back to the start.
  HideCompletionMenu();
  mUndoStack.Clear();
  ClearSelection();
  SetCursorPosition({0, 0}, false);

  // 2. to 5. The rows, one per line; a trailing line feed adds no row. Bytes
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

  // 6. Everything derived is redone at the next pass, all rows.
  mEditedRowsValid = false;
  mPendingRowsValid = false;
  mScrollbarsDirty = true;
  mCursorDirty = true;
  mLayoutDirty = true;
  mModified = true;
  mSearchResults.clear();
  mModifiedTime = NowMicroseconds();
}

// --- editing ------------------------------------------------------------------------

void GUITextArea::InsertText(const std::string &text) {
  // 1. Typing over a selection deletes it first, as an undo step of its own.
  ClampCursor();
  if (HasSelection())
    DeleteBackward();

  // 2. Tabs to spaces from the cursor's column, after mending invalid UTF-8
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

  // 3.
  RecordUndo(MakeRef<GUITextUndoInsertText>(this, expanded, GetCursorOffset(), length));

  // 4. and 5.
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

  // 6.
  FinishEdit();
  UpdateCompletions();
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
  // 1.
  HideCompletionMenu();
  ClampCursor();
  if (HasSelection())
    DeleteBackward();

  // 2.
  const std::uint64_t c = mCursor.column;
  const std::uint64_t r = mCursor.line;
  RecordUndo(MakeRef<GUITextUndoInsertNewline>(this, GetCursorOffset()));

  // 3. Break the row. The cursor lands at column 0 of the next row, scrolled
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

  // 4.
  FinishEdit();

  // 5. The new line takes the indentation of the broken one, as a second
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
  // 1.
  ClampCursor();
  const std::size_t step = std::max<std::size_t>(mTabSize, 1);

  if (HasSelection()) {
    // 2. The selection, restored selected by its undo.
    const TextRange range = GetSelection();
    const std::uint64_t start = GetOffsetFromPos(range.start);
    const std::uint64_t end = GetOffsetFromPos(range.end);
    RecordUndo(MakeRef<GUITextUndoDeleteBackward>(this, GetSelectedText(), start, end - start));
    RemoveSelection(range);
  } else if (mCursor.column == 0) {
    // 3. The break before the row.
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
    // 4. A character, or a whole indentation step at its end.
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

  // 5.
  mAnchor = mCursor;
  mSelectionEmpty = true;
  FinishEdit();
  UpdateCompletions();
}

void GUITextArea::DeleteForward() {
  // 1. The selection.
  if (HasSelection()) {
    DeleteBackward();
    UpdateCompletions();
    return;
  }

  // 2. The end of the text: nothing.
  ClampCursor();
  const std::uint64_t r = mCursor.line;
  const std::uint64_t c = mCursor.column;
  Line &row = mLines[r];
  if (r + 1 == mLines.size() && c == row.length) {
    UpdateCompletions();
    return;
  }

  // 3. Smart delete: a whole step of spaces from a tab stop.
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

  // 4. The character after the cursor; at a soft row end that is the first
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
  mModified = true;
  mSearchResults.clear();
  mModifiedTime = NowMicroseconds();
  CommitUndoGroup();
}

void GUITextArea::CommitUndoGroup() {
  if (mUndoGroup.empty())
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

TextPosition GUITextArea::GetCursorPosition() const {
  return {std::min(mCursor.column, RowLength(mCursor.line)), mCursor.line};
}

std::uint64_t GUITextArea::GetCursorOffset() const {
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
  mCursor = position;
  mCursorDirty = true;
  if (scrollIntoView)
    mScrollToCursor = true;
}

void GUITextArea::ClearSelection() {
  if (!mComposition.empty())
    return;
  HideCompletionMenu();
  mSelectionEmpty = true;
}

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
  mSelectionEmpty = mCursor == mAnchor;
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
  return properties.category == Poco::Unicode::UCP_SEPARATOR;
}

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
    while (mCursor.line > 0 && mLines[mCursor.line - 1].soft)
      MoveUp();
  }
  const Line &line = mLines[mCursor.line];
  std::uint64_t column = 0;
  if (mSmartHome) {
    const std::size_t indent = line.text.find_first_not_of(' ');
    const std::uint64_t n = indent == std::string::npos ? line.text.size() : indent;
    if (std::min(mCursor.column, line.length) > n)
      column = n;
  }
  SetCursorPosition({column, mCursor.line}, true);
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
  const std::string before = Utf8Reverse(Utf8Substring(PatternText(mLines[r]), 0, c));
  if (FindWordPattern(WordPattern::Word, before, distance, length))
    SetCursorPosition({c - distance - length, r}, true);
  else if (r == 0)
    SetCursorPosition({0, 0}, true);
  else
    SetCursorPosition({mLines[r - 1].length, r - 1}, true);
}

void GUITextArea::ExtendSelection(void (GUITextArea::*move)()) {
  HideCompletionMenu();
  if (mSelectionEmpty)
    mAnchor = Limit(mCursor);
  (this->*move)();
  // The limited cursor: a column past a short row's end shows at the end.
  mSelectionEmpty = GetCursorPosition() == mAnchor;
}

void GUITextArea::ExtendSelection(void (GUITextArea::*move)(bool), bool logicalLine) {
  HideCompletionMenu();
  if (mSelectionEmpty)
    mAnchor = Limit(mCursor);
  (this->*move)(logicalLine);
  mSelectionEmpty = GetCursorPosition() == mAnchor;
}

void GUITextArea::SelectLeft() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (mSelectionEmpty)
    mAnchor = mCursor;
  StepLeft();
  mSelectionEmpty = mCursor == mAnchor;
}

void GUITextArea::SelectRight() {
  if (mLines.empty())
    return;
  HideCompletionMenu();
  ClampCursor();
  if (mSelectionEmpty)
    mAnchor = mCursor;
  StepRight();
  mSelectionEmpty = mCursor == mAnchor;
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
  MoveToDocumentEnd();
  mSelectionEmpty = mCursor == mAnchor;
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
  return offset + std::min(position.column, line.length + (line.soft ? 0 : 1));
}

TextPosition GUITextArea::GetPosFromOffset(std::uint64_t offset) const {
  if (mLines.empty())
    return {0, 0};
  std::uint64_t r = offset;
  for (std::size_t y = 0; y < mLines.size(); ++y) {
    const Line &line = mLines[y];
    if (r <= line.length)
      return {r, y};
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
  if (mRowHeight > 0.0f) {
    const double y = std::max(p.y - mTextRect.y - mScrollOffset.y, 0.0f);
    const double index = std::floor(y / mRowHeight);
    row = index >= static_cast<double>(last) ? last : static_cast<std::uint64_t>(index);
  }
  std::uint64_t column = 0;
  if (g) {
    const float x = std::max(p.x - mTextRect.x - mScrollOffset.x, 0.0f);
    column = static_cast<std::uint64_t>(
        std::max<std::int64_t>(g->GetCursorIndexAt(mFontSize, x, mLines[row].text, mFontId), 0));
  }
  return {column, row};
}

// --- layout pass ---------------------------------------------------------------------

void GUITextArea::UpdateLayout(Graphics2D &g) {
  // 1. Font metrics first: everything below measures with them.
  if (mFontDirty) {
    UpdateFontMetrics(g);
    mEditedRowsValid = false;
  }
  // 2. Rows for the current viewport width. When only edits changed rows
  // since the last pass, at the same width and wrap mode, only their logical
  // lines are laid out again: a keystroke costs one line, not the text.
  if (mLayoutDirty) {
    if (mEditedRowsValid && mLaidOutWrap == mWordWrap && mLaidOutWidth == mTextRect.z)
      RelayoutEditedRows(g);
    else if (mWordWrap)
      WrapLines(g);
    else
      UnwrapLines(g);
    mEditedRowsValid = false;
    mLaidOutWrap = mWordWrap;
    mLaidOutWidth = mTextRect.z;
  }
  // 3. Bars and scroll offsets for the new content size.
  if (mScrollbarsDirty)
    UpdateScrollbars();
  // 4. The cursor on the final rows.
  if (mCursorDirty || mScrollToCursor || mUpdatePreferredX)
    UpdateCursor(g);
}

void GUITextArea::UpdateFontMetrics(Graphics2D &g) {
  mLineHeight = g.GetFontLineHeight(mFontSize, mFontId);
  mRowHeight = std::ceil(g.GetFontLineGap(mFontSize, mFontId) + mLineSpacing + mLineHeight);
  mDescent = -g.GetFontDescender(mFontSize, mFontId);
  mAscent = g.GetFontAscender(mFontSize, mFontId);
  mSpaceWidth = g.MeasureText(mFontSize, " ", mFontId);
  mFontFixedWidth = g.IsFontFixedWidth(mFontId);
  mFontDirty = false;
  mLayoutDirty = true;
  mScrollbarsDirty = true;
  mCursorDirty = true;
}

void GUITextArea::WrapLines(Graphics2D &g) {
  // 1. Cursor and anchor survive as offsets.
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);
  // 2. Each logical line (a run of soft rows and the hard row ending it).
  std::vector<Line> rows;
  rows.reserve(mLines.size());
  WrapRows(g, 0, mLines.size(), rows);
  // 3. to 5.
  const float contentHeight = static_cast<float>(rows.size()) * mRowHeight;
  ReplaceRows(rows, cursorOffset, anchorOffset, {mTextRect.z, contentHeight});
}

void GUITextArea::WrapRows(Graphics2D &g, std::size_t begin, std::size_t end,
                           std::vector<Line> &rows) {
  const float width = mTextRect.z;
  std::string row;
  float used = 0.0f;
  const auto closeRow = [&](bool soft) {
    Line line;
    line.length = Utf8Length(row);
    line.text = std::move(row);
    line.soft = soft;
    rows.push_back(std::move(line));
    row.clear();
    used = 0.0f;
  };
  const auto layoutLogicalLine = [&](const std::string &logical) {
    Tokenize(logical, mWrapWords);
    for (std::string &token : mWrapWords) {
      while (!token.empty()) {
        const float t = g.MeasureText(mFontSize, token, mFontId);
        if (t < width) {
          if (used + t < width) {
            row += token;
            used += t;
            break;
          }
          closeRow(true); // the token starts the next row
          continue;
        }
        // Wider than the whole viewport: cut by whole code points, at least
        // one a row so that the walk always advances.
        std::uint64_t fit = 0;
        float fitWidth = 0.0f;
        bool found = false;
        g.GetCharacterIndexAt(mFontSize, token, width - used, fit, fitWidth, found, 0, mFontId);
        if (fit > 0 || used <= 0.0f) {
          const std::size_t bytes = PrefixBytes(token, std::max<std::uint64_t>(fit, 1));
          row.append(token, 0, bytes);
          token.erase(0, bytes);
        }
        closeRow(true);
      }
    }
    closeRow(false);
  };

  std::string logical;
  for (std::size_t i = begin; i < end; ++i) {
    const Line &line = mLines[i];
    logical += line.text;
    if (!line.soft) {
      layoutLogicalLine(logical);
      logical.clear();
    }
  }
  // A last row left soft has no row after it; it still ends its line.
  if (end > begin && mLines[end - 1].soft)
    layoutLogicalLine(logical);
}

void GUITextArea::UnwrapLines(Graphics2D &g) {
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);
  std::vector<Line> rows;
  rows.reserve(mLines.size());
  const float widest = UnwrapRows(g, 0, mLines.size(), rows);
  const float contentHeight = static_cast<float>(rows.size()) * mRowHeight;
  ReplaceRows(rows, cursorOffset, anchorOffset, {widest, contentHeight});
}

float GUITextArea::UnwrapRows(Graphics2D &g, std::size_t begin, std::size_t end,
                              std::vector<Line> &rows) {
  float widest = 0.0f;
  Line joined;
  for (std::size_t i = begin; i < end; ++i) {
    Line &line = mLines[i];
    if (joined.text.empty())
      joined.text = std::move(line.text);
    else
      joined.text += line.text;
    if (line.soft && i + 1 < end)
      continue;
    joined.length = Utf8Length(joined.text);
    joined.soft = false;
    widest = std::max(widest, g.MeasureText(mFontSize, joined.text, mFontId));
    rows.push_back(std::move(joined));
    joined = Line{};
  }
  return widest;
}

void GUITextArea::RelayoutEditedRows(Graphics2D &g) {
  // 1. The edited rows, widened to whole logical lines. Rows after them are
  // counted from the end, which rows inserted or removed before them leave
  // unchanged.
  // A range that does not fit the rows gets a full pass.
  const std::size_t size = mLines.size();
  if (size == 0 || mEditedRowsAfter >= size || mEditedFirstRow > size - 1 - mEditedRowsAfter) {
    if (mWordWrap)
      WrapLines(g);
    else
      UnwrapLines(g);
    return;
  }
  std::size_t first = static_cast<std::size_t>(mEditedFirstRow);
  std::size_t last = size - 1 - static_cast<std::size_t>(mEditedRowsAfter);
  while (first > 0 && mLines[first - 1].soft)
    --first;
  while (last + 1 < size && mLines[last].soft)
    ++last;

  // 2. Those lines laid out again; the rest of the rows stay as they are.
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);
  std::vector<Line> laidOut;
  float width = mTextRect.z;
  if (mWordWrap) {
    WrapRows(g, first, last + 1, laidOut);
  } else {
    // The widest line may have been edited shorter; the width only grows
    // here and shrinks back at the next full pass.
    width = std::max(mContentSize.x, UnwrapRows(g, first, last + 1, laidOut));
  }
  if (laidOut.empty())
    laidOut.push_back(Line{});
  std::vector<Line> rows;
  rows.reserve(size - (last + 1 - first) + laidOut.size());
  std::move(mLines.begin(), mLines.begin() + static_cast<std::ptrdiff_t>(first),
            std::back_inserter(rows));
  std::move(laidOut.begin(), laidOut.end(), std::back_inserter(rows));
  std::move(mLines.begin() + static_cast<std::ptrdiff_t>(last + 1), mLines.end(),
            std::back_inserter(rows));
  const float contentHeight = static_cast<float>(rows.size()) * mRowHeight;
  ReplaceRows(rows, cursorOffset, anchorOffset, {width, contentHeight});
}

void GUITextArea::ReplaceRows(std::vector<Line> &rows, std::uint64_t cursorOffset,
                              std::uint64_t anchorOffset, const glm::vec2 &contentSize) {
  if (rows.empty())
    rows.push_back(Line{});
  mLines.swap(rows);
  mLayoutDirty = false;
  SetCursorPosition(GetPosFromOffset(cursorOffset), false);
  mAnchor = GetPosFromOffset(anchorOffset);
  if (contentSize != mContentSize) {
    mContentSize = contentSize;
    mScrollbarsDirty = true;
  }
}

float GUITextArea::FreeWidth() const {
  return frame.z - mPadding.left - mPadding.right - (mShowGutter ? mGutterWidth : 0.0f);
}

float GUITextArea::FreeHeight() const {
  return frame.w - mPadding.top - mPadding.bottom;
}

void GUITextArea::UpdateScrollbars() {
  const glm::vec2 view{mTextRect.z, mTextRect.w};
  const glm::vec2 content = mContentSize;

  // 1. Which bars show.
  mScrollbarsDirty = false;
  const auto shown = [](std::int32_t mode, bool overflow) {
    return mode == 1 || (mode == 0 && overflow);
  };
  const bool showV = shown(mScrollbarModeV, content.y > view.y);
  const bool showH = shown(mScrollbarModeH, content.x > view.x);
  if (mScrollbarV->GetFlag(GUIViewFlag::Visible) != showV)
    mScrollbarV->SetVisible(showV);
  if (mScrollbarH->GetFlag(GUIViewFlag::Visible) != showH)
    mScrollbarH->SetVisible(showH);

  // 2. The corner, and the bars keeping clear of each other.
  const bool both = showV && showH;
  if (mScrollCorner->GetFlag(GUIViewFlag::Visible) != both)
    mScrollCorner->SetVisible(both);
  if (both) {
    mScrollbarV->SetMargins({0.0f, mScrollbarH->frame.w, 0.0f, 0.0f});
    mScrollbarH->SetMargins({0.0f, 0.0f, 0.0f, mScrollbarV->frame.z});
    mScrollCorner->SetSize({mScrollbarV->frame.z, mScrollbarH->frame.w});
  } else {
    mScrollbarV->SetMargins({});
    mScrollbarH->SetMargins({});
  }

  // 3. Vertical overflow narrows the viewport by the bar (when it shows).
  float width = FreeWidth();
  if (view.y < content.y) {
    if (showV)
      width -= mScrollbarV->frame.z;
    mScrollOffset.y = std::round((view.y - content.y) * mScrollbarV->value);
    mScrollbarV->SetProportion(view.y / content.y);
  } else {
    mScrollOffset.y = 0.0f;
    mScrollbarV->SetValue(0.0f);
    mScrollbarV->SetProportion(0.0f);
  }

  // 4. Horizontal overflow lowers it.
  float height = FreeHeight();
  if (view.x < content.x) {
    if (showH)
      height -= mScrollbarH->frame.w;
    mScrollOffset.x = std::round((view.x - content.x) * mScrollbarH->value);
    mScrollbarH->SetProportion(view.x / content.x);
  } else {
    mScrollOffset.x = 0.0f;
    mScrollbarH->SetValue(0.0f);
    mScrollbarH->SetProportion(0.0f);
  }

  // 5. A new viewport re-wraps and re-checks at the next pass.
  if (width != mTextRect.z || height != mTextRect.w) {
    mTextRect.z = width;
    mTextRect.w = height;
    mLayoutDirty = true;
    mScrollbarsDirty = true;
  }

  // 6. The wheel only while there is something to scroll.
  SetFlag(GUIViewFlag::AcceptsScroll,
          !mScrollOnlyWhenOverflowing || content.y > view.y || content.x > view.x);
}

void GUITextArea::UpdateCursor(Graphics2D &g) {
  // 1. and 2. Repair what edits may have left.
  mCursorDirty = false;
  if (mLines.empty()) {
    LogDebug("GUITextArea::UpdateCursor: mLines is empty");
    mLines.push_back(Line{});
  }
  if (mCursor.line >= mLines.size()) {
    LogDebug(Poco::format("GUITextArea::UpdateCursor: cursor line out of range (y: %z, lines: %z)",
                          static_cast<std::size_t>(mCursor.line), mLines.size()));
    mCursor.line = mLines.size() - 1;
  }

  // 3. The pixel location in text space.
  const Line &line = mLines[mCursor.line];
  mCursorPixel.y = static_cast<float>(mCursor.line) * mRowHeight;
  mCursorPixel.x = g.MeasureText(
      mFontSize, Utf8Substring(line.text, 0, std::min(mCursor.column, line.length)), mFontId);

  // 4. The x that vertical moves aim at.
  if (mUpdatePreferredX) {
    mUpdatePreferredX = false;
    mPreferredX = mCursorPixel.x;
  }

  // 5. Into view, through the bar values the next pass turns into offsets.
  if (!mScrollToCursor)
    return;
  mScrollToCursor = false;
  const glm::vec2 view{mTextRect.z, mTextRect.w};
  const glm::vec2 content = mContentSize;
  if (!(content.y > view.y || content.x > view.x))
    return;
  if (content.y > view.y) {
    const float top = mCursorPixel.y + mScrollOffset.y;
    if (top < 0.0f) {
      mScrollbarV->SetValue(mCursorPixel.y / (content.y - view.y));
      mScrollbarsDirty = true;
    } else if (view.y < top + mRowHeight) {
      mScrollbarV->SetValue((mCursorPixel.y + mRowHeight - view.y) / (content.y - view.y));
      mScrollbarsDirty = true;
    }
  }
  if (view.x < content.x) {
    const float x = mScrollOffset.x + mCursorPixel.x;
    bool move = false;
    float target = 0.0f;
    if (x < 0.0f) {
      target = -mCursorPixel.x;
      move = true;
    } else if (x > view.x) {
      target = view.x - mCursorPixel.x;
      move = true;
    }
    if (move) {
      mScrollbarH->SetValue(target / (view.x - content.x));
      mScrollbarsDirty = true;
    }
  }
}

// --- view operations -------------------------------------------------------------------

void GUITextArea::Draw(Graphics2D &g) {
  // 1. The layout pass, each step only when flagged.
  UpdateLayout(g);
  if (mLines.empty())
    return;

  // 2. Overflow, focus highlight and the selection.
  const bool overflowH = mContentSize.x > mTextRect.z;
  const bool overflowV = mContentSize.y > mTextRect.w;
  const bool focusHighlight = mFocused && mLineHighlight;
  const TextRange selection = GetSelection();

  // 3. and 4. Steady for 0.6 s after any input, then pulsing.
  float cursorStrength = 1.0f;
  float highlightStrength = 1.0f;
  const double idle = static_cast<double>(NowMicroseconds() - mCursorTime);
  if (mFocused && idle >= kSteadyMicroseconds) {
    if (mCursorBlink)
      cursorStrength = static_cast<float>(
          std::abs(std::cos((idle - kSteadyMicroseconds) * 0.0000045)) * 0.66 + 0.33);
    if (mLineHighlightPulse)
      highlightStrength = static_cast<float>(
          std::abs(std::cos((idle - kSteadyMicroseconds) * 0.0000015)) * 0.2 + 0.8);
  }

  // 5. Gutter.
  if (mShowGutter || mShowErrorLine || (mTextBackground && mTextBackgroundType == 1))
    DrawGutter(g, focusHighlight);

  // 6. Text, clipped to the viewport when something overflows.
  const bool clip = overflowH || overflowV;
  if (clip)
    g.PushClipLocal({static_cast<std::int32_t>(mTextRect.x), static_cast<std::int32_t>(mTextRect.y),
                     static_cast<std::int32_t>(mTextRect.z),
                     static_cast<std::int32_t>(mTextRect.w)});
  DrawRows(g, selection, focusHighlight, highlightStrength);

  // 7. Cursor and completion menu.
  if (mFocused && mEditable)
    DrawCursor(g, cursorStrength);

  // 8.
  if (clip)
    g.PopClip();
}

float GUITextArea::PrefixWidth(Graphics2D &g, const std::string &text, std::uint64_t count) {
  if (count == 0)
    return 0.0f;
  return g.MeasureText(mFontSize, text.substr(0, PrefixBytes(text, count)), mFontId);
}

void GUITextArea::DrawGutter(Graphics2D &g, bool focusHighlight) {
  // a. The width the row count needs at the gutter's text size.
  const std::int32_t numberSize = static_cast<std::int32_t>(std::floor(mFontSize * 0.75f));
  mGutterNumber = std::to_string(mLines.size());
  const float width = std::max(
      g.MeasureText(numberSize, mGutterNumber, kGutterFontId) + 2.0f * mSpaceWidth, 30.0f);
  if (width != mGutterWidth) {
    mGutterWidth = width;
    GUITextArea::OnLayout();
  }

  // b. Origin at the frame's corner; a clip in root pixels while rows may
  // run past the frame.
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  if (mShowGutter)
    g.FillRect({0.0f, 0.0f, mGutterWidth, frame.w}, mGutterColor);
  const bool clip = mContentSize.y > mTextRect.w;
  if (clip) {
    const glm::vec2 root = ConvertPointToRoot({frame.x, frame.y});
    g.PushClip({static_cast<std::int32_t>(root.x), static_cast<std::int32_t>(root.y),
                static_cast<std::int32_t>(frame.z), static_cast<std::int32_t>(frame.w)});
  }

  // c. Rows by display index, numbered by logical line.
  const float errorWidth = mShowGutter ? mGutterWidth : std::min(4.0f, mPadding.left);
  const float backdropX = mShowGutter ? mGutterWidth : 0.0f;
  std::uint64_t line = 0;
  bool firstRow = true;
  // The logical line holding the cursor's row.
  std::uint64_t cursorLine = 0;
  for (std::uint64_t i = 0; i < mCursor.line && i < mLines.size(); ++i)
    if (!mLines[i].soft)
      ++cursorLine;
  for (std::size_t k = 0; k < mLines.size(); ++k) {
    const float y = mPadding.top + mScrollOffset.y + static_cast<float>(k) * mRowHeight;
    if (y + mRowHeight >= 0.0f && y <= frame.w) {
      if (mTextBackground && mTextBackgroundType == 1)
        g.FillRect({backdropX, y, frame.z - backdropX, mRowHeight}, mTextBackgroundColor);
      if (mShowErrorLine && mErrorLine >= 0 && line == static_cast<std::uint64_t>(mErrorLine))
        g.FillRect({0.0f, y, errorWidth, mRowHeight}, mErrorLineColor);
      if (mShowGutter && mShowLineNumbers && firstRow) {
        mGutterNumber = std::to_string(line + 1);
        const glm::vec4 &color =
            focusHighlight && line == cursorLine ? mCurrentLineNumberColor : mLineNumberColor;
        const glm::vec4 rect{mSpaceWidth, y, mGutterWidth - 2.0f * mSpaceWidth, mRowHeight};
        if (mTextShadow)
          g.DrawTextShadowed(rect, numberSize, color, GUIAlignment::RIGHT, GUIAlignment::MIDDLE,
                             mGutterNumber, kGutterFontId, 0, mTextShadowOffset,
                             &mTextShadowColor);
        else
          g.DrawText(rect, numberSize, color, GUIAlignment::RIGHT, GUIAlignment::MIDDLE,
                     mGutterNumber, kGutterFontId, 0);
      }
    }
    firstRow = !mLines[k].soft;
    if (firstRow)
      ++line;
  }

  // d.
  if (clip)
    g.PopClip();
  g.PopOrigin();
}

void GUITextArea::DrawRows(Graphics2D &g, const TextRange &selection, bool focusHighlight,
                           float strength) {
  // b. Origin at the viewport's left edge, the frame's top.
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  g.Translate({mTextRect.x - frame.x, 0.0f});
  const float penX = mScrollOffset.x;
  float baseline = mTextRect.y - frame.y + mAscent + mScrollOffset.y;
  const float shadowX = mTextShadow ? mTextShadowOffset.x : 0.0f;
  const float widthLimit = frame.z + std::abs(mScrollOffset.x);

  // c. and d.
  mVisibleRows = 0;
  if (!mFocused && mLines.size() <= 1 && mLines[0].length == 0 && !mPlaceholder.empty()) {
    glm::vec4 color = mTextColor;
    color.a *= 0.5f;
    g.DrawTextAt({penX, baseline}, mFontSize, color, mPlaceholder, mFontId, 0, widthLimit);
  }

  // e. The rows reaching into the viewport.
  const float top = mPadding.top;
  const float bottom = mPadding.top + mTextRect.w;
  for (std::size_t i = 0; i < mLines.size(); ++i, baseline += mRowHeight) {
    if (baseline + mDescent < top)
      continue;
    if (bottom < baseline - mAscent)
      break;
    ++mVisibleRows;
    const Line &row = mLines[i];
    const float rowTop = baseline - mAscent;
    const bool empty = row.text.empty();
    float measured = -1.0f;
    if (mTextBackground && mTextBackgroundType == 0 && !empty) {
      measured = g.MeasureText(mFontSize, row.text, mFontId) + shadowX;
      g.FillRect({penX, rowTop, measured, mRowHeight}, mTextBackgroundColor);
    }
    if (focusHighlight && mSelectionEmpty && i == mCursor.line) {
      float width = mTextRect.z;
      if (mLineHighlightTextOnly)
        width = measured >= 0.0f ? measured : g.MeasureText(mFontSize, row.text, mFontId) + shadowX;
      g.FillRect({0.0f, rowTop, width, mRowHeight}, mLineHighlightColor * strength);
    }
    if (empty)
      continue;
    if (!mSelectionEmpty && i >= selection.start.line && i <= selection.end.line) {
      float x0 = penX;
      float w = 0.0f;
      const bool startRow = i == selection.start.line;
      const bool endRow = i == selection.end.line;
      if (startRow && endRow) {
        const float a = PrefixWidth(g, row.text, selection.start.column);
        x0 += a;
        w = PrefixWidth(g, row.text, selection.end.column) - a;
      } else if (startRow) {
        const float a = PrefixWidth(g, row.text, selection.start.column);
        x0 += a;
        w = g.MeasureText(mFontSize, row.text, mFontId) - a;
      } else if (endRow) {
        w = PrefixWidth(g, row.text, selection.end.column);
      } else {
        w = g.MeasureText(mFontSize, row.text, mFontId);
      }
      g.FillRect({x0, rowTop, w + shadowX, mRowHeight}, mSelectionColor);
    }
    const std::string *text = &row.text;
    if (mHighlighter) {
      mColoredRow = row.text;
      mHighlighter->Highlight(mColoredRow);
      text = &mColoredRow;
    }
    if (mTextShadow)
      g.DrawTextAtShadowed({penX, baseline}, mFontSize, mTextColor, *text, mFontId, 0,
                           mTextShadowOffset, &mTextShadowColor, widthLimit);
    else
      g.DrawTextAt({penX, baseline}, mFontSize, mTextColor, *text, mFontId, 0, widthLimit);
  }

  // f.
  g.PopOrigin();
}

void GUITextArea::DrawCursor(Graphics2D &g, float strength) {
  // a. One pixel in from the viewport's right edge so it stays visible.
  float x = mTextRect.x + mScrollOffset.x + mCursorPixel.x;
  if (x + 1.0f >= mTextRect.x + mTextRect.z)
    x -= 1.0f;
  const float y = mTextRect.y + mScrollOffset.y + mCursorPixel.y;
  const float width = std::max(mCursorWidth * scale, 1.0f);
  g.FillRect({x, y, width, mLineHeight}, mCursorColor * strength);

  // b. The completion menu below the cursor, or above when it does not fit.
  if (!mCompletionMenu->GetFlag(GUIViewFlag::Visible))
    return;
  const bool inside = x >= frame.x && x <= frame.x + frame.z && y >= frame.y &&
                      y + mLineHeight <= frame.y + frame.w;
  if (!inside) {
    HideCompletionMenu();
    return;
  }
  const float localX = x - frame.x;
  const float localY = y - frame.y;
  // The menu's words line up with the typed part of the word.
  const float prefixWidth =
      mCompletion ? g.MeasureText(mFontSize, mCompletion->mPrefix, mFontId) : 0.0f;
  glm::vec4 menu = mCompletionMenu->frame;
  menu.x = localX - 20.0f * scale - prefixWidth;
  menu.y = localY + mLineHeight + 2.0f * scale;
  if (menu.y + menu.w > frame.w && localY > menu.w)
    menu.y = localY - menu.w - 2.0f * scale;
  if (menu != mCompletionMenu->frame)
    mCompletionMenu->SetFrame(menu);
}

// --- pointer, wheel, hover, composition and focus -------------------------------------

void GUITextArea::OnPointers(const std::vector<Pointer> &pointers) {
  if (!mComposition.empty())
    return;
  mCursorTime = NowMicroseconds();
  GUIView::OnPointers(pointers);
  if (!pointers.empty() && !mCompletionMenu->GetFlag(GUIViewFlag::Visible)) {
    const Pointer &first = pointers.front();
    if (first.phase == 3 && first.clickCount == 2) {
      SelectWord();
    } else if (first.phase == 3 && first.clickCount == 3) {
      // The whole logical line: up to its first row, then select to the end
      // of its last.
      while (mCursor.line > 0 && mCursor.line - 1 < mLines.size() && mLines[mCursor.line - 1].soft) {
        const std::uint64_t before = mCursor.line;
        MoveUp();
        if (mCursor.line >= before)
          break; // a move that does not move would loop forever
      }
      MoveToLineStart(false);
      SelectToLineEnd(false);
      while (mCursor.line + 1 < mLines.size() && mLines[mCursor.line].soft) {
        const std::uint64_t before = mCursor.line;
        SelectDown();
        SelectToLineEnd(false);
        if (mCursor.line <= before)
          break;
      }
    }
  }
  mUpdatePreferredX = true;
}

bool GUITextArea::ShiftHeld() {
  GUI *gui = GetGUI();
  Display *display = gui ? gui->GetDisplay() : nullptr;
  return display && (display->GetKeyState(kKeyLeftShift) != 0 ||
                     display->GetKeyState(kKeyRightShift) != 0);
}

void GUITextArea::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  HideCompletionMenu();
  const TextPosition target = GetPosFromPoint({x, y});
  if (ShiftHeld()) {
    TextPosition anchor = mCursor;
    if (!mSelectionEmpty) {
      const TextRange range = GetSelection();
      const std::uint64_t start = GetOffsetFromPos(range.start);
      const std::uint64_t end = GetOffsetFromPos(range.end);
      const std::uint64_t at = GetOffsetFromPos(target);
      if (at >= end)
        anchor = range.start;
      else if (at <= start)
        anchor = range.end;
      else
        anchor = (at - start) >= (end - at) ? range.start : range.end;
    }
    mAnchor = anchor;
    SetCursorPosition(target, true);
  } else {
    ClearSelection();
    SetCursorPosition(target, true);
    mAnchor = mCursor;
  }
  mSelectionEmpty = mCursor == mAnchor;
}

void GUITextArea::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  SetCursorPosition(GetPosFromPoint({x, y}), true);
  mSelectionEmpty = mCursor == mAnchor;
}

void GUITextArea::OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) {
  GUITextArea::OnPointerMove(id, button, x, y);
}

void GUITextArea::OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) {
  OnPointerUp(id, button, x, y);
}

void GUITextArea::OnScroll(float, float, float, float dy) {
  if (!mComposition.empty())
    return;
  GUIScrollbar *bar = nullptr;
  if (mContentSize.y > mTextRect.w)
    bar = mScrollbarV;
  else if (mContentSize.x > mTextRect.z)
    bar = mScrollbarH;
  if (!bar)
    return;
  bar->SetValue(bar->value - dy * bar->proportion);
  mScrollbarsDirty = true;
}

void GUITextArea::OnTextEdit(const std::string &text, std::int32_t, std::int32_t) {
  if (!mEditable)
    return;
  if (mComposition.empty() && HasSelection())
    DeleteBackward();
  mComposition = text;
  mSuppressUndo = true;
  const std::uint64_t start = GetOffsetFromPos(GetSelection().start);
  InsertText(mComposition);
  SetSelection(start, Utf8Length(mComposition));
  mSuppressUndo = false;
}

void GUITextArea::OnFocusGained() {
  mFocused = true;
  VoidEventArg arg;
  mFocusGainedEvent.Notify(this, arg);
}

void GUITextArea::OnFocusLost() {
  HideCompletionMenu();
  mFocused = false;
  VoidEventArg arg;
  if (mModified)
    mEditEndedEvent.Notify(this, arg);
  mFocusLostEvent.Notify(this, arg);
}

// --- keys ---------------------------------------------------------------------------------

bool GUITextArea::OnKey(const Display::KeyEventData &key) {
  if (!mEditable || !mComposition.empty())
    return true;
  mCursorTime = NowMicroseconds();
  if (key.action == 2)
    DispatchKey(key.key, key.modifiers);
  return true;
}

void GUITextArea::OnTextInput(const std::string &text) {
  if (mEditable)
    InsertText(text);
}

void GUITextArea::DispatchKey(int key, int modifiers) {
  const bool shift = (modifiers & kModShift) != 0;
  const bool ctrl = (modifiers & kModCtrl) != 0;
  const bool super = (modifiers & kModSuper) != 0;
  const bool menuOpen = mCompletionMenu->GetFlag(GUIViewFlag::Visible);
  switch (key) {
  case kKeyLeft:
    if (super && shift) SelectToLineStart(false);
    else if (super) MoveToLineStart(false);
    else if (ctrl && shift) SelectWordLeft();
    else if (ctrl) MoveWordLeft();
    else if (shift) SelectLeft();
    else MoveLeft();
    return;
  case kKeyRight:
    if (super && shift) SelectToLineEnd(false);
    else if (super) MoveToLineEnd(false);
    else if (ctrl && shift) SelectWordRight();
    else if (ctrl) MoveWordRight();
    else if (shift) SelectRight();
    else MoveRight();
    return;
  case kKeyUp:
    if (super && shift) SelectToDocumentStart();
    else if (super) MoveToDocumentStart();
    else if (shift) SelectUp();
    else MoveUp();
    return;
  case kKeyDown:
    if (super && shift) SelectToDocumentEnd();
    else if (super) MoveToDocumentEnd();
    else if (shift) SelectDown();
    else MoveDown();
    return;
  case kKeyHome:
    if (ctrl && shift) SelectToDocumentStart();
    else if (ctrl) MoveToDocumentStart();
    else if (shift) SelectToLineStart(true);
    else MoveToLineStart(true);
    return;
  case kKeyEnd:
    if (ctrl && shift) SelectToDocumentEnd();
    else if (ctrl) MoveToDocumentEnd();
    else if (shift) SelectToLineEnd(true);
    else MoveToLineEnd(true);
    return;
  case kKeyPageUp:
    if (shift) SelectPageUp();
    else MovePageUp();
    return;
  case kKeyPageDown:
    if (shift) SelectPageDown();
    else MovePageDown();
    return;
  case kKeyEnter:
  case kKeyKeypadEnter:
    if (menuOpen) AcceptCompletion();
    else InsertNewline();
    return;
  case kKeyTab:
    if (menuOpen) AcceptCompletion();
    else if (shift) DecreaseIndent();
    else if (HasSelection()) IncreaseIndent();
    else InsertTab();
    return;
  case kKeyBackspace:
    if (ctrl) DeleteWordBackward();
    else DeleteBackward();
    return;
  case kKeyDelete:
    if (ctrl) DeleteWordForward();
    else DeleteForward();
    return;
  case kKeyEscape:
    if (menuOpen)
      HideCompletionMenu();
    if (mSearchEnabled) {
      VoidEventArg arg;
      mSearchDismissedEvent.Notify(this, arg);
    }
    return;
  case kKeyF3:
    if (!mSearchEnabled) return;
    if (shift) FindPrevious();
    else FindNext();
    return;
  default:
    break;
  }

  // The letter bindings follow the keyboard layout; looked up only for keys
  // no fixed binding took.
  if (!ctrl)
    return;
  if (key == GetKeyForName("/", kKeySlash)) {
    if (mCommentToggleEnabled)
      ToggleComment();
  } else if (key == GetKeyForName("d", kKeyD)) {
    DuplicateLineOrSelection();
  } else if (key == GetKeyForName("f", kKeyF)) {
    if (mSearchEnabled) {
      bool replace = false;
      mSearchRequestedEvent.Notify(this, replace);
    }
  } else if (key == GetKeyForName("h", kKeyH)) {
    if (mSearchEnabled) {
      bool replace = true;
      mSearchRequestedEvent.Notify(this, replace);
    }
  }
}

void GUITextArea::OnLayout() {
  const float gutter = mShowGutter ? mGutterWidth : 0.0f;
  const float barWidth = mScrollbarV->GetFlag(GUIViewFlag::Visible) ? mScrollbarV->frame.z : 0.0f;
  const float barHeight =
      mScrollbarH->GetFlag(GUIViewFlag::Visible) ? mScrollbarH->frame.w : 0.0f;
  const glm::vec4 rect{frame.x + mPadding.left + gutter, frame.y + mPadding.top,
                       frame.z - mPadding.left - mPadding.right - gutter - barWidth,
                       frame.w - mPadding.top - mPadding.bottom - barHeight};
  if (rect != mTextRect) {
    mTextRect = rect;
    mLayoutDirty = true;
  }
  mScrollbarsDirty = true;
}

void GUITextArea::SetScale(float newScale) {
  if (newScale != scale && scale > 0.0f) {
    const float ratio = newScale / scale;
    mFontSize = static_cast<std::int32_t>(static_cast<float>(mFontSize) * ratio);
    mPadding = {mPadding.top * ratio, mPadding.bottom * ratio, mPadding.left * ratio,
                mPadding.right * ratio};
  }
  mFontDirty = true;
  mLayoutDirty = true;
  mScrollbarsDirty = true;
  mCursorDirty = true;
  GUIView::SetScale(newScale);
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
  mFontSize = static_cast<std::int32_t>(std::floor(static_cast<float>(size) * scale));
  HideCompletionMenu();
  mCompletionMenu->SetFontSize(size);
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
