#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours Metal shading language rows: the GLSL highlighter's steps with
// Metal's words, then attributes in the built-in colour before the comments
// come back. The attribute step runs last, so a word that is both a type and
// an attribute ("sampler") ends in the built-in colour.
class SyntaxHighlightingMTLSL : public SyntaxHighlighting {
public:
  SyntaxHighlightingMTLSL();

  void Highlight(std::string &line) override;

private:
  Poco::RegularExpression mKeywords;
  Poco::RegularExpression mTypes;
  Poco::RegularExpression mSeparators;
  Poco::RegularExpression mComments;
  Poco::RegularExpression mBuiltins;
  Poco::RegularExpression mNumbers;
  Poco::RegularExpression mAttributes;

  std::string mKeywordTemplate;
  std::string mTypeTemplate;
  std::string mCommentTemplate;
  std::string mBuiltinTemplate;
  std::string mNumberTemplate;
};

} // namespace v
