#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours HLSL rows: the GLSL highlighter's steps (comments out, numbers,
// keywords, types, separators, built-ins, comments back) with HLSL's words.
// The built-ins include the semantics POSITION, NORMAL, BLENDWEIGHT and
// TEXCOORD0-4 / COLOR0-4; a higher index is not coloured.
class SyntaxHighlightingHLSL : public SyntaxHighlighting {
public:
  SyntaxHighlightingHLSL();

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
