// The text area's search and replace: finding every occurrence of a plain
// search text row by row, stepping through the occurrences with wrap-around,
// and replacing one or all of them through the ordinary editing operations,
// so each replacement is an undo step like any typed edit.

#include "v/v_GUITextArea.h"

#include "v/v_Log.h"
#include "v/v_Text.h"

#include <Poco/Ascii.h>
#include <Poco/Format.h>

#include <algorithm>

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

void LogDebug(const std::string &text) {
  Poco::Logger &logger = GetFrameworkLogger();
  if (logger.debug())
    logger.debug(text);
}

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
  std::vector<std::uint64_t> results;
  results.reserve(mSearchResults.size());
  for (const std::uint64_t result : mSearchResults)
    if (results.empty() || result >= results.back() + length)
      results.push_back(result);

  // Where each result lies, found in one walk over the rows. The edits go
  // from the last result to the first, so the rows and columns before the
  // one being replaced are untouched and the positions still to come stay
  // valid; converting every offset on its own would walk the rows once per
  // result.
  std::vector<TextPosition> positions;
  positions.reserve(results.size());
  std::uint64_t rowStart = 0;
  for (std::size_t y = 0; y < mLines.size() && positions.size() < results.size(); ++y) {
    const Line &line = mLines[y];
    while (positions.size() < results.size() &&
           results[positions.size()] < rowStart + line.length)
      positions.push_back({results[positions.size()] - rowStart, y});
    rowStart += line.length + (line.soft ? 0 : 1);
  }

  for (std::size_t i = results.size(); i-- > 0;) {
    if (i < positions.size()) {
      const TextPosition &at = positions[i];
      SetCursorPosition(at, true);
      SetSelectionRange({at, {at.column + length, at.line}, 2});
    } else {
      // Results set from outside that lie past the rows: by offset.
      SetCursorOffset(results[i], true);
      SetSelection(results[i], length);
    }
    if (!replacement.empty())
      InsertText(replacement);
    else
      DeleteBackward();
  }
  HideCompletionMenu();
}

} // namespace v
