/*
 * These tests pin down how the XML readers and writers treat text, mostly through tables of input
 * and expected result. A reader test wraps a snippet in a small document, parses it, starts the
 * output at a known value and checks both the returned flag and whether that value was replaced or
 * left alone. Writer tests compare the exact text produced, or parse it again and pass it back
 * through the readers. The number tables run a second time under a global locale with a decimal
 * comma, which a scoped object installs and removes, so that locale must be in place before the
 * texts are produced.
 */
#include "v/v_XML.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Poco::XML::Element;

// A parsed document that stays alive as long as the elements taken from it.
class Doc {
public:
  // Poco throws on text that is not well-formed, so a broken snippet ends the test with an
  // exception instead of leaving an empty document. The returned document already carries one
  // reference, which the AutoPtr takes over without adding another.
  explicit Doc(const std::string &xml) {
    Poco::XML::DOMParser parser;
    doc_ = parser.parseString(xml);
  }
  // The element belongs to the document and is not reference-counted for the caller, so the
  // pointer is valid only while this object lives.
  Element *Root() const { return doc_->documentElement(); }
  // Finds the first direct child of the root with this name, or null when there is none.
  Element *Child(const std::string &name) const { return Root()->getChildElement(name); }

private:
  Poco::AutoPtr<Poco::XML::Document> doc_;
};

// The text between the tags of a one-element document, "" when empty.
std::string ElementDoc(const std::string &text) {
  // The text is pasted in unescaped, so cases can hold CDATA, comments or child elements, and must
  // be well-formed themselves.
  return "<e>" + text + "</e>";
}

// The text sits raw between single quotes, so it must not contain a single quote, '<' or a bare
// '&'. XML turns a literal tab in an attribute into a space, so "\t42" reaches the attribute
// readers as " 42", while the element form keeps the tab.
std::string AttributeDoc(const std::string &text) {
  return "<e a='" + text + "'/>";
}

// Formats numbers with ',' as decimal point and '.' grouping every three
// digits, as a desktop locale of many languages does.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds one char of value 3, a group size and not the digit '3'. The last size
  // repeats, so 1234567 comes out as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// Installs the comma locale as the global C++ locale while it lives.
class ScopedCommaLocale {
public:
  // std::locale::global returns the locale it replaces, which is kept for the destructor. The new
  // locale owns the facet and deletes it. Streams created from here on pick up the comma rules,
  // while existing streams keep the locale they had.
  ScopedCommaLocale()
      : old_(std::locale::global(std::locale(std::locale::classic(), new CommaPunct))) {}
  // Runs at the end of the scope, also when a failed ASSERT returns early, so later tests don't
  // inherit the comma. The object has to be a named local, since a temporary would restore the old
  // locale at once.
  ~ScopedCommaLocale() { std::locale::global(old_); }

private:
  std::locale old_;
};

// ---------------------------------------------------------------------------
// Reading rules

struct IntCase {
  std::string text;
  // An empty optional means that the reader must return false and leave its output untouched.
  std::optional<std::int32_t> asSigned;
  std::optional<std::uint32_t> asUnsigned;
};

// Leading blanks are skipped but a trailing one makes the text fail, and commas are dropped, so
// "1,000" is 1000. A sign or comma without digits reads as 0, except that the unsigned readers
// refuse any text here with a minus: "-1" fails instead of wrapping to 4294967295. Values one past
// the limit, such as 2147483648 for signed, fail too.
TEST(XMLReaders, IntegerRuleInAttributesAndElements) {
  const IntCase cases[] = {
      {"42", 42, 42u},
      {" 42", 42, 42u},
      {"\t42", 42, 42u},
      {"42 ", std::nullopt, std::nullopt},
      {"1,000", 1000, 1000u},
      {"+5", 5, 5u},
      {"1.5", std::nullopt, std::nullopt},
      {"-1", -1, std::nullopt},
      {"-", 0, std::nullopt},
      {",", 0, 0u},
      {"+", 0, 0u},
      {"4294967295", std::nullopt, 4294967295u},
      {"4294967296", std::nullopt, std::nullopt},
      {"2147483648", std::nullopt, 2147483648u},
      {"2147483647", 2147483647, 2147483647u},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {" ", std::nullopt, std::nullopt},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const Doc attr(AttributeDoc(c.text));
    const Doc elem(ElementDoc(c.text));
    // No row expects -77, so a reader that stores something before failing can't go unnoticed. The
    // value_or calls below then cover both outcomes: the parsed number on success, the sentinel on
    // failure.
    const std::int32_t sentinel = -77;
    std::int32_t i1 = sentinel, i2 = sentinel;
    EXPECT_EQ(v::XMLGetAttributeInt(attr.Root(), "a", i1), c.asSigned.has_value());
    EXPECT_EQ(v::XMLGetElementInt(elem.Root(), i2), c.asSigned.has_value());
    EXPECT_EQ(i1, c.asSigned.value_or(sentinel));
    EXPECT_EQ(i2, c.asSigned.value_or(sentinel));

    const std::uint32_t usentinel = 77;
    std::uint32_t u1 = usentinel, u2 = usentinel;
    EXPECT_EQ(v::XMLGetAttributeUInt(attr.Root(), "a", u1), c.asUnsigned.has_value());
    EXPECT_EQ(v::XMLGetElementUInt(elem.Root(), u2), c.asUnsigned.has_value());
    EXPECT_EQ(u1, c.asUnsigned.value_or(usentinel));
    EXPECT_EQ(u2, c.asUnsigned.value_or(usentinel));
  }
}

struct FloatCase {
  std::string text;
  // Held as double for both precisions; the float checks narrow it before comparing.
  std::optional<double> value;
};

// The comma is dropped and is not a decimal point, so "1,5" is 15. Unlike the integer rule,
// trailing blanks are accepted, and so is an 'f' suffix. A number too small for a double becomes
// 0, while one too large is refused, as are infinities, NaN and hexadecimal.
TEST(XMLReaders, FloatingPointRuleInAttributesAndElements) {
  const FloatCase cases[] = {
      {"1.5", 1.5},
      {"1,5", 15.0},
      {"1.5f", 1.5},
      {"1e3", 1000.0},
      {"-0.25", -0.25},
      {" 2 ", 2.0},
      // Not empty before trimming, so it reads as 0.
      {" ", 0.0},
      {"1e-400", 0.0},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5e", std::nullopt},
  };
  for (const FloatCase &c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const Doc attr(AttributeDoc(c.text));
    const Doc elem(ElementDoc(c.text));
    // Every reader, the double ones included, leaves its output alone when
    // the text does not read.
    float f1 = 7.0f, f2 = 7.0f;
    // 7 appears in no row and is exact in both float and double, so the untouched value can be
    // compared with == in either type.
    double d1 = 7.0, d2 = 7.0;
    EXPECT_EQ(v::XMLGetAttributeFloat(attr.Root(), "a", f1), c.value.has_value());
    EXPECT_EQ(v::XMLGetElementFloat(elem.Root(), f2), c.value.has_value());
    EXPECT_EQ(v::XMLGetAttributeDouble(attr.Root(), "a", d1), c.value.has_value());
    EXPECT_EQ(v::XMLGetElementDouble(elem.Root(), d2), c.value.has_value());
    EXPECT_EQ(f1, static_cast<float>(c.value.value_or(7.0)));
    EXPECT_EQ(f2, static_cast<float>(c.value.value_or(7.0)));
    EXPECT_EQ(d1, c.value.value_or(7.0));
    EXPECT_EQ(d2, c.value.value_or(7.0));
  }
}

// 0.1 has no exact binary form, so its nearest float and nearest double differ. The exact
// comparisons show that each reader delivers the closest value of its own type.
TEST(XMLReaders, FloatReadersNarrowToTheNearestFloat) {
  const Doc elem(ElementDoc("0.1"));
  float f = 0.0f;
  double d = 0.0;
  ASSERT_TRUE(v::XMLGetElementFloat(elem.Root(), f));
  ASSERT_TRUE(v::XMLGetElementDouble(elem.Root(), d));
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(d, 0.1);
}

// A number within the double range but beyond the float range has no float
// to narrow to: the float readers refuse it instead of storing an infinity
// (which the writers would save as text no reader takes back), while the
// double readers take it.
TEST(XMLReaders, FloatReadersRefuseNumbersBeyondTheFloatRange) {
  // The largest float is about 3.40282347e38, so 3.5e38 lies just above it and 1e40 far above, yet
  // both are well inside the double range.
  for (const std::string text : {"1e40", "-1e40", "3.5e38"}) {
    SCOPED_TRACE(text);
    const Doc attr(AttributeDoc(text));
    const Doc elem(ElementDoc(text));
    float f1 = 7.0f, f2 = 7.0f;
    double d = 7.0;
    EXPECT_FALSE(v::XMLGetAttributeFloat(attr.Root(), "a", f1));
    EXPECT_FALSE(v::XMLGetElementFloat(elem.Root(), f2));
    EXPECT_EQ(f1, 7.0f);
    EXPECT_EQ(f2, 7.0f);
    EXPECT_TRUE(v::XMLGetElementDouble(elem.Root(), d));
    EXPECT_EQ(d, std::stod(text));
  }
  // The largest float still reads.
  const Doc largest(ElementDoc("3.40282e+38"));
  // This is the largest float rounded to six significant digits, the precision the writers use.
  // The rounding goes down, so the text stays within range.
  float f = 0.0f;
  EXPECT_TRUE(v::XMLGetElementFloat(largest.Root(), f));
  EXPECT_EQ(f, 3.40282e+38f);
}

struct BoolCase {
  std::string text;
  std::optional<bool> value;
};

// Words match in any letter case but must have no blanks around them. Numbers are true when not
// zero and may have a leading blank or commas: "1,0" reads as 10 and is therefore true. Hence " 1"
// succeeds where " true" fails.
TEST(XMLReaders, BooleanRuleInAttributesAndElements) {
  const BoolCase cases[] = {
      {"Yes", true},
      {"OFF", false},
      {"true", true},
      {"on", true},
      {"No", false},
      {"FALSE", false},
      {"2", true},
      {"0", false},
      {"-1", true},
      {"1,0", true},
      {" 1", true},
      {"y", std::nullopt},
      {" true", std::nullopt},
      {"true ", std::nullopt},
      {"maybe", std::nullopt},
  };
  for (const BoolCase &c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const Doc attr(AttributeDoc(c.text));
    const Doc elem(ElementDoc(c.text));
    // A bool has no spare value to act as a sentinel. Starting from both values exposes a reader
    // that stores on failure: one that wrote false for "maybe" would pass from false but not from
    // true.
    for (bool start : {false, true}) {
      bool b1 = start, b2 = start;
      EXPECT_EQ(v::XMLGetAttributeBool(attr.Root(), "a", b1), c.value.has_value());
      EXPECT_EQ(v::XMLGetElementBool(elem.Root(), b2), c.value.has_value());
      EXPECT_EQ(b1, c.value.value_or(start));
      EXPECT_EQ(b2, c.value.value_or(start));
    }
  }
}

TEST(XMLReaders, EmptyOrMissingAttributeFailsEveryReader) {
  // Attribute a is present but empty and "missing" does not exist; the readers must treat the two
  // alike. Attribute s shows that a string value keeps its outer blanks.
  const Doc doc("<e a='' s=' x y '/>");
  for (const char *name : {"a", "missing"}) {
    SCOPED_TRACE(name);
    std::int32_t i = 3;
    std::uint32_t u = 3;
    float f = 3;
    double d = 3;
    bool b = true;
    std::string s = "kept";
    EXPECT_FALSE(v::XMLGetAttributeInt(doc.Root(), name, i));
    EXPECT_FALSE(v::XMLGetAttributeUInt(doc.Root(), name, u));
    EXPECT_FALSE(v::XMLGetAttributeFloat(doc.Root(), name, f));
    EXPECT_FALSE(v::XMLGetAttributeDouble(doc.Root(), name, d));
    EXPECT_FALSE(v::XMLGetAttributeBool(doc.Root(), name, b));
    EXPECT_FALSE(v::XMLGetAttributeString(doc.Root(), name, s));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(u, 3u);
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(d, 3.0);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "kept");
  }
  std::string s;
  EXPECT_TRUE(v::XMLGetAttributeString(doc.Root(), "s", s));
  EXPECT_EQ(s, " x y ");
}

// A null element is an ordinary failure, not a crash, so the null that getChildElement gives for
// an absent child can be handed straight to these readers. The list function answers with an empty
// list.
TEST(XMLReaders, NullElementFailsEveryReader) {
  std::int32_t i = 3;
  std::uint32_t u = 3;
  float f = 3;
  double d = 3;
  bool b = true;
  std::string s = "kept";
  v::GUIAlignment alignment{1, 1};
  v::GUISizeMode sizeMode{1, 1, 2, 2};
  glm::vec4 color(0.5f);
  glm::vec2 pair(0.5f);
  glm::mat2 matrix(2.0f);
  EXPECT_FALSE(v::XMLGetAttributeInt(nullptr, "a", i));
  EXPECT_FALSE(v::XMLGetAttributeString(nullptr, "a", s));
  EXPECT_FALSE(v::XMLGetElementInt(nullptr, i));
  EXPECT_FALSE(v::XMLGetElementUInt(nullptr, u));
  EXPECT_FALSE(v::XMLGetElementFloat(nullptr, f));
  EXPECT_FALSE(v::XMLGetElementDouble(nullptr, d));
  EXPECT_FALSE(v::XMLGetElementBool(nullptr, b));
  EXPECT_FALSE(v::XMLGetElementText(nullptr, s));
  EXPECT_FALSE(v::XMLGetAlignment(nullptr, alignment));
  EXPECT_FALSE(v::XMLGetSizeMode(nullptr, sizeMode));
  EXPECT_FALSE(v::XMLGetColor(nullptr, color));
  EXPECT_FALSE(v::XMLGetElementValue(nullptr, pair));
  EXPECT_FALSE(v::XMLGetElementValue(nullptr, matrix));
  EXPECT_TRUE(v::XMLGetChildElements(nullptr, "x").empty());
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(alignment, (v::GUIAlignment{1, 1}));
  EXPECT_EQ(pair, glm::vec2(0.5f));
  EXPECT_EQ(matrix, glm::mat2(2.0f));
}

// The number readers see the first child node only, and only text or CDATA.
TEST(XMLReaders, NumberReadersReadTheFirstTextChildOnly) {
  struct Case {
    std::string inner;
    std::optional<std::int32_t> value;
  };
  // The comment in "5<!-- 6 -->7" splits the text into two nodes, so the result is 5 and not 57.
  // When a comment or an element comes first, as in "<!--5-->7", the read fails even though a
  // number follows.
  const Case cases[] = {
      {"<![CDATA[12]]>", 12},      {"5<!-- 6 -->7", 5},         {"5<x>6</x>", 5},
      {"<!--5-->7", std::nullopt}, {"<x>5</x>7", std::nullopt}, {"", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    const Doc doc(ElementDoc(c.inner));
    std::int32_t i = -1;
    EXPECT_EQ(v::XMLGetElementInt(doc.Root(), i), c.value.has_value());
    EXPECT_EQ(i, c.value.value_or(-1));
  }
}

// Unlike the number readers, this one joins text and CDATA from the whole subtree and skips
// comments. An element without text still succeeds, and "old" must then be replaced by an empty
// string.
TEST(XMLReaders, ElementTextIsAllDescendantTextUntrimmed) {
  struct Case {
    std::string inner;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"  a b  ", "  a b  "},
      {"a<![CDATA[<b>]]>c", "a<b>c"},
      {"a<x>b<y>c</y></x><!--no-->d<z/>e", "abcde"},
      {"&lt;&amp;", "<&"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    // The sibling after e checks that collecting stops at the end of the element and does not run
    // on through the document.
    const Doc doc("<r>" + ElementDoc(c.inner) + "<after>not mine</after></r>");
    std::string text = "old";
    EXPECT_TRUE(v::XMLGetElementText(doc.Child("e"), text));
    EXPECT_EQ(text, c.text);
  }
}

TEST(XMLReaders, ChildElementsAreDirectChildrenWithTheExactName) {
  // P differs only in letter case and the p inside q is a grandchild, so neither may be listed.
  const Doc doc("<r><p i='1'/><P i='x'/>text<q><p i='n'/></q><!--c--><p i='2'/></r>");
  const auto elements = v::XMLGetChildElements(doc.Root(), "p");
  // Stops the test on a wrong count, because the lines below index the list.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0]->getAttribute("i"), "1");
  EXPECT_EQ(elements[1]->getAttribute("i"), "2");
  EXPECT_TRUE(v::XMLGetChildElements(doc.Root(), "none").empty());
}

TEST(XMLReaders, DescendantElementsComeInDocumentOrderAtEveryDepth) {
  // A matching element does not end the search beneath it: p 2 lies in p 1, and p 3 lies deeper
  // still. A parent comes before its descendants, which gives the order 1 to 5.
  const Doc doc("<r><p i='1'><p i='2'><x><p i='3'/></x></p></p><P i='x'/>"
                "<q><p i='4'/></q><!--<p i='c'/>--><p i='5'/></r>");
  std::vector<std::string> order;
  for (const Element *element : v::XMLGetDescendantElements(doc.Root(), "p")) {
    order.push_back(element->getAttribute("i"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Below the given node only: its siblings and the node itself are left out.
  const Element *q = doc.Child("q");
  ASSERT_EQ(v::XMLGetDescendantElements(q, "p").size(), 1u);
  // The node passed here is p 4 itself. It matches by name, but nothing lies below it, so the list
  // is empty.
  EXPECT_EQ(v::XMLGetDescendantElements(q->firstChild(), "p").size(), 0u);
  EXPECT_TRUE(v::XMLGetDescendantElements(nullptr, "p").empty());
}

// ---------------------------------------------------------------------------
// Alignment, size mode and colour

TEST(XMLReaders, AlignmentWords) {
  struct Case {
    std::string inner;
    bool ok;
    v::GUIAlignment result;
  };
  const v::GUIAlignment start{3, 3};
  // The first number is horizontal, the second vertical: 0 is none, 1 left or top, 2 center or
  // middle, 3 right or bottom. Case and outer blanks don't matter. A tag that is present counts as
  // success even if its word is empty or belongs to the other axis, so TOP in h stores 0. An
  // absent tag leaves its number alone, and the call fails only when both are absent.
  const Case cases[] = {
      {"<h>left</h><v>Bottom</v>", true, {1, 3}},
      {"<h>CENTER</h><v>middle</v>", true, {2, 2}},
      {"<h> LEFT</h>", true, {0, 3}},
      {"<h>Left </h>", true, {0, 3}},
      {"<h></h>", true, {0, 3}},
      {"<h>NONE</h>", true, {0, 3}},
      {"<h>TOP</h>", true, {0, 3}},
      {"<v>TOP</v>", true, {3, 1}},
      {"<h>C<![CDATA[ENTER]]></h>", true, {2, 3}},
      {"<x>LEFT</x>", false, start},
      {" ", false, start},
      {"", false, start},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    const Doc doc(ElementDoc(c.inner));
    v::GUIAlignment alignment = start;
    EXPECT_EQ(v::XMLGetAlignment(doc.Root(), alignment), c.ok);
    EXPECT_EQ(alignment, c.result);
  }
}

TEST(XMLReaders, SizeModeKeepsAWeightThatDoesNotParse) {
  struct Case {
    std::string inner;
    bool ok;
    v::GUISizeMode result;
  };
  const v::GUISizeMode start{1, 1, 5, 6};
  // The fields are horizontal mode, vertical mode, horizontal weight and vertical weight. An
  // unknown mode word stores 0 and counts as success, but a weight that does not parse keeps its
  // old value and does not count. So "FILL" with weight "heavy" succeeds with weight 5 kept, while
  // two bad weights alone fail.
  const Case cases[] = {
      {"<h>fill</h><v>WRAP</v><hw>2</hw><vw>0.5</vw>", true, {2, 3, 2, 0.5f}},
      {"<h>FILL</h><hw>heavy</hw>", true, {2, 1, 5, 6}},
      {"<vw>3</vw>", true, {1, 1, 5, 3}},
      {"<hw>x</hw><vw></vw>", false, start},
      {"<v>stretch</v>", true, {1, 0, 5, 6}},
      {"", false, start},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    const Doc doc(ElementDoc(c.inner));
    v::GUISizeMode mode = start;
    EXPECT_EQ(v::XMLGetSizeMode(doc.Root(), mode), c.ok);
    EXPECT_EQ(mode, c.result);
  }
}

TEST(XMLReaders, ColorStoresTheChannelsThatParse) {
  struct Case {
    std::string inner;
    bool ok;
    glm::vec4 result;
  };
  const glm::vec4 start(0.5f);
  // Channels are independent and one good channel is enough for success: with a at 0 and g
  // unreadable, only alpha changes. Vectors, by contrast, are all or nothing.
  const Case cases[] = {
      {"<r>1</r><g>0</g><b>0.25</b><a>0.75</a>", true, {1, 0, 0.25f, 0.75f}},
      {"<a>0</a><g>bad</g>", true, {0.5f, 0.5f, 0.5f, 0}},
      {"<g>bad</g>", false, start},
      {"", false, start},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    const Doc doc(ElementDoc(c.inner));
    glm::vec4 color = start;
    EXPECT_EQ(v::XMLGetColor(doc.Root(), color), c.ok);
    EXPECT_EQ(color, c.result);
  }
}

// ---------------------------------------------------------------------------
// Vectors and matrices

TEST(XMLElementValue, VectorsNeedEveryComponent) {
  const glm::vec3 start(9.0f);
  struct Case {
    std::string inner;
    bool ok;
    glm::vec3 result;
  };
  // Components are found by tag name, so their order is free and extra tags are ignored. If one is
  // absent or unreadable, none is stored: x and y parse in the failing rows, yet the value stays
  // at 9.
  const Case cases[] = {
      {"<x>1</x><y>2</y><z>3</z>", true, {1, 2, 3}},
      {"<z>3</z><y>2</y><x>1</x><w>4</w><q/>", true, {1, 2, 3}},
      {"<x>1</x><y>2</y>", false, start},
      {"<x>1</x><y>2</y><z>three</z>", false, start},
      {"<x>1</x><y>2</y><z></z>", false, start},
      {"", false, start},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inner);
    const Doc doc(ElementDoc(c.inner));
    glm::vec3 value = start;
    EXPECT_EQ(v::XMLGetElementValue(doc.Root(), value), c.ok);
    EXPECT_EQ(value, c.result);
  }
}

TEST(XMLElementValue, ComponentsFollowTheScalarRules) {
  const Doc ints(ElementDoc("<x>1,000</x><y>2</y>"));
  glm::ivec2 i(0);
  EXPECT_TRUE(v::XMLGetElementValue(ints.Root(), i));
  EXPECT_EQ(i, glm::ivec2(1000, 2));

  const Doc bools(ElementDoc("<x>true</x><y>0</y>"));
  // Both components start as the opposite of the expected result, so each store is visible.
  glm::bvec2 b(false, true);
  EXPECT_TRUE(v::XMLGetElementValue(bools.Root(), b));
  EXPECT_EQ(b, glm::bvec2(true, false));

  const Doc unsignedNegative(ElementDoc("<x>1</x><y>-1</y><z>3</z>"));
  glm::uvec3 u(7u);
  EXPECT_FALSE(v::XMLGetElementValue(unsignedNegative.Root(), u));
  EXPECT_EQ(u, glm::uvec3(7u));

  // 2147483648 is one above the signed limit. It stands in the last component, so the three good
  // ones before it must not be stored either.
  const Doc wide(ElementDoc("<x>1</x><y>2</y><z>3</z><w>2147483648</w>"));
  glm::ivec4 i4(7);
  EXPECT_FALSE(v::XMLGetElementValue(wide.Root(), i4));
  EXPECT_EQ(i4, glm::ivec4(7));
}

TEST(XMLElementValue, MatrixNeedsEveryColumnComplete) {
  const glm::mat3 start(5.0f);
  // The outer tag names the column and the inner tag the row. The middle column lacks its z, which
  // must leave the whole matrix unchanged, including the two complete columns.
  const Doc partial(ElementDoc("<x><x>1</x><y>2</y><z>3</z></x>"
                               "<y><x>4</x><y>5</y></y>"
                               "<z><x>7</x><y>8</y><z>9</z></z>"));
  glm::mat3 m = start;
  EXPECT_FALSE(v::XMLGetElementValue(partial.Root(), m));
  EXPECT_EQ(m, start);

  // The columns stand in the order x, z, y, so a reader that went by position instead of by tag
  // would swap the last two.
  const Doc full(ElementDoc("<x><x>1</x><y>2</y><z>3</z></x>"
                            "<z><x>7</x><y>8</y><z>9</z></z>"
                            "<y><x>4</x><y>5</y><z>6</z></y>"));
  EXPECT_TRUE(v::XMLGetElementValue(full.Root(), m));
  // Columns come first: column 1 is (4, 5, 6).
  EXPECT_EQ(m, glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

// ---------------------------------------------------------------------------
// Writers

std::string Written(const auto &value, const std::string &separator = "") {
  // A new stream takes the global locale in force at the moment of the call, which lets the locale
  // test below reuse this helper unchanged.
  std::ostringstream out;
  v::WriteValueElement("v", value, out, separator);
  return out.str();
}

struct NumberCase {
  std::string written;
  std::string expected;
};

// Golden element texts; the same under a global locale with a decimal comma
// and digit grouping, and on a stream imbued with it.
std::vector<NumberCase> NumberCases() {
  // The table is built anew on each call, so the texts are written under the caller's current
  // locale; a static table would freeze the first one. Floating-point values get six significant
  // digits: 1234567.0f becomes 1.23457e+06 and 100000 stays plain. Integers are written in full
  // and bools as 1 or 0. For vectors the separator follows the opening tag as well as each closing
  // tag.
  return {
      {Written(1.0f), "<v>1</v>"},
      {Written(0.5f), "<v>0.5</v>"},
      {Written(0.1f), "<v>0.1</v>"},
      {Written(6.2831855f), "<v>6.28319</v>"},
      {Written(0.0000001f), "<v>1e-07</v>"},
      {Written(1234567.0f), "<v>1.23457e+06</v>"},
      {Written(100000.0f), "<v>100000</v>"},
      {Written(-0.25f), "<v>-0.25</v>"},
      {Written(1.0000001), "<v>1</v>"},
      {Written(0.0001), "<v>0.0001</v>"},
      {Written(1e300), "<v>1e+300</v>"},
      {Written(std::int32_t{-3}), "<v>-3</v>"},
      {Written(std::int32_t{1234567}), "<v>1234567</v>"},
      {Written(std::uint32_t{4294967295u}), "<v>4294967295</v>"},
      {Written(std::uint64_t{18446744073709551615u}), "<v>18446744073709551615</v>"},
      {Written(true), "<v>1</v>"},
      {Written(false), "<v>0</v>"},
      {Written(glm::vec2(0.5f, 1.0f)), "<v><x>0.5</x><y>1</y></v>"},
      {Written(glm::vec2(0.5f, 1.0f), "\n"), "<v>\n<x>0.5</x>\n<y>1</y>\n</v>\n"},
      {Written(glm::ivec3(-1, 0, 1234567)), "<v><x>-1</x><y>0</y><z>1234567</z></v>"},
      {Written(glm::uvec2(1, 2)), "<v><x>1</x><y>2</y></v>"},
      {Written(glm::bvec2(true, false)), "<v><x>1</x><y>0</y></v>"},
      {Written(glm::vec4(1, 2, 3, 4)), "<v><x>1</x><y>2</y><z>3</z><w>4</w></v>"},
      {Written(glm::mat2(1.0f)), "<v><x><x>1</x><y>0</y></x><y><x>0</x><y>1</y></y></v>"},
      {Written(glm::mat2(1, 2, 3, 4)), "<v><x><x>1</x><y>2</y></x><y><x>3</x><y>4</y></y></v>"},
  };
}

TEST(XMLWriters, NumberTextIsFixed) {
  for (const NumberCase &c : NumberCases())
    EXPECT_EQ(c.written, c.expected);
}

TEST(XMLWriters, NumberTextIgnoresADecimalCommaLocale) {
  // Must come before NumberCases() is called, since the texts are produced inside that call.
  const ScopedCommaLocale comma;
  // The locale is really in force: a fresh stream groups and uses a comma.
  std::ostringstream probe;
  probe << 1234.5;
  ASSERT_EQ(probe.str(), "1.234,5");

  for (const NumberCase &c : NumberCases())
    EXPECT_EQ(c.written, c.expected);

  // A caller's stream that carries the locale does not change the text either.
  std::ostringstream out;
  // A default-constructed std::locale is a copy of the global one, so this puts the comma locale
  // on the stream explicitly.
  out.imbue(std::locale());
  v::WriteValueElement("v", 1234567.0f, out, "");
  v::WriteValueElement("i", std::int32_t{1234567}, out, "");
  EXPECT_EQ(out.str(), "<v>1.23457e+06</v><i>1234567</i>");
}

TEST(XMLWriters, ValuesReadBackRoundedToSixDigits) {
  std::ostringstream out;
  // The written elements are siblings, and a document needs a single root to parse.
  out << "<r>";
  v::WriteValueElement("f", 6.2831855f, out, "\n");
  v::WriteValueElement("d", 1.0000001, out, "\n");
  v::WriteValueElement("m", glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9), out, "\n");
  v::WriteValueElement("u", glm::uvec3(1, 2, 4294967295u), out, "\n");
  v::XMLWriteColor("c", glm::vec4(1, 0.5f, 0.25f, 0), out, "\n");
  out << "</r>";
  const Doc doc(out.str());
  float f = 0;
  double d = 0;
  glm::mat3 m(0.0f);
  glm::uvec3 u(0);
  glm::vec4 c(9.0f);
  EXPECT_TRUE(v::XMLGetElementFloat(doc.Child("f"), f));
  EXPECT_TRUE(v::XMLGetElementDouble(doc.Child("d"), d));
  EXPECT_TRUE(v::XMLGetElementValue(doc.Child("m"), m));
  EXPECT_TRUE(v::XMLGetElementValue(doc.Child("u"), u));
  EXPECT_TRUE(v::XMLGetColor(doc.Child("c"), c));
  // The text was "6.28319", so the float closest to that comes back, not the original 6.2831855f.
  // In the same way 1.0000001 returns as 1, while the unsigned maximum survives because integers
  // are not rounded.
  EXPECT_EQ(f, 6.28319f);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(m, glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_EQ(u, glm::uvec3(1, 2, 4294967295u));
  EXPECT_EQ(c, glm::vec4(1, 0.5f, 0.25f, 0));
}

// Writing infinity or NaN still produces an element. The exact text is not checked, only that
// reading it fails and leaves the outputs at 1 and 2.
TEST(XMLWriters, NonFiniteNumbersAreRejectedOnReading) {
  std::ostringstream out;
  out << "<r>";
  v::WriteValueElement("a", std::numeric_limits<float>::infinity(), out, "");
  v::WriteValueElement("b", std::nan(""), out, "");
  out << "</r>";
  const Doc doc(out.str());
  float a = 1;
  double b = 2;
  EXPECT_FALSE(v::XMLGetElementFloat(doc.Child("a"), a));
  EXPECT_FALSE(v::XMLGetElementDouble(doc.Child("b"), b));
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0);
}

TEST(XMLWriters, ColorAndAlignmentForms) {
  std::ostringstream color;
  v::XMLWriteColor("clearColor", glm::vec4(1, 0.5f, 0, 1), color, "\n");
  EXPECT_EQ(color.str(), "<clearColor>\n<r>1</r>\n<g>0.5</g>\n<b>0</b>\n<a>1</a>\n</clearColor>\n");

  struct Case {
    v::GUIAlignment alignment;
    std::string written;
    v::GUIAlignment readBack;
  };
  // A number outside 0 to 3 is written as NONE, and NONE reads back as 0, so {4, -1} returns as
  // {0, 0} and not as it was.
  const Case cases[] = {
      {{0, 2}, "<al><h>NONE</h><v>MIDDLE</v></al>", {0, 2}},
      {{1, 1}, "<al><h>LEFT</h><v>TOP</v></al>", {1, 1}},
      {{3, 3}, "<al><h>RIGHT</h><v>BOTTOM</v></al>", {3, 3}},
      {{4, -1}, "<al><h>NONE</h><v>NONE</v></al>", {0, 0}},
  };
  for (const Case &c : cases) {
    std::ostringstream out;
    v::XMLWriteAlignment("al", c.alignment, out, "");
    EXPECT_EQ(out.str(), c.written);
    const Doc doc(out.str());
    v::GUIAlignment back{2, 2};
    EXPECT_TRUE(v::XMLGetAlignment(doc.Root(), back));
    EXPECT_EQ(back, c.readBack);
  }
}

TEST(XMLWriters, RemoveControlCharsKeepsTabLineEndsAndHighBytes) {
  std::string all;
  std::string kept;
  // The loop counts in int because char may be signed, and then a byte such as 0xC3 would compare
  // as negative and miss the >= 0x20 test. Of the 256 bytes 29 are dropped; those from 0x80 up
  // must stay, or UTF-8 text would break.
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
    if (byte == 0x09 || byte == 0x0A || byte == 0x0D || byte >= 0x20)
      kept += static_cast<char>(byte);
  }
  EXPECT_EQ(v::XMLRemoveControlChars(all), kept);
  EXPECT_EQ(v::XMLRemoveControlChars(""), "");
}

// Any text written as CDATA reads back as written, less the bytes XML cannot
// hold.
TEST(XMLWriters, CDATATextReadsBackAndCannotOpenMarkup) {
  struct Case {
    std::string value;
    std::string readBack;
  };
  // A "]]>" in the value would end the CDATA section early, so the writer has to break it up, and
  // the element text reader joins the pieces again. Strings with control bytes are given with a
  // length, since building one from a plain literal stops at the first zero byte and would leave
  // just "a".
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a]]>b", "a]]>b"},
      {"]]>", "]]>"},
      {"]]]]>>", "]]]]>>"},
      {"x]]><evil/><![CDATA[y", "x]]><evil/><![CDATA[y"},
      // Dropping the control byte joins a "]]>" that must still be split.
      {std::string("]\x01]>", 4), "]]>"},
      {std::string("a\0b\vc\fd\x1f", 8), "abcd"},
      {"tab\there\nline", "tab\there\nline"},
      // A reader would turn a carriage return into a line feed.
      {"crlf\r\nend\r", "crlf\r\nend\r"},
      {"\r]]>\r", "\r]]>\r"},
      {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xA8",
       "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xA8"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.readBack);
    std::ostringstream out;
    out << "<r>";
    v::XMLWriteCDATAElement("text", c.value, out, "\n");
    out << "</r>";
    const Doc doc(out.str());
    // If the value could close its own element, the "x]]><evil/>" row would change the structure.
    // One text element without an evil child shows that the markup stayed text.
    EXPECT_EQ(v::XMLGetChildElements(doc.Root(), "text").size(), 1u);
    Element *text = doc.Child("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getChildElement("evil"), nullptr);
    std::string back = "old";
    EXPECT_TRUE(v::XMLGetElementText(text, back));
    EXPECT_EQ(back, c.readBack);
  }

  std::ostringstream out;
  // The vertical tab is removed and the tab kept. The separator goes out as given after the
  // closing tag, carriage return included.
  v::XMLWriteCDATAElement("n", std::string("a\vb\tc", 5), out, "\r\n");
  EXPECT_EQ(out.str(), "<n><![CDATA[ab\tc]]></n>\r\n");
}

TEST(XMLWriters, TextElementEscapesMarkup) {
  std::ostringstream out;
  out << "<r>";
  // The control byte is dropped and the markup characters become entities, so the reader returns
  // the original text without that byte.
  v::XMLWriteTextElement("t", "a<b/>&c\x01", out, "");
  out << "</r>";
  EXPECT_EQ(out.str(), "<r><t>a&lt;b/&gt;&amp;c</t></r>");
  const Doc doc(out.str());
  std::string back;
  EXPECT_TRUE(v::XMLGetElementText(doc.Child("t"), back));
  EXPECT_EQ(back, "a<b/>&c");
}

} // namespace
