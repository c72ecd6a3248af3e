#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours SPIR-V assembly rows. Steps, in order: cut out comments (from the
// first "#" or "//"; ";" starts none), numbers, keywords, enumerants in the
// type colour, instruction names ("Op" up to the last word character before
// the next white space) in the built-in colour, then the comments come back.
class SyntaxHighlightingSPV : public SyntaxHighlighting {
public:
  SyntaxHighlightingSPV();

  void Highlight(std::string &line) override;

private:
  Poco::RegularExpression mKeywords;
  Poco::RegularExpression mEnumerants;
  Poco::RegularExpression mComments;
  Poco::RegularExpression mOpcodes;
  Poco::RegularExpression mNumbers;

  std::string mKeywordTemplate;
  std::string mTypeTemplate;
  std::string mCommentTemplate;
  std::string mBuiltinTemplate;
  std::string mNumberTemplate;
};

} // namespace v
