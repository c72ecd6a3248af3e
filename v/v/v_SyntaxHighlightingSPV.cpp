/*
 * Colours one SPIR-V assembly row in place by running precompiled patterns over it one after
 * another. The constructor compiles the patterns and builds the colour templates once, so each
 * call to Highlight only substitutes. Each step works on the text the step before it left, markup
 * included, which makes the order of the calls part of the result.
 */
#include "v/v_SyntaxHighlightingSPV.h"

namespace v {

SyntaxHighlightingSPV::SyntaxHighlightingSPV()
    : mKeywords(R"re(\b(Shader|GLSL|GLSL450|Position|PointSize|ClipDistance)\b)re", kPatternOptions,
                kStudy),
      mEnumerants(
          R"re(\b(Fragment|Vertex|Logical|Function|Unknown|UniformConstant|Location|DescriptorSet|OriginUpperLeft|Input|Output|None|Normalize|BuiltIn|ColMajor|Offset|MatrixStride|Block|PushConstant)\b)re",
          kPatternOptions, kStudy),
      mComments(kCommentsPattern, kPatternOptions, kStudy),
      mOpcodes(R"re(\b(Op\S+)\b)re", kPatternOptions, kStudy),
      mNumbers(kNumbersPattern, kPatternOptions, kStudy),
      mKeywordTemplate(ColorTemplate(kKeywordColor, "$1")),
      mTypeTemplate(ColorTemplate(kTypeColor, "$1")),
      mCommentTemplate(ColorTemplate(kCommentColor, "$0")),
      mBuiltinTemplate(ColorTemplate(kBuiltinColor, "$0")),
      mNumberTemplate(ColorTemplate(kNumberColor, "$0")) {
  mName = "SPV";
}

void SyntaxHighlightingSPV::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    std::vector<std::string> comments;
    // Comment text waits in the local list while the word patterns run, so an opcode or number
    // inside a comment gets no colour of its own.
    Extract(row, mComments, comments);
    Substitute(row, mNumbers, mNumberTemplate);
    Substitute(row, mKeywords, mKeywordTemplate);
    Substitute(row, mEnumerants, mTypeTemplate);
    Substitute(row, mOpcodes, mBuiltinTemplate);
    Restore(row, comments, kCommentOpening, kColorClosing);
  });
}

} // namespace v
