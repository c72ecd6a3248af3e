// The text area's word completion: the word at the cursor, the menu of the
// words that the completion source knows for it, moving through the menu
// and accepting a word.

#include "v/v_GUITextArea.h"

#include "v/v_CodeCompletion.h"
#include "v/v_GUIMenu.h"
#include "v/v_Text.h"

#include <algorithm>

namespace v {

namespace {

// Menus of more suggestions than this scroll at a fixed height.
constexpr std::size_t kMaxUnscrolledSuggestions = 4;

} // namespace

TextRange GUITextArea::GetCompletionRange() const {
  if (HasSelection() || mLines.empty())
    return {};
  const TextPosition cursor = GetCursorPosition();
  if (cursor.line >= mLines.size())
    return {};
  const std::uint64_t c = cursor.column;
  const std::string before = Utf8Substring(mLines[cursor.line].text, 0, c);
  if (before.empty())
    return {{c, cursor.line}, {c, cursor.line}, 2};

  // Read backwards from the cursor: after a separator back to the first
  // word character, else to the first non-word character; the row's start
  // matches "$". The distance counts code points, so a word behind letters
  // of several bytes keeps its place.
  std::string reversed;
  try {
    reversed = Utf8Reverse(before);
  } catch (const std::exception &) {
    // Rows hold valid UTF-8 (SetText and the edits repair what they get);
    // should one not, there is no word to complete.
    return {{c, cursor.line}, {c, cursor.line}, 2};
  }
  const WordPattern pattern =
      StartsWithSeparator(reversed) ? WordPattern::WordOrEnd : WordPattern::NonWordOrEnd;
  std::uint64_t distance = 0;
  std::uint64_t length = 0;
  if (!FindWordPattern(pattern, reversed, distance, length))
    distance = 0;
  distance = std::min(distance, c);
  return {{c - distance, cursor.line}, {c, cursor.line}, 2};
}

void GUITextArea::UpdateCompletions() {
  // Only for a word being typed, with a source, outside undo.
  if (mCompletion == nullptr || mSuppressUndo || HasSelection()) {
    HideCompletionMenu();
    return;
  }
  const TextRange range = GetCompletionRange();
  if (range.start == range.end || range.start.line >= mLines.size()) {
    HideCompletionMenu();
    return;
  }
  const std::string word = Utf8Substring(mLines[range.start.line].text, range.start.column,
                                         range.end.column - range.start.column);
  if (word.empty()) {
    HideCompletionMenu();
    return;
  }

  // The source's words beginning with it; a complete word is among them.
  mCompletion->mPrefix = word;
  mCompletion->mSuggestions.clear();
  mCompletion->Complete(word, mCompletion->mSuggestions);

  // The menu, first item highlighted; long lists scroll at a fixed height.
  const std::vector<std::string> &suggestions = mCompletion->mSuggestions;
  if (suggestions.empty()) {
    HideCompletionMenu();
    return;
  }
  mCompletionMenu->RemoveAllItems();
  mCompletionMenu->SetVisible(true);
  for (const std::string &suggestion : suggestions)
    mCompletionMenu->AddItem(suggestion, std::string(), std::string());
  if (suggestions.size() <= kMaxUnscrolledSuggestions) {
    mCompletionMenu->SetScrollEnabled(false);
  } else {
    mCompletionMenu->SetScrollEnabled(true);
    mCompletionMenu->SetHeight(static_cast<float>(mCompletionMenu->fontSize) / 12.0f * 100.0f *
                               scale);
  }
  // Highlighted last, so a scrolling menu shows its first row.
  mCompletionMenu->SetHighlightedItem(0);
}

void GUITextArea::AcceptCompletion() {
  if (!mCompletionMenu->GetFlag(GUIViewFlag::Visible) || mCompletion == nullptr)
    return;
  const std::int32_t index = mCompletionMenu->highlightedIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= mCompletion->mSuggestions.size())
    return;
  // A copy: the insertion below refills the suggestions.
  const std::string suggestion = mCompletion->mSuggestions[static_cast<std::size_t>(index)];
  SetSelectionRange(GetCompletionRange());
  InsertText(suggestion);
  HideCompletionMenu();
}

bool GUITextArea::OnCompletionChosen(void *, VoidEventArg &) {
  AcceptCompletion();
  return true;
}

} // namespace v
