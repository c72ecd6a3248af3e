#include "v/v_SyntaxHighlighting.h"

#include "qvtest_LogCapture.h"
#include "v_SyntaxHighlightingTestSupport.h"

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using shtest::Show;

// Opens the engine's protected steps to the tests; its own Highlight runs
// steps given by the test inside the error guard.
class Engine : public v::SyntaxHighlighting {
public:
  using SyntaxHighlighting::Extract;
  using SyntaxHighlighting::Restore;
  using SyntaxHighlighting::Substitute;

  Engine() { mName = "Test"; }
  void Highlight(std::string &line) override {
    RunGuarded(line, [this](std::string &row) { mSteps(row); });
  }
  std::function<void(std::string &)> mSteps;
};

const std::string kSub = "\x1a";

TEST(SyntaxHighlightingTest, MarkupSequences) {
  EXPECT_EQ(v::SyntaxHighlighting::kPlaceholder, "\x1a");
  EXPECT_EQ(v::SyntaxHighlighting::kColorClosing, "\x1b"
                                                  "c\x1b");
  // The digits keep the case they are given in.
  EXPECT_EQ(v::SyntaxHighlighting::ColorOpening("66D9EFFF"), "\x1b"
                                                             "c66D9EFFF\x1b");
  EXPECT_EQ(v::SyntaxHighlighting::ColorOpening("ee61c9ff"), "\x1b"
                                                             "cee61c9ff\x1b");
  const std::string colorTemplate = v::SyntaxHighlighting::ColorTemplate("ffff00ff", "$1");
  EXPECT_EQ(colorTemplate, "\x1b"
                           "cffff00ff\x1b$1\x1b"
                           "c\x1b");
  EXPECT_EQ(colorTemplate.size(), 16u);
}

struct ExtractCase {
  const char *name;
  const char *pattern;
  std::string row;
  std::string expectedRow;
  std::vector<std::string> expectedPieces;
};

TEST(SyntaxHighlightingTest, ExtractCutsEveryMatchLeftToRight) {
  const ExtractCase cases[] = {
      {"empty row", "(--.*)$", "", "", {}},
      {"no match", "(--.*)$", "local x", "local x", {}},
      {"match to the end of the row", "(--.*)$", "x -- a -- b", "x " + kSub, {"-- a -- b"}},
      {"every match, in order",
       R"re((\'.*?\'|\".*?\"))re",
       "'a' .. \"b\" .. 'c'",
       kSub + " .. " + kSub + " .. " + kSub,
       {"'a'", "\"b\"", "'c'"}},
      {"whole row", R"re((\#|//)(.*)$)re", "#version 330", kSub, {"#version 330"}},
      {"a user's placeholder stays",
       R"re((\#|//)(.*)$)re",
       kSub + " // c",
       kSub + " " + kSub,
       {"// c"}},
      // A pattern that can match nothing would insert placeholders forever.
      {"empty match stops", "x*", "abc", "abc", {}},
  };
  for (const ExtractCase &c : cases) {
    Poco::RegularExpression pattern(c.pattern, 0, true);
    std::string row = c.row;
    std::vector<std::string> pieces;
    Engine::Extract(row, pattern, pieces);
    EXPECT_EQ(row, c.expectedRow) << c.name << ": " << Show(row);
    EXPECT_EQ(pieces, c.expectedPieces) << c.name;
  }
}

TEST(SyntaxHighlightingTest, ExtractAppendsToTheGivenList) {
  Poco::RegularExpression pattern("(--.*)$", 0, true);
  std::vector<std::string> pieces{"earlier"};
  std::string row = "a -- b";
  Engine::Extract(row, pattern, pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"earlier", "-- b"}));
}

struct RestoreCase {
  const char *name;
  std::string row;
  std::vector<std::string> pieces;
  std::string expected;
};

TEST(SyntaxHighlightingTest, RestoreFillsPlaceholdersInOrder) {
  const RestoreCase cases[] = {
      {"no pieces", "a" + kSub, {}, "a" + kSub},
      {"left to right", kSub + "-" + kSub, {"A", "B"}, "<A>-<B>"},
      {"placeholders beside markup",
       "\x1b"
       "c\x1b" +
           kSub,
       {"A"},
       "\x1b"
       "c\x1b<A>"},
      // The search resumes at the start of the text just inserted, so a
      // placeholder inside a restored piece takes the next piece.
      {"placeholder inside a piece", kSub + "-" + kSub, {"x" + kSub, "B"}, "<x<B>>-" + kSub},
      {"more pieces than placeholders", "a" + kSub, {"A", "B"}, "a<A>"},
  };
  for (const RestoreCase &c : cases) {
    std::string row = c.row;
    Engine::Restore(row, c.pieces, "<", ">");
    EXPECT_EQ(row, c.expected) << c.name << ": " << Show(row);
  }
}

struct SubstituteCase {
  const char *name;
  const char *pattern;
  const char *replacement;
  std::string row;
  std::string expected;
};

TEST(SyntaxHighlightingTest, SubstituteExpandsGroupsAndNeverRescansItsOutput) {
  const SubstituteCase cases[] = {
      {"$0 is the whole match", "[0-9]+", "[$0]", "a 12 b 3", "a [12] b [3]"},
      {"$1 and $2 are the groups", "(a)(b)", "$2$1$0", "xab", "xbaab"},
      {"output that matches again is not re-scanned", "a", "aa", "aaa", "aaaaaa"},
      {"matching resumes right after the replacement", "(ab)", "<$1>", "abab", "<ab><ab>"},
      {"no match leaves the row", "z", "[$0]", "abc", "abc"},
  };
  for (const SubstituteCase &c : cases) {
    Poco::RegularExpression pattern(c.pattern, 0, true);
    std::string row = c.row;
    Engine::Substitute(row, pattern, c.replacement);
    EXPECT_EQ(row, c.expected) << c.name;
  }
}

TEST(SyntaxHighlightingTest, LibraryErrorLeavesTheRowUncolouredAndIsLogged) {
  v::Log::SetDebugLogging(true);
  qvtest::LogCapture::Get().Clear();
  Engine engine;
  engine.mSteps = [](std::string &row) {
    row += "\x1b"
           "c\x1b";
    throw Poco::RegularExpressionException("PCRE error -8");
  };
  std::string row = "float x;";
  EXPECT_NO_THROW(engine.Highlight(row));
  EXPECT_EQ(row, "float x;");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "SyntaxHighlighting::Highlight: Test: row left uncoloured"));
  v::Log::SetDebugLogging(false);
}

} // namespace
