#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours Lua rows. Steps, in order: cut out comments ("--" to the end of the
// row), then string literals (single- or double-quoted, shortest match, no
// escapes), numbers, keywords, types, library functions, then the strings
// come back and after them the comments. Comments go first, so a "--" inside
// a string starts a comment; since a comment runs to the end of its row,
// every string placeholder lies before the comment's and each list finds its
// own. A library function is coloured only when a non-word character follows
// it; that character is put back uncoloured after the closing.
class SyntaxHighlightingLua : public SyntaxHighlighting {
public:
  SyntaxHighlightingLua();

  void Highlight(std::string &line) override;

private:
  Poco::RegularExpression mKeywords;
  Poco::RegularExpression mTypes;
  Poco::RegularExpression mComments;
  Poco::RegularExpression mStrings;
  Poco::RegularExpression mNumbers;
  Poco::RegularExpression mLibraryFunctions;

  std::string mKeywordTemplate;
  std::string mTypeTemplate;
  std::string mCommentTemplate;
  std::string mBuiltinTemplate; // the name in the built-in colour, then "$2"
  std::string mNumberTemplate;
};

} // namespace v
