// The text area's search and replace: finding every occurrence of a plain
// search text row by row, stepping through the occurrences with wrap-around,
// and replacing one of them through the ordinary editing operations or all
// of them in one pass over the rows, each replacement recorded as the undo
// steps of a typed edit.

#include "v/v_GUITextArea.h"

#include "v/v_GUITextArea_Shared.h"
#include "v/v_GUITextUndoDeleteBackward.h"
#include "v/v_GUITextUndoInsertText.h"
#include "v/v_Text.h"

#include <utf8.h>

#include <Poco/Ascii.h>
#include <Poco/Format.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace v {

namespace {

// ASCII letters only: every other byte, and so every multi-byte code point,
// stays as it is and the byte length never changes.
void AsciiLower(const std::string &text, std::string &out) {
  out.resize(text.size());
  std::transform(text.begin(), text.end(), out.begin(),
                 [](char c) { return static_cast<char>(Poco::Ascii::toLower(c)); });
}

// Code points in text[from, to): bytes that do not continue a sequence.
std::uint64_t CountCodePoints(const std::string &text, std::size_t from, std::size_t to) {
  std::uint64_t count = 0;
  for (std::size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u)
      ++count;
  return count;
}

using textarea::LogDebug;

} // namespace

bool GUITextArea::SetSearchText(const std::string &text) {
  std::string adopted = text;
  if (!mSearchMatchCase)
    AsciiLower(text, adopted);
  // The stored text is already lower-cased unless matching case.
  if (adopted == mSearchText)
    return false;
  mSearchText = std::move(adopted);
  mSearchResults.clear();
  return true;
}

void GUITextArea::Search(const std::string &text) {
  if (!mComposition.empty() || text.empty())
    return;
  if (!SetSearchText(text) && !mSearchResults.empty()) {
    FindNext();
    return;
  }

  mSearchIndex = 0;
  mSearchResults.clear();
  LogDebug(Poco::format("Starting search for '%s'", mSearchText));
  mCursor.column = std::min(mCursor.column, RowLength(mCursor.line));
  mCursorDirty = true;
  mUpdatePreferredX = true;

  // Each row on its own, so that no match spans a line break or a soft
  // wrap. The next look starts one byte after the previous match, which
  // finds overlapping matches; characters before a match are counted from
  // the previous one, so a row is counted once.
  bool currentFound = false;
  std::uint64_t rowStart = 0;
  for (const Line &line : mLines) {
    const std::string *row = &line.text;
    if (!mSearchMatchCase) {
      AsciiLower(line.text, mSearchRow);
      row = &mSearchRow;
    }
    std::size_t counted = 0;
    std::uint64_t characters = 0;
    for (std::size_t at = row->find(mSearchText); at != std::string::npos;
         at = row->find(mSearchText, at + 1)) {
      characters += CountCodePoints(*row, counted, at);
      counted = at;
      const std::uint64_t offset = rowStart + characters;
      if (!currentFound && offset >= mSearchAnchor) {
        mSearchIndex = mSearchResults.size();
        currentFound = true;
      }
      mSearchResults.push_back(offset);
    }
    rowStart += line.length + (line.soft ? 0 : 1);
  }
  LogDebug(Poco::format("Found %z results", mSearchResults.size()));

  SelectSearchResult();
}

void GUITextArea::SelectSearchResult() {
  if (mSearchResults.empty()) {
    ClearSelection();
    SetCursorOffset(mSearchAnchor, true);
    return;
  }
  if (mSearchIndex >= mSearchResults.size())
    mSearchIndex = 0;
  const std::uint64_t result = mSearchResults[mSearchIndex];
  SetCursorOffset(result, true);
  SetSelection(result, Utf8Length(mSearchText));
}

void GUITextArea::FindNext() {
  if (mSearchText.empty())
    return;
  if (mSearchResults.empty()) {
    mSearchAnchor = GetCursorOffset();
    Search(mSearchText);
    return;
  }
  mSearchIndex = mSearchIndex + 1 >= mSearchResults.size() ? 0 : mSearchIndex + 1;
  SelectSearchResult();
}

void GUITextArea::FindPrevious() {
  if (mSearchText.empty())
    return;
  if (mSearchResults.empty()) {
    mSearchAnchor = GetCursorOffset();
    Search(mSearchText);
    return;
  }
  mSearchIndex = mSearchIndex == 0 || mSearchIndex > mSearchResults.size()
                     ? mSearchResults.size() - 1
                     : mSearchIndex - 1;
  SelectSearchResult();
}

void GUITextArea::Replace(const std::string &find, const std::string &replacement) {
  if (!mComposition.empty())
    return;
  SetSearchText(find);
  if (mSearchText.empty())
    return;
  if (mSearchResults.empty()) {
    mSearchAnchor = GetCursorOffset();
    Search(mSearchText);
    if (mSearchResults.empty())
      return;
  }
  SelectSearchResult();
  if (!replacement.empty())
    InsertText(replacement);
  else
    DeleteBackward();
  HideCompletionMenu();
  // The edit emptied the results: a new search whose current result is the
  // next match after the replacement (or the first one when none follows).
  mSearchAnchor = GetCursorOffset();
  Search(mSearchText);
}

void GUITextArea::ReplaceAll(const std::string & /*find*/, const std::string &replacement) {
  if (!mComposition.empty() || mSearchResults.empty() || mSearchText.empty())
    return;
  // Overlapping results ("aa" at 0 and 1 of "aaa") cannot both be replaced:
  // the second would edit text the first replacement wrote. Keep those that
  // start after the end of the last kept one, from the left.
  const std::uint64_t length = Utf8Length(mSearchText);
  std::vector<std::uint64_t> results = mSearchResults;
  std::sort(results.begin(), results.end());
  std::vector<std::uint64_t> kept;
  kept.reserve(results.size());
  for (const std::uint64_t result : results)
    if (kept.empty() || result >= kept.back() + length)
      kept.push_back(result);

  // Where each result lies, found in one walk over the rows. A result that
  // does not lie whole inside one row (set from outside, not by a search of
  // this text) is left out.
  struct Place {
    std::uint64_t offset;
    std::uint64_t row;
    std::uint64_t column;
  };
  std::vector<Place> places;
  places.reserve(kept.size());
  std::size_t next = 0;
  std::uint64_t rowStart = 0;
  for (std::size_t y = 0; y < mLines.size() && next < kept.size(); ++y) {
    const Line &line = mLines[y];
    // The offset of a row's end is the next row's start after a soft end,
    // the line break after a hard one (where no match starts).
    const std::uint64_t rowEnd = rowStart + line.length;
    const bool hard = !line.soft || y + 1 == mLines.size();
    for (; next < kept.size() && (kept[next] < rowEnd || (hard && kept[next] == rowEnd));
         ++next) {
      const std::uint64_t column = kept[next] - rowStart;
      if (column + length <= line.length)
        places.push_back({kept[next], y, column});
    }
    rowStart = rowEnd + (line.soft ? 0 : 1);
  }
  if (places.size() != kept.size())
    LogDebug(Poco::format("ReplaceAll: %z results do not lie within the text and stay",
                          kept.size() - places.size()));
  if (places.empty())
    return;

  // The replacements go in one pass over the rows: each changed row is
  // built anew, the rest are moved. Each replacement is still recorded as
  // the edits of Replace would record it, from the last to the first: the
  // match deleted, then the replacement typed (tabs expanded from the
  // match's column, as typing there expands them).
  const std::string mended = utf8::is_valid(replacement.begin(), replacement.end())
                                 ? replacement
                                 : Utf8ReplaceInvalid(replacement);
  const bool hasTabs = mended.find('\t') != std::string::npos;
  const bool hasBreaks = mended.find('\n') != std::string::npos;
  std::vector<std::string> matched(places.size());
  std::vector<std::string> inserted(hasTabs ? places.size() : 0);
  const auto insertedAt = [&](std::size_t i) -> const std::string & {
    return hasTabs ? inserted[i] : mended;
  };

  std::vector<Line> rows;
  rows.reserve(mLines.size());
  std::uint64_t firstChanged = places.front().row;
  std::uint64_t lastChanged = firstChanged;
  std::size_t i = 0;
  for (std::size_t y = 0; y < mLines.size(); ++y) {
    Line &line = mLines[y];
    if (i == places.size() || places[i].row != y) {
      rows.push_back(std::move(line));
      continue;
    }
    std::string text;
    text.reserve(line.text.size());
    std::size_t copiedBytes = 0;
    std::uint64_t copiedColumns = 0;
    for (; i < places.size() && places[i].row == y; ++i) {
      const std::string_view rest = std::string_view(line.text).substr(copiedBytes);
      const std::size_t startBytes =
          copiedBytes + textarea::PrefixBytes(rest, places[i].column - copiedColumns);
      const std::size_t endBytes =
          startBytes + textarea::PrefixBytes(std::string_view(line.text).substr(startBytes), length);
      text.append(line.text, copiedBytes, startBytes - copiedBytes);
      matched[i].assign(line.text, startBytes, endBytes - startBytes);
      if (hasTabs)
        inserted[i] = textarea::ExpandTabsByCharacter(mended, mTabSize, places[i].column);
      text += insertedAt(i);
      copiedBytes = endBytes;
      copiedColumns = places[i].column + length;
    }
    text.append(line.text, copiedBytes, std::string::npos);
    if (!hasBreaks) {
      line.length = Utf8Length(text);
      line.text = std::move(text);
      rows.push_back(std::move(line));
    } else {
      // A replacement with line breaks splits the row; the last piece keeps
      // the row's soft flag.
      std::size_t begin = 0;
      for (;;) {
        const std::size_t end = text.find('\n', begin);
        Line piece;
        piece.text = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        piece.length = Utf8Length(piece.text);
        piece.soft = end == std::string::npos ? line.soft : false;
        rows.push_back(std::move(piece));
        if (end == std::string::npos)
          break;
        begin = end + 1;
      }
    }
    lastChanged = rows.size() - 1;
  }
  mLines.swap(rows);

  for (std::size_t k = places.size(); k-- > 0;) {
    RecordUndo(MakeRef<GUITextUndoDeleteBackward>(this, matched[k], places[k].offset, length));
    CommitUndoGroup();
    const std::string &text = insertedAt(k);
    if (!text.empty()) {
      RecordUndo(MakeRef<GUITextUndoInsertText>(this, text, places[k].offset, Utf8Length(text)));
      CommitUndoGroup();
    }
  }

  // The cursor after the first (leftmost) replacement, nothing selected.
  mSelectionEmpty = true;
  SetCursorOffset(places.front().offset + Utf8Length(insertedAt(0)), true);
  mAnchor = mCursor;
  MarkRowsEdited(firstChanged, lastChanged);
  FinishEdit();
  HideCompletionMenu();
}

} // namespace v
