// The text area's drawing: the gutter with its line numbers, the rows with
// their selection, current-row highlight and colours, and the cursor, which
// also places the completion menu.

#include "v/v_GUITextArea.h"

#include "v/v_CodeCompletion.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextArea_Shared.h"
#include "v/v_Graphics2D.h"
#include "v/v_SyntaxHighlighting.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace v {

namespace {

// The cursor and the current-row highlight stay steady this long after input.
constexpr double kSteadyMicroseconds = 600000.0;
// Line numbers are drawn in the second built-in font.
constexpr std::int32_t kGutterFontId = 1;

using textarea::NowMicroseconds;
using textarea::PrefixBytes;

} // namespace

// --- view operations -------------------------------------------------------------------

void GUITextArea::Draw(Graphics2D &g) {
  // The layout pass, each step only when flagged.
  UpdateLayout(g);
  if (mLines.empty())
    return;

  // Overflow, focus highlight and the selection.
  const bool overflowH = mContentSize.x > mTextRect.z;
  const bool overflowV = mContentSize.y > mTextRect.w;
  const bool focusHighlight = mFocused && mLineHighlight;
  const TextRange selection = GetSelection();

  // Steady for 0.6 s after any input, then pulsing.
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

  // Gutter.
  if (mShowGutter || mShowErrorLine || (mTextBackground && mTextBackgroundType == 1))
    DrawGutter(g, focusHighlight);

  // Text, clipped to the viewport when something overflows.
  const bool clip = overflowH || overflowV;
  if (clip)
    g.PushClipLocal({static_cast<std::int32_t>(mTextRect.x), static_cast<std::int32_t>(mTextRect.y),
                     static_cast<std::int32_t>(mTextRect.z),
                     static_cast<std::int32_t>(mTextRect.w)});
  DrawRows(g, selection, focusHighlight, highlightStrength);

  // Cursor and completion menu.
  if (mFocused && mEditable)
    DrawCursor(g, cursorStrength);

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
  mColoredLineFirst = kNoColoredLine;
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
      ColorRow(i);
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

void GUITextArea::ColorRow(std::size_t row) {
  // A row that is a whole logical line is coloured on its own.
  const bool continued = row > 0 && mLines[row - 1].soft;
  if (!continued && !mLines[row].soft) {
    mColoredRow = mLines[row].text;
    mHighlighter->Highlight(mColoredRow);
    return;
  }
  // A wrapped line is coloured whole, once for all its rows, so that a run
  // crossing a row end (a comment, a string) keeps its colour on the next
  // row; each row draws its part of it.
  std::size_t first = row;
  while (first > 0 && mLines[first - 1].soft)
    --first;
  if (first != mColoredLineFirst) {
    mColoredLine.clear();
    for (std::size_t k = first; k < mLines.size(); ++k) {
      mColoredLine += mLines[k].text;
      if (!mLines[k].soft)
        break;
    }
    mHighlighter->Highlight(mColoredLine);
    mColoredLineFirst = first;
  }
  std::size_t column = 0;
  for (std::size_t k = first; k < row; ++k)
    column += static_cast<std::size_t>(mLines[k].length);
  SyntaxHighlighting::CutColored(mColoredLine, column, static_cast<std::size_t>(mLines[row].length),
                                 mColoredRow);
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
  // Near the right edge it moves left so that its words are not cut off
  // there; an area narrower than the menu shows its left part.
  if (menu.x + menu.z > frame.z)
    menu.x = std::max(frame.z - menu.z, 0.0f);
  menu.y = localY + mLineHeight + 2.0f * scale;
  if (menu.y + menu.w > frame.w && localY > menu.w)
    menu.y = localY - menu.w - 2.0f * scale;
  if (menu != mCompletionMenu->frame)
    mCompletionMenu->SetFrame(menu);
}

} // namespace v
