/*
 * Marks up one row of Lua text for coloured drawing. Highlight first moves comments and strings
 * into two local lists, runs the word rules on what is left, then puts both lists back in the
 * reverse order. The patterns and templates it uses are built once by the constructor.
 */
#include "v/v_SyntaxHighlightingLua.h"

namespace v {

SyntaxHighlightingLua::SyntaxHighlightingLua()
    : mKeywords(
          R"re(\b(local|nil|function|end|do|for|while|break|if|else|elseif|then|true|false|return|not|or|and|repeat|until)\b)re",
          kPatternOptions, kStudy),
      mTypes(
          R"re(\b(vec[234]|mat[234]|ColorRGBA|Colors|Rectangle[fi]|Point[234][fi]|VertexBuffer|VertexFormat|VertexAttribute|VertexAttributeType|IndexBuffer|BufferUsage|ClearState|RenderState|DrawState|BlendState|DepthState|CullState|TextureWrap|TextureMinFilter|TextureMagFilter|PrimitiveType)\b)re",
          kPatternOptions, kStudy),
      mComments(R"re((--.*)$)re", kPatternOptions, kStudy),
      mStrings(R"re((\'.*?\'|\".*?\"))re", kPatternOptions, kStudy),
      mNumbers(kNumbersPattern, kPatternOptions, kStudy),
      mLibraryFunctions(
          R"re((print|tonumber|tostring|type|assert|error|ipairs|pairs|next|select|unpack|require|\:sub|\:len|math\..*?|table\..*?|string\..*?)(\W))re",
          kPatternOptions, kStudy),
      mKeywordTemplate(ColorTemplate(kKeywordColor, "$1")),
      mTypeTemplate(ColorTemplate(kTypeColor, "$1")),
      mCommentTemplate(ColorTemplate(kCommentColor, "$0")),
      mBuiltinTemplate(ColorTemplate(kBuiltinColor, "$1") + "$2"),
      mNumberTemplate(ColorTemplate(kNumberColor, "$0")) {
  mName = "Lua";
}

void SyntaxHighlightingLua::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    std::vector<std::string> comments;
    std::vector<std::string> strings;
    Extract(row, mComments, comments);
    // With the comment already gone, quotes inside it cannot pair up as a string: 'a = "x" -- say
    // "hi"' yields the single string "x" and leaves two placeholders.
    Extract(row, mStrings, strings);
    Substitute(row, mNumbers, mNumberTemplate);
    Substitute(row, mKeywords, mKeywordTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    // The character after the name is part of the match and may be a string's placeholder, as in
    // 'require "x"' written without the space. "$2" puts it back, so Restore still finds it.
    Substitute(row, mLibraryFunctions, mBuiltinTemplate);
    // Strings must go first: the other way round, the comment would land in the first string's
    // placeholder.
    Restore(row, strings, kCommentOpening, kColorClosing);
    Restore(row, comments, kCommentOpening, kColorClosing);
  });
}

} // namespace v
