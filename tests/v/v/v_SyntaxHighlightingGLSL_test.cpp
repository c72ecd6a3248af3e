#include "v/v_SyntaxHighlightingGLSL.h"

#include "qvtest_Growth.h"
#include "v_SyntaxHighlightingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A long row costs what its pieces cost: every rule is one pass over the row.
TEST(SyntaxHighlightingGLSLTest, ALongRowCostsAsMuchAsTheSameTextInShortRows) {
  const std::string unit = "vec3 col = mix(texture(iChannel0, uv).rgb, vec3(0.25, 0.5, 1.0), "
                           "smoothstep(0.0, 1.0, t)) * 2.0; float d = 0.5; ";
  std::string shortRow;
  while (shortRow.size() < 1024)
    shortRow += unit;
  constexpr int kPieces = 32;
  std::string longRow;
  for (int i = 0; i < kPieces; ++i)
    longRow += shortRow;

  v::SyntaxHighlightingGLSL glsl;
  std::string scratch;
  const double ratio = qvtest::GrowthRatio(
      [&] {
        scratch = longRow;
        glsl.Highlight(scratch);
      },
      [&] {
        for (int i = 0; i < kPieces; ++i) {
          scratch = shortRow;
          glsl.Highlight(scratch);
        }
      });
  // Quadratic work would make the long row about 32 times dearer.
  EXPECT_LT(ratio, 4.0);

  // And it is coloured as its pieces are.
  std::string piece = shortRow;
  glsl.Highlight(piece);
  std::string whole = longRow;
  glsl.Highlight(whole);
  std::string pieces;
  for (int i = 0; i < kPieces; ++i)
    pieces += piece;
  EXPECT_EQ(whole, pieces);
}

} // namespace
