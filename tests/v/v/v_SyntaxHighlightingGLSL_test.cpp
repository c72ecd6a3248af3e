#include "v/v_SyntaxHighlightingGLSL.h"

#include "v_SyntaxHighlightingTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace shtest;

TEST(SyntaxHighlightingGLSLTest, Name) {
  EXPECT_EQ(v::SyntaxHighlightingGLSL().GetName(), "GLSL");
}

TEST(SyntaxHighlightingGLSLTest, WritesTheExactMarkup) {
  v::SyntaxHighlightingGLSL glsl;
  std::string row = "float x = 1.0; // if";
  glsl.Highlight(row);
  EXPECT_EQ(row, "\x1b"
                 "cee61c9ff\x1b"
                 "float\x1b"
                 "c\x1b x = \x1b"
                 "cAE81FFFF\x1b"
                 "1.0\x1b"
                 "c\x1b\x1b"
                 "cffff00ff\x1b;\x1b"
                 "c\x1b \x1b"
                 "c78c76aff\x1b// if\x1b"
                 "c\x1b")
      << Show(row);
}

TEST(SyntaxHighlightingGLSLTest, Rows) {
  v::SyntaxHighlightingGLSL glsl;
  ExpectHighlighted(
      glsl, {
                {"empty row", "", ""},
                {"no rule matches", "  foo = bar", "  foo = bar"},
                {"type, number, separator, comment", "float x = 1.0; // if",
                 Type("float") + " x = " + Number("1.0") + Keyword(";") + " " + Comment("// if")},
                {"preprocessor row is all comment", "#version 330", Comment("#version 330")},
                {"comment from the first #", "x = 1 # 2 // 3",
                 "x = " + Number("1") + " " + Comment("# 2 // 3")},
                {"numbers and keywords in a comment stay comment", "x = 2; // 3 if",
                 "x = " + Number("2") + Keyword(";") + " " + Comment("// 3 if")},
                {"number needs a word boundary after it", "0.5f", Number("0") + ".5f"},
                {"number needs a word boundary before it", "a1 = .5", "a1 = ." + Number("5")},
                {"type needs a word boundary", "vec3a", "vec3a"},
                {"vector and matrix types", "ivec3 m, mat3x3 n",
                 Type("ivec3") + " m" + Keyword(",") + " " + Type("mat3x3") + " n"},
                {"qualifiers are keywords", "in vec2 uv; out vec4 c",
                 Keyword("in") + " " + Type("vec2") + " uv" + Keyword(";") + " " + Keyword("out") +
                     " " + Type("vec4") + " c"},
                {"uniform sampler", "uniform sampler2D tex;",
                 Keyword("uniform") + " " + Type("sampler2D") + " tex" + Keyword(";")},
                {"built-in functions and variables",
                 "void main() { gl_FragColor = texture(t, gl_FragCoord.xy); }",
                 Type("void") + " " + Builtin("main") + "() { " + Builtin("gl_FragColor") + " = " +
                     Builtin("texture") + "(t" + Keyword(",") + " " + Builtin("gl_FragCoord") +
                     ".xy)" + Keyword(";") + " }"},
                {"separators next to each other", "for(;;)",
                 Keyword("for") + "(" + Keyword(";") + Keyword(";") + ")"},
                // Rows carry no state: a block comment is not recognised.
                {"no block comments", "/* if */", "/* " + Keyword("if") + " */"},
                // ESC is a non-word character, so a word right after one has its
                // boundary; the ESC itself stays for the drawing to read.
                {"ESC before a word",
                 "\x1b"
                 "float",
                 "\x1b" + Type("float")},
                // The pieces return to the leftmost placeholders: the user's SUB
                // shows the comment and the comment's place shows a SUB (display
                // only, the document is untouched).
                {"user's SUB takes the comment", "a\x1a b // c", "a" + Comment("// c") + " b \x1a"},
            });
}

} // namespace
