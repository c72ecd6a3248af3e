/*
 * Turns one row of GLSL text into the same row with colour markup. The constructor compiles the
 * patterns and builds the colour templates once, and Highlight then passes each row through them
 * in a fixed order. Comment text is held outside the row while the word rules run, and a
 * regular-expression error gives the row back as it came.
 */
#include "v/v_SyntaxHighlightingGLSL.h"

namespace v {

// The templates copy kColorClosing, a static string defined in another source file, so an object
// must be built after that file's statics are initialised. A pattern that does not compile raises
// here, outside RunGuarded.
SyntaxHighlightingGLSL::SyntaxHighlightingGLSL()
    : mKeywords(
          R"re(\b(attribute|const|uniform|varying|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|lowp|mediump|highp|precision|in|out|layout|struct)\b)re",
          kPatternOptions, kStudy),
      mTypes(
          R"re(\b(void|int|float|bool|vec[234]|[ib]vec[234]|mat[234]|mat[234]x[234]|sampler[123]D|sampler[12]DShadow|samplerCube|image[123]D)\b)re",
          kPatternOptions, kStudy),
      mSeparators(kSeparatorsPattern, kPatternOptions, kStudy),
      mComments(kCommentsPattern, kPatternOptions, kStudy),
      mBuiltins(
          R"re(\b(sin|cos|tan|main|atan|atan2|abs|mod|fract|step|saturate|mix|dot|cross|radians|degrees|asin|acos|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|dFdx|dFdy|fwidth|texture|texture[123]D|texelFetch|imageLoad|imageStore|gl_Position|gl_PointSize|gl_ClipVertex|gl_FragColor|gl_FragCoord|gl_FragData|gl_FragDepth|gl_VertexID|gl_InstanceID|gl_DrawID|gl_BaseVertex|gl_BaseInstance|gl_InvocationID|gl_GlobalInvocationID|gl_TessLevelInner|gl_TessLevelOuter|gl_TessCoord|push_constant|binding|location|readonly|writeonly|coherent|volatile|restrict|local_size_x|local_size_y|local_size_z|EmitVertex|EndPrimitive)\b)re",
          kPatternOptions, kStudy),
      mNumbers(kNumbersPattern, kPatternOptions, kStudy),
      mKeywordTemplate(ColorTemplate(kKeywordColor, "$1")),
      mTypeTemplate(ColorTemplate(kTypeColor, "$1")),
      mCommentTemplate(ColorTemplate(kCommentColor, "$0")),
      mBuiltinTemplate(ColorTemplate(kBuiltinColor, "$0")),
      mNumberTemplate(ColorTemplate(kNumberColor, "$0")) {
  mName = "GLSL";
}

void SyntaxHighlightingGLSL::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    std::vector<std::string> comments;
    // For "x = 1; // see 2" the rules below get "x = 1; " and one placeholder, so the 2 keeps the
    // comment colour.
    Extract(row, mComments, comments);
    Substitute(row, mNumbers, mNumberTemplate);
    Substitute(row, mKeywords, mKeywordTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    // The borrowed template inserts "$1", so the separators pattern must keep its group; without
    // it the matched character would drop out of the row.
    Substitute(row, mSeparators, mKeywordTemplate);
    Substitute(row, mBuiltins, mBuiltinTemplate);
    Restore(row, comments, kCommentOpening, kColorClosing);
  });
}

} // namespace v
