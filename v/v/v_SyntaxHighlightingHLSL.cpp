/*
 * Inserts colour markup into one row of HLSL text. Patterns and templates are built once in the
 * constructor and only read afterwards; the comment cut from a row lives in a vector local to each
 * Highlight call, so nothing carries over to the next row.
 */
#include "v/v_SyntaxHighlightingHLSL.h"

namespace v {

// "[234]*" also accepts no digit, so one alternative covers float and float4. For float4x4 it
// stops at "float4", where "\b" fails before the "x", and the matrix alternative takes the whole
// word.
SyntaxHighlightingHLSL::SyntaxHighlightingHLSL()
    : mKeywords(
          R"re(\b(const|struct|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|precision|in|out|inout|static)\b)re",
          kPatternOptions, kStudy),
      mTypes(
          R"re(\b(void|bool[234]*|int[234]*|float[234]*|float[234]x[234]|sampler[123]D|sampler[12]DShadow|samplerCube)\b)re",
          kPatternOptions, kStudy),
      mSeparators(kSeparatorsPattern, kPatternOptions, kStudy),
      mComments(kCommentsPattern, kPatternOptions, kStudy),
      mBuiltins(
          R"re(\b(sin|cos|tan|main|atan2|abs|fmod|fract|step|saturate|lerp|dot|cross|radians|degrees|asin|acos|atan|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|frac|tex[123]D|POSITION|TEXCOORD[01234]|COLOR[01234]|NORMAL|BLENDWEIGHT)\b)re",
          kPatternOptions, kStudy),
      mNumbers(kNumbersPattern, kPatternOptions, kStudy),
      mKeywordTemplate(ColorTemplate(kKeywordColor, "$1")),
      mTypeTemplate(ColorTemplate(kTypeColor, "$1")),
      mCommentTemplate(ColorTemplate(kCommentColor, "$0")),
      mBuiltinTemplate(ColorTemplate(kBuiltinColor, "$0")),
      mNumberTemplate(ColorTemplate(kNumberColor, "$0")) {
  mName = "HLSL";
}

void SyntaxHighlightingHLSL::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    std::vector<std::string> comments;
    Extract(row, mComments, comments);
    // The 4 of "float4" is not coloured here, as there is no word boundary between "t" and "4";
    // the type rule still finds the word unbroken.
    Substitute(row, mNumbers, mNumberTemplate);
    Substitute(row, mKeywords, mKeywordTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mSeparators, mKeywordTemplate);
    Substitute(row, mBuiltins, mBuiltinTemplate);
    // The word rules must leave the placeholder in the row: a piece that finds none is dropped.
    Restore(row, comments, kCommentOpening, kColorClosing);
  });
}

} // namespace v
