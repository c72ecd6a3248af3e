#include "v/v_SyntaxHighlightingSPV.h"

#include "v_SyntaxHighlightingTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace shtest;

TEST(SyntaxHighlightingSPVTest, Name) {
  EXPECT_EQ(v::SyntaxHighlightingSPV().GetName(), "SPV");
}

TEST(SyntaxHighlightingSPVTest, Rows) {
  v::SyntaxHighlightingSPV spv;
  ExpectHighlighted(
      spv, {
               {"empty row", "", ""},
               {"no rule matches", "%x = %y", "%x = %y"},
               {"instruction and numbers", "%int = OpTypeInt 32 1",
                "%int = " + Builtin("OpTypeInt") + " " + Number("32") + " " + Number("1")},
               // The word boundary after "std" lets the number rule take the dot
               // as a decimal point.
               {"extended instruction set name", "%1 = OpExtInstImport \"GLSL.std.450\"",
                "%" + Number("1") + " = " + Builtin("OpExtInstImport") + " \"" + Keyword("GLSL") +
                    ".std" + Number(".450") + "\""},
               {"a semicolon starts no comment", "; Version: 1.0", "; Version: " + Number("1.0")},
               {"keyword operand", "OpCapability Shader",
                Builtin("OpCapability") + " " + Keyword("Shader")},
               {"enumerants and a keyword", "OpMemoryModel Logical GLSL450",
                Builtin("OpMemoryModel") + " " + Type("Logical") + " " + Keyword("GLSL450")},
               {"comment", "OpDecorate %v Location 0 // c",
                Builtin("OpDecorate") + " %v " + Type("Location") + " " + Number("0") + " " +
                    Comment("// c")},
           });
}

// The instruction rule backtracks once per character over a run without a
// word boundary, so a row of this length exceeds the library's match limit.
TEST(SyntaxHighlightingSPVTest, RowPastTheMatchLimitStaysUncoloured) {
  v::SyntaxHighlightingSPV spv;
  const std::string original = "1 Op" + std::string(12'000'000, '!');
  std::string row = original;
  EXPECT_NO_THROW(spv.Highlight(row));
  EXPECT_TRUE(row == original) << "row changed, now " << row.size() << " bytes";
}

} // namespace
