/*
 * Adds colour markup to one row of Metal shader text. The constructor prepares the patterns and
 * templates; Highlight cuts the comment out, runs the word rules over the rest and puts the
 * comment back. A separate last word rule handles attribute and access names, sharing the built-in
 * colour.
 */
#include "v/v_SyntaxHighlightingMTLSL.h"

namespace v {

// In the attributes, "access::read_write" is matched whole although "access::read" comes earlier,
// because "\b" fails before "_". These names span "::", so their parts must stay out of the
// earlier word lists: markup around "read" would split the name and stop the match.
SyntaxHighlightingMTLSL::SyntaxHighlightingMTLSL()
    : mKeywords(
          R"re(\b(vertex|fragment|kernel|const|constant|struct|template|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|device|thread|threadgroup|inline)\b)re",
          kPatternOptions, kStudy),
      mTypes(
          R"re(\b(using|namespace|void|bool[234]*|int[234]*|uint[234]*|float[234]*|float[234]x[234]|sampler|texture[123]d|texture[123]d_array|texturecube|texturecube_array|typename)\b)re",
          kPatternOptions, kStudy),
      mSeparators(kSeparatorsPattern, kPatternOptions, kStudy),
      mComments(kCommentsPattern, kPatternOptions, kStudy),
      mBuiltins(
          R"re(\b(sin|cos|tan|main|atan|atan2|abs|fmod|fract|step|saturate|mix|dot|cross|radians|degrees|asin|acos|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|dFdx|dFdy|fwidth)\b)re",
          kPatternOptions, kStudy),
      mNumbers(kNumbersPattern, kPatternOptions, kStudy),
      mAttributes(
          R"re(\b(stage_in|position|color|buffer|texture|sampler|patch|function_constant|attribute|raster_order_group|viewport_array_index|thread_position_in_grid|thread_position_in_threadgroup|threads_per_threadgroup|threads_per_simdgroup|thread_index_in_simdgroup|simdgroup_index_in_threadgroup|access::read|access::write|access::read_write)\b)re",
          kPatternOptions, kStudy),
      mKeywordTemplate(ColorTemplate(kKeywordColor, "$1")),
      mTypeTemplate(ColorTemplate(kTypeColor, "$1")),
      mCommentTemplate(ColorTemplate(kCommentColor, "$0")),
      mBuiltinTemplate(ColorTemplate(kBuiltinColor, "$0")),
      mNumberTemplate(ColorTemplate(kNumberColor, "$0")) {
  mName = "MTLSL";
}

void SyntaxHighlightingMTLSL::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    std::vector<std::string> comments;
    Extract(row, mComments, comments);
    Substitute(row, mNumbers, mNumberTemplate);
    // The keyword "thread" does not match inside "thread_position_in_grid", as "_" counts as a
    // word character, so that name reaches the attribute rule intact.
    Substitute(row, mKeywords, mKeywordTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mSeparators, mKeywordTemplate);
    Substitute(row, mBuiltins, mBuiltinTemplate);
    // "sampler" is in the type list as well. By now it stands inside type markup and is wrapped
    // again, so the built-in opening is the latest before the word and its colour wins. Run before
    // the type rule, this step would leave it in the type colour.
    Substitute(row, mAttributes, mBuiltinTemplate);
    Restore(row, comments, kCommentOpening, kColorClosing);
  });
}

} // namespace v
