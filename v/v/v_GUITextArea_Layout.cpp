// The text area's layout pass: font metrics, rows wrapped or unwrapped for
// the viewport, only the edited lines laid out again after a keystroke,
// the scroll bars and the cursor on the final rows, and the view's own
// layout and scale handlers.

#include "v/v_GUITextArea.h"

#include "v/v_GUIScrollbar.h"
#include "v/v_GUITextArea_Shared.h"
#include "v/v_Graphics2D.h"
#include "v/v_Text.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace v {

namespace {

using textarea::LogDebug;
using textarea::PrefixBytes;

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

} // namespace

// --- layout pass ---------------------------------------------------------------------

void GUITextArea::UpdateLayout(Graphics2D &g) {
  // Font metrics first: everything below measures with them.
  if (mFontDirty) {
    UpdateFontMetrics(g);
    mEditedRowsValid = false;
  }
  // Rows for the current viewport width. When only edits changed rows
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
  // Bars and scroll offsets for the new content size.
  if (mScrollbarsDirty)
    UpdateScrollbars();
  // The cursor on the final rows.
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
  // Cursor and anchor survive as offsets.
  const std::uint64_t cursorOffset = GetOffsetFromPos(mCursor);
  const std::uint64_t anchorOffset = GetOffsetFromPos(mAnchor);
  // Each logical line (a run of soft rows and the hard row ending it).
  std::vector<Line> rows;
  rows.reserve(mLines.size());
  WrapRows(g, 0, mLines.size(), rows);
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
    for (const std::string &token : mWrapWords) {
      // The rest of the token still to place. Only as much of it as one row
      // can hold is ever measured, and it is cut by moving this start, so a
      // long run without spaces costs time linear in its length.
      std::string_view rest(token);
      while (!rest.empty()) {
        // Whether the rest is narrower than the viewport: measured up to the
        // viewport's width at most; when it is, t is its whole width.
        std::uint64_t count = 0;
        float t = 0.0f;
        bool reachesWidth = false;
        g.GetCharacterIndexAt(mFontSize, rest, width, count, t, reachesWidth, 1, mFontId);
        if (!reachesWidth && t < width) {
          if (used + t < width) {
            row += rest;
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
        g.GetCharacterIndexAt(mFontSize, rest, width - used, fit, fitWidth, found, 0, mFontId);
        if (fit > 0 || used <= 0.0f) {
          const std::size_t bytes = PrefixBytes(rest, std::max<std::uint64_t>(fit, 1));
          row += rest.substr(0, bytes);
          rest.remove_prefix(bytes);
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
  // The edited rows, widened to whole logical lines. Rows after them are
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

  // Those lines laid out again; the rest of the rows stay as they are.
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

  // Which bars show.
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

  // The corner, and the bars keeping clear of each other.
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

  // Vertical overflow narrows the viewport by the bar (when it shows).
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

  // Horizontal overflow lowers it.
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

  // A new viewport re-wraps and re-checks at the next pass.
  if (width != mTextRect.z || height != mTextRect.w) {
    mTextRect.z = width;
    mTextRect.w = height;
    mLayoutDirty = true;
    mScrollbarsDirty = true;
  }

  // The wheel only while there is something to scroll.
  SetFlag(GUIViewFlag::AcceptsScroll,
          !mScrollOnlyWhenOverflowing || content.y > view.y || content.x > view.x);
}

void GUITextArea::UpdateCursor(Graphics2D &g) {
  // Repair what edits may have left.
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

  // The pixel location in text space.
  const Line &line = mLines[mCursor.line];
  mCursorPixel.y = static_cast<float>(mCursor.line) * mRowHeight;
  mCursorPixel.x = g.MeasureText(
      mFontSize, Utf8Substring(line.text, 0, std::min(mCursor.column, line.length)), mFontId);

  // The x that vertical moves aim at.
  if (mUpdatePreferredX) {
    mUpdatePreferredX = false;
    mPreferredX = mCursorPixel.x;
  }

  // Into view, through the bar values the next pass turns into offsets.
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

} // namespace v
