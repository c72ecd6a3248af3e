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
#include "v/v_Log.h"
#include "v/v_Text.h"
#include "v/v_Time.h"

#include <Poco/Format.h>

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

constexpr float kBarSize = 13.0f;

using BarHandler = EventHandler<GUITextArea, VoidEventArg>;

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
  AddView(mCompletionMenu);
  mCompletionMenu->Release();
}

GUITextArea::~GUITextArea() {
  // The bars may outlive the area when someone else holds them.
  mScrollbarV->valueChangedEvent.RemoveHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
  mScrollbarH->valueChangedEvent.RemoveHandler(
      BarHandler(this, &GUITextArea::OnScrollbarValueChanged));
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
  // 1. Selection and cursor back to the start.
  HideCompletionMenu();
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

  // 6. Everything derived is redone at the next pass.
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
  if (mFontDirty)
    UpdateFontMetrics(g);
  // 2. Rows for the current viewport width.
  if (mLayoutDirty) {
    if (mWordWrap)
      WrapLines(g);
    else
      UnwrapLines(g);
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
  const float width = mTextRect.z;
  // 1. Cursor and anchor survive as offsets.
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);

  std::vector<Line> rows;
  rows.reserve(mLines.size());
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

  // 2. Each logical line (a run of soft rows and the hard row ending it).
  std::string logical;
  for (const Line &line : mLines) {
    logical += line.text;
    if (!line.soft) {
      layoutLogicalLine(logical);
      logical.clear();
    }
  }
  // A last row left soft has no row after it; it still ends its line.
  if (!mLines.empty() && mLines.back().soft)
    layoutLogicalLine(logical);

  // 3. to 5.
  const float contentHeight = static_cast<float>(rows.size()) * mRowHeight;
  ReplaceRows(rows, cursorOffset, anchorOffset, {width, contentHeight});
}

void GUITextArea::UnwrapLines(Graphics2D &g) {
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);
  std::vector<Line> rows;
  rows.reserve(mLines.size());
  float widest = 0.0f;
  Line joined;
  for (std::size_t i = 0; i < mLines.size(); ++i) {
    Line &line = mLines[i];
    if (joined.text.empty())
      joined.text = std::move(line.text);
    else
      joined.text += line.text;
    if (line.soft && i + 1 < mLines.size())
      continue;
    joined.length = Utf8Length(joined.text);
    joined.soft = false;
    widest = std::max(widest, g.MeasureText(mFontSize, joined.text, mFontId));
    rows.push_back(std::move(joined));
    joined = Line{};
  }
  const float contentHeight = static_cast<float>(rows.size()) * mRowHeight;
  ReplaceRows(rows, cursorOffset, anchorOffset, {widest, contentHeight});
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
  UpdateLayout(g);
  if (mRowHeight <= 0.0f || mLines.empty())
    return;
  const float left = mTextRect.x + mScrollOffset.x;
  const float top = mTextRect.y + mScrollOffset.y;
  // Only the rows that reach into the viewport.
  const double first = std::max(0.0, std::floor(static_cast<double>(-mScrollOffset.y) / mRowHeight));
  const double last = std::ceil(static_cast<double>(mTextRect.w - mScrollOffset.y) / mRowHeight);
  const std::size_t begin = static_cast<std::size_t>(std::min<double>(first, mLines.size()));
  const std::size_t end = static_cast<std::size_t>(std::clamp<double>(last, 0.0, mLines.size()));
  for (std::size_t r = begin; r < end; ++r) {
    const glm::vec4 rect{left, top + static_cast<float>(r) * mRowHeight,
                         std::max(mTextRect.z - mScrollOffset.x, 0.0f), mRowHeight};
    g.DrawText(rect, mFontSize, mTextColor, GUIAlignment::LEFT, GUIAlignment::TOP,
               mLines[r].text, mFontId, 0);
  }
  if (mFocused && mEditable)
    g.FillRect({left + mCursorPixel.x, top + mCursorPixel.y, mCursorWidth, mRowHeight},
               mCursorColor);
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
