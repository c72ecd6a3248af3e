#include "v/v_XMLParser.h"

#include "qvtest_Env.h"
#include "qvtest_Growth.h"

#include "v/v_XML.h"

#include <Poco/DOM/CDATASection.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>

#include <gmock/gmock.h>

#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Poco::XML::Node;
using ::testing::HasSubstr;

std::string Nested(std::size_t depth) {
  return qvtest::Repeat("<e>", depth) + qvtest::Repeat("</e>", depth);
}

// The node types of the root's children, in order, as letters: e element,
// t text, c CDATA, m comment, p processing instruction.
std::string ChildKinds(const Poco::XML::Document &document) {
  std::string kinds;
  const std::map<unsigned short, char> letters = {{Node::ELEMENT_NODE, 'e'},
                                                  {Node::TEXT_NODE, 't'},
                                                  {Node::CDATA_SECTION_NODE, 'c'},
                                                  {Node::COMMENT_NODE, 'm'},
                                                  {Node::PROCESSING_INSTRUCTION_NODE, 'p'}};
  for (const Node *n = document.documentElement()->firstChild(); n; n = n->nextSibling()) {
    const auto letter = letters.find(n->nodeType());
    kinds += letter != letters.end() ? letter->second : '?';
  }
  return kinds;
}

TEST(XMLParser, BuildsTheTreeReadersWalk) {
  v::XMLParser parser;
  Poco::AutoPtr<Poco::XML::Document> document =
      parser.Parse("<?xml version='1.0' encoding='UTF-8'?><r a='1' b='&lt;2&gt;'>one &amp; "
                   "two<![CDATA[x]]]]><![CDATA[>y]]> <!--note--><?pi data?><k/><![CDATA[]]></r>");
  ASSERT_FALSE(document.isNull()) << parser.GetError();
  const Poco::XML::Element *root = document->documentElement();
  EXPECT_EQ(root->nodeName(), "r");
  EXPECT_EQ(root->getAttribute("a"), "1");
  EXPECT_EQ(root->getAttribute("b"), "<2>");
  // Text pieces become one node, adjacent sections one section, and an
  // empty section stays a node.
  EXPECT_EQ(ChildKinds(*document), "tctmpec");
  EXPECT_EQ(root->firstChild()->nodeValue(), "one & two");
  EXPECT_EQ(root->firstChild()->nextSibling()->nodeValue(), "x]]>y");
  EXPECT_EQ(root->lastChild()->nodeValue(), "");
  std::string text;
  ASSERT_TRUE(v::XMLGetElementText(root, text));
  EXPECT_EQ(text, "one & twox]]>y ");
}

TEST(XMLParser, NestingIsBoundedWhileParsing) {
  const struct {
    std::size_t maxDepth;
    std::string text;
    bool parses;
  } cases[] = {
      {v::XMLParser::kDefaultMaxDepth, Nested(256), true},
      {v::XMLParser::kDefaultMaxDepth, Nested(257), false},
      // Far past what a recursive release of the tree survives.
      {v::XMLParser::kDefaultMaxDepth, Nested(400000), false},
      {v::XMLParser::kDefaultMaxDepth, qvtest::Repeat("<e>", 400000), false},
      {2, "<a><b/></a>", true},
      {2, "<a><b><c/></b></a>", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + " ... at most " + std::to_string(c.maxDepth));
    v::XMLParser parser;
    parser.SetMaxDepth(c.maxDepth);
    EXPECT_EQ(parser.Parse(c.text).isNull(), !c.parses);
    if (!c.parses) {
      EXPECT_EQ(parser.GetError(),
                "elements nested deeper than " + std::to_string(c.maxDepth) + " levels");
    }
  }
}

// Each case fed in one call: a parser fed in small pieces (4 KiB, as the
// library's own parser did) scans a token that spans them again for each
// piece, so these took seconds to minutes. An 8 MiB token is parsed against
// 32 documents whose tokens are a 32nd as long, the same bytes in all, in
// the same run: linear work costs about the same, quadratic work about ten
// times more, in any build (the sanitizers' makes both several times
// dearer) and on any load. Every parse starts with the memory the earlier
// ones freed given back to the system: faulting fresh pages in costs more
// than parsing them on a virtual machine, and a long token's parse would
// pay for that alone while the small ones reuse what the last one freed.
TEST(XMLParser, LongTokensCostLinearTime) {
  constexpr int kPieces = 32;
  const std::size_t length = std::size_t(8) << 20;
  const std::string longFill(length, 'x');
  const std::string shortFill(length / kPieces, 'x');
  const std::function<std::string(const std::string &)> cases[] = {
      [](const std::string &fill) { return "<r a='" + fill + "'/>"; },
      [](const std::string &fill) { return "<r><!--" + fill + "--></r>"; },
      [](const std::string &fill) { return "<r><![CDATA[" + fill + "]]></r>"; },
      [](const std::string &fill) { return "<r>" + fill + "</r>"; },
      [](const std::string &fill) { return "<r " + fill + "='1'/>"; },
  };
  for (const auto &make : cases) {
    const std::string longText = make(longFill);
    const std::string shortText = make(shortFill);
    SCOPED_TRACE(longText.substr(0, 16));
    v::XMLParser parser;
    int parsed = 0;
    const auto parse = [&](const std::string &text) {
      malloc_trim(0);
      parsed += parser.Parse(text).isNull() ? 0 : 1;
    };
    constexpr int kRuns = 3;
    const double ratio = qvtest::GrowthRatio([&] { parse(longText); },
                                             [&] {
                                               for (int i = 0; i < kPieces; ++i)
                                                 parse(shortText);
                                             },
                                             kRuns);
    EXPECT_EQ(parsed, kRuns * (1 + kPieces)) << parser.GetError();
    EXPECT_LT(ratio, 4.0);
  }
}

TEST(XMLParser, RefusalsSayWhy) {
  const struct {
    const char *name;
    std::string text;
    bool acceptDocumentType;
    std::string error;
  } cases[] = {
      {"empty", "", false, "no element found (line 1, column 0)"},
      {"unclosed", "<a>\n<b></a>", false, "mismatched tag (line 2, column 5)"},
      {"control byte", "<a>\x01</a>", false, "not well-formed (invalid token) (line 1, column 3)"},
      {"document type", "<!DOCTYPE a><a/>", false, "document type declarations are not accepted"},
      {"document type after a comment", "<!-- c --><!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", false,
       "document type declarations are not accepted"},
      {"undeclared entity", "<a>&e;</a>", false, "undefined entity (line 1, column 3)"},
      {"unknown encoding", "<?xml version='1.0' encoding='no-such'?><a/>", false,
       "unknown encoding (line 1, column 30)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    v::XMLParser parser;
    parser.SetAcceptDocumentType(c.acceptDocumentType);
    EXPECT_TRUE(parser.Parse(c.text).isNull());
    EXPECT_EQ(parser.GetError(), c.error);
  }
}

TEST(XMLParser, AnAcceptedDocumentTypeExpandsItsOwnEntitiesOnly) {
  v::XMLParser parser;
  parser.SetAcceptDocumentType(true);
  Poco::AutoPtr<Poco::XML::Document> document =
      parser.Parse("<!DOCTYPE a [<!ENTITY e 'inner'>]><a>&e;</a>");
  ASSERT_FALSE(document.isNull()) << parser.GetError();
  EXPECT_EQ(document->documentElement()->innerText(), "inner");

  EXPECT_TRUE(
      parser.Parse("<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><a>&e;</a>").isNull());
  EXPECT_THAT(parser.GetError(), HasSubstr("external entity"));

  // Expansion that grows without bound is stopped by expat's guard.
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 'lol'>";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '" +
              qvtest::Repeat("&l" + std::to_string(i - 1) + ";", 10) + "'>";
  }
  laughs += "]><a>&l9;</a>";
  EXPECT_TRUE(parser.Parse(laughs).isNull());
}

TEST(XMLParser, EncodingsBeyondExpatsOwnComeFromPoco) {
  v::XMLParser parser;
  Poco::AutoPtr<Poco::XML::Document> document =
      parser.Parse("<?xml version='1.0' encoding='windows-1252'?><a>\x80\xE9</a>");
  ASSERT_FALSE(document.isNull()) << parser.GetError();
  EXPECT_EQ(document->documentElement()->innerText(), "\xE2\x82\xAC\xC3\xA9");
}

} // namespace
