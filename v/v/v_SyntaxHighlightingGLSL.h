#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours GLSL rows. Steps, in order: cut out comments (from the first "#" or
// "//" to the end of the row, so preprocessor rows are all comment), numbers,
// keywords, types, the separators ";" and "," in the keyword colour,
// built-in functions and variables, then the comments come back.
class SyntaxHighlightingGLSL : public SyntaxHighlighting {
public:
  SyntaxHighlightingGLSL();

  void Highlight(std::string &line) override;

private:
  Poco::RegularExpression mKeywords;
  Poco::RegularExpression mTypes;
  Poco::RegularExpression mSeparators;
  Poco::RegularExpression mComments;
  Poco::RegularExpression mBuiltins;
  Poco::RegularExpression mNumbers;

  std::string mKeywordTemplate;
  std::string mTypeTemplate;
  std::string mCommentTemplate;
  std::string mBuiltinTemplate;
  std::string mNumberTemplate;
};

} // namespace v
