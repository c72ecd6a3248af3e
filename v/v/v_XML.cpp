/*
 * Reads settings out of a DOM tree and writes them back as XML text. The number and flag readers
 * take an attribute's value or an element's first text child, parse it into a temporary and store
 * it only on success, so a default the caller set beforehand survives a missing or malformed
 * entry. Vectors and matrices are elements with children named x, y, z and w, a convention that
 * the templates on both sides share. The writers put text straight into a stream, with numbers
 * that do not depend on the locale.
 */
#include "v/v_XML.h"

#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <charconv>
#include <cmath>
#include <cstddef>

namespace v {

namespace {

using Poco::XML::Element;
using Poco::XML::Node;

// Names the components of a vector and the columns of a matrix alike: a mat3 has the children x, y
// and z, each holding its own x, y and z. Readers and writers both use the table, so a change here
// breaks the reading of saved text.
constexpr const char *kComponentNames[4] = {"x", "y", "z", "w"};

// ---------------------------------------------------------------------------
// Parsing rules

// Every parse goes through a temporary: the parser may write its failure
// value (NaN, infinity) into its output, and a failed read must leave the
// caller's value alone.
bool ParseInt(const std::string &text, std::int32_t &out) {
  int value = 0;
  if (!Poco::NumberParser::tryParse(text, value))
    return false;
  out = value;
  return true;
}

bool ParseUInt(const std::string &text, std::uint32_t &out) {
  unsigned value = 0;
  if (!Poco::NumberParser::tryParseUnsigned(text, value))
    return false;
  out = value;
  return true;
}

bool ParseDouble(const std::string &text, double &out) {
  double value = 0.0;
  if (!Poco::NumberParser::tryParseFloat(text, value))
    return false;
  out = value;
  return true;
}

// Parses as double first so that the range can be checked after narrowing: "1e39" is a valid
// double but becomes an infinity as a float, so the result is false and `out` is untouched.
bool ParseFloat(const std::string &text, float &out) {
  double value = 0.0;
  if (!ParseDouble(text, value))
    return false;
  // Beyond the float range the nearest float is an infinity, which a float
  // setting would keep and the writers would save as text that no reader
  // takes back: the setting keeps its value instead.
  const auto narrowed = static_cast<float>(value);
  if (!std::isfinite(narrowed))
    return false;
  out = narrowed;
  return true;
}

// Takes what Poco takes: an integer, where anything but 0 is true, or true, yes, on, false, no and
// off in any case. The "1" and "0" of the writers come back through the integer form.
bool ParseBool(const std::string &text, bool &out) {
  bool value = false;
  if (!Poco::NumberParser::tryParseBool(text, value))
    return false;
  out = value;
  return true;
}

// The value of a non-empty attribute; a missing one reads as empty.
const std::string *AttributeText(const Element *element, const std::string &name) {
  if (!element)
    return nullptr;
  // The text stays in the DOM and is not copied, so the returned pointer is for use at once,
  // before the tree changes.
  const std::string &text = element->getAttribute(name);
  return text.empty() ? nullptr : &text;
}

// The character data of the element's first child, when that child is text
// or CDATA and not empty.
const std::string *FirstChildText(const Element *element) {
  if (!element)
    return nullptr;
  // Only the first node counts: a comment ahead of the number makes the element read as having no
  // value. XMLGetElementText is the reader that joins all the pieces.
  const Node *child = element->firstChild();
  if (!child ||
      (child->nodeType() != Node::TEXT_NODE && child->nodeType() != Node::CDATA_SECTION_NODE))
    return nullptr;
  const std::string &text = child->nodeValue();
  return text.empty() ? nullptr : &text;
}

// ---------------------------------------------------------------------------
// Keyword fields

// The 1-based position of the upper-cased inner text among the words, or 0.
std::int32_t WordNumber(const Element *child, const char *const (&words)[3]) {
  // A child without text leaves this empty, which matches no word and gives 0. "Center" becomes
  // "CENTER", the second horizontal word, and gives 2. Blanks are not trimmed, so " LEFT" gives 0.
  std::string text;
  XMLGetElementText(child, text);
  Poco::toUpperInPlace(text);
  for (std::int32_t i = 0; i < 3; ++i) {
    if (text == words[i])
      return i + 1;
  }
  return 0;
}

// The position in a table is the stored number: LEFT is 1, CENTER 2 and RIGHT 3. Reordering a
// table changes what saved words load as. The two alignment tables also serve the writer.
constexpr const char *kHorizontalWords[3] = {"LEFT", "CENTER", "RIGHT"};
constexpr const char *kVerticalWords[3] = {"TOP", "MIDDLE", "BOTTOM"};
constexpr const char *kSizeModeWords[3] = {"FIXED", "FILL", "WRAP"};

// Stores the word's number into `field` when the child exists.
bool ReadWordField(const Element *element, const char *name, const char *const (&words)[3],
                   std::int32_t &field) {
  const Element *child = element->getChildElement(name);
  if (!child)
    return false;
  // An unknown word is stored as well, as 0, and the read still counts as done. This differs from
  // a malformed number, which leaves its field alone.
  field = WordNumber(child, words);
  return true;
}

// Lets the alignment, size mode and color readers treat an element without children like a missing
// one.
bool HasChildNode(const Element *element) {
  return element && element->firstChild();
}

// ---------------------------------------------------------------------------
// Vectors and matrices

bool ReadComponent(const Element *element, std::int32_t &out) {
  return XMLGetElementInt(element, out);
}
bool ReadComponent(const Element *element, std::uint32_t &out) {
  return XMLGetElementUInt(element, out);
}
bool ReadComponent(const Element *element, float &out) {
  return XMLGetElementFloat(element, out);
}
bool ReadComponent(const Element *element, bool &out) {
  return XMLGetElementBool(element, out);
}

template <glm::length_t N, class T> bool ReadComponent(const Element *element, glm::vec<N, T> &out);

template <glm::length_t N, class T> bool ReadVector(const Element *element, glm::vec<N, T> &out) {
  if (!element)
    return false;
  // Collected here first, because all N components must read: a vec3 without z answers false and
  // leaves `out` alone even though x and y were fine. A null child from getChildElement fails in
  // the scalar reader, so absence needs no test of its own.
  glm::vec<N, T> value(static_cast<T>(0));
  for (glm::length_t i = 0; i < N; ++i) {
    if (!ReadComponent(element->getChildElement(kComponentNames[i]), value[i]))
      return false;
  }
  out = value;
  return true;
}

template <glm::length_t N, class T>
bool ReadComponent(const Element *element, glm::vec<N, T> &out) {
  return ReadVector(element, out);
}

template <glm::length_t C, glm::length_t R>
bool ReadMatrix(const Element *element, glm::mat<C, R, float> &out) {
  if (!element)
    return false;
  // glm indexes a matrix by column first, so value[i] is a column and the child named x holds the
  // first one. One unreadable number anywhere rejects the whole matrix. The identity set here
  // never reaches `out`, since each column is overwritten before the copy is stored.
  glm::mat<C, R, float> value(1.0f);
  for (glm::length_t i = 0; i < C; ++i) {
    if (!ReadVector(element->getChildElement(kComponentNames[i]), value[i]))
      return false;
  }
  out = value;
  return true;
}

// ---------------------------------------------------------------------------
// Number text

// Formatted as the standard stream insertion does on a stream with default
// settings in the classic locale, whatever locale the process runs in, so
// that a desktop with a decimal comma cannot change what is written.
template <class T> std::string NumberText(T value) {
  // The longest text needed is the 20 digits of a 64-bit unsigned value. to_chars writes no
  // terminating zero, so the end pointer it returns gives the length.
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// "%g": six significant digits, trailing zeros dropped, exponent form below
// 1e-4 and from 1e6 on.
std::string NumberText(double value) {
  // As a plain function this wins over the template for a double. 0.5 gives "0.5" and 1234567.0
  // gives "1.23457e+06".
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// The text goes out unescaped. The callers pass number text or a flag digit, neither of which has
// markup characters; free text belongs in XMLWriteTextElement.
void WriteScalarText(const std::string &name, const std::string &text, std::ostream &out,
                     const std::string &separator) {
  out << '<' << name << '>' << text << "</" << name << '>' << separator;
}

template <glm::length_t N, class T>
void WriteVector(const std::string &name, const glm::vec<N, T> &value, std::ostream &out,
                 const std::string &separator) {
  // The separator follows the opening tag, each child and the closing tag, so with a line feed
  // each of them ends its line. The type of value[i] selects the scalar overload of
  // WriteValueElement, which is how a bvec2 comes out as digits.
  out << '<' << name << '>' << separator;
  for (glm::length_t i = 0; i < N; ++i)
    WriteValueElement(kComponentNames[i], value[i], out, separator);
  out << "</" << name << '>' << separator;
}

template <glm::length_t C, glm::length_t R>
void WriteMatrix(const std::string &name, const glm::mat<C, R, float> &value, std::ostream &out,
                 const std::string &separator) {
  out << '<' << name << '>' << separator;
  // Writes column by column, the order in which ReadMatrix looks the children up.
  for (glm::length_t i = 0; i < C; ++i)
    WriteVector(kComponentNames[i], value[i], out, separator);
  out << "</" << name << '>' << separator;
}

// Markup characters of element content.
std::string EscapeText(const std::string &text) {
  // Quotes have no meaning in element content and stay as they are. Escaping '>' also keeps "]]>"
  // out of the content, where XML does not allow it. Going byte by byte leaves UTF-8 intact,
  // because the bytes of a multi-byte character are all 0x80 or above.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The reverse of WordNumber: 2 with the vertical words gives MIDDLE. Any number outside 1 to 3
// gives NONE, which is in no table and therefore reads back as 0.
const char *WordOrNone(std::int32_t value, const char *const (&words)[3]) {
  return value >= 1 && value <= 3 ? words[value - 1] : "NONE";
}

} // namespace

// ---------------------------------------------------------------------------
// Readers

std::vector<Element *> XMLGetChildElements(const Node *node, const std::string &name) {
  // Looks at direct children only and keeps document order. The pointers are not owned by the
  // caller; the elements belong to their document and last no longer than it does. A null node
  // gives an empty list.
  std::vector<Element *> elements;
  if (!node)
    return elements;
  for (Node *child = node->firstChild(); child; child = child->nextSibling()) {
    if (child->nodeType() == Node::ELEMENT_NODE && child->nodeName() == name)
      elements.push_back(static_cast<Element *>(child));
  }
  return elements;
}

// Like XMLGetChildElements, but at any depth and in document order. The starting node itself is
// not a candidate, even when its name matches.
std::vector<Element *> XMLGetDescendantElements(const Node *node, const std::string &name) {
  std::vector<Element *> elements;
  if (!node)
    return elements;
  // Walked without recursion and in one pass over the tree.
  const Node *at = node->firstChild();
  // Each round visits one node, then goes down if it can, else climbs to the nearest ancestor with
  // a next sibling. With the children A (holding B) and C, the order is A, B, back up to A, over
  // to C, and then up to `node`, which ends the walk.
  while (at) {
    if (at->nodeType() == Node::ELEMENT_NODE && at->nodeName() == name)
      elements.push_back(static_cast<Element *>(const_cast<Node *>(at)));
    // A match is descended into as well, so elements of the same name nested in each other are all
    // collected.
    if (at->firstChild()) {
      at = at->firstChild();
      continue;
    }
    // `node` is the fence: without the comparison the climb would leave the subtree and the walk
    // would go on through the siblings of `node`.
    while (at && at != node && !at->nextSibling())
      at = at->parentNode();
    at = at && at != node ? at->nextSibling() : nullptr;
  }
  return elements;
}

// The attribute readers answer false for a null element, an absent or empty attribute and, where
// they parse, malformed text. `out` keeps its value in each of these cases.
bool XMLGetAttributeInt(const Element *element, const std::string &name, std::int32_t &out) {
  const std::string *text = AttributeText(element, name);
  return text && ParseInt(*text, out);
}

bool XMLGetAttributeUInt(const Element *element, const std::string &name, std::uint32_t &out) {
  const std::string *text = AttributeText(element, name);
  return text && ParseUInt(*text, out);
}

bool XMLGetAttributeFloat(const Element *element, const std::string &name, float &out) {
  const std::string *text = AttributeText(element, name);
  return text && ParseFloat(*text, out);
}

bool XMLGetAttributeDouble(const Element *element, const std::string &name, double &out) {
  const std::string *text = AttributeText(element, name);
  return text && ParseDouble(*text, out);
}

// An attribute set to an empty string cannot be told from a missing one here: the caller's string
// stays instead of being cleared.
bool XMLGetAttributeString(const Element *element, const std::string &name, std::string &out) {
  const std::string *text = AttributeText(element, name);
  if (!text)
    return false;
  out = *text;
  return true;
}

bool XMLGetAttributeBool(const Element *element, const std::string &name, bool &out) {
  const std::string *text = AttributeText(element, name);
  return text && ParseBool(*text, out);
}

// The element readers accept null, so the result of getChildElement can be passed in without a
// test, as the vector and color readers do.
bool XMLGetElementInt(const Element *element, std::int32_t &out) {
  const std::string *text = FirstChildText(element);
  return text && ParseInt(*text, out);
}

bool XMLGetElementUInt(const Element *element, std::uint32_t &out) {
  const std::string *text = FirstChildText(element);
  return text && ParseUInt(*text, out);
}

bool XMLGetElementFloat(const Element *element, float &out) {
  const std::string *text = FirstChildText(element);
  return text && ParseFloat(*text, out);
}

bool XMLGetElementDouble(const Element *element, double &out) {
  const std::string *text = FirstChildText(element);
  return text && ParseDouble(*text, out);
}

bool XMLGetElementBool(const Element *element, bool &out) {
  const std::string *text = FirstChildText(element);
  return text && ParseBool(*text, out);
}

// Joins the text and CDATA at any depth below the element, whereas the number readers stop at the
// first node. An existing element without text succeeds with an empty string. This also puts a
// value back together that XMLCDATASections spread over several sections.
bool XMLGetElementText(const Element *element, std::string &out) {
  if (!element)
    return false;
  // A walk in document order without recursion, so that deep nesting
  // cannot exhaust the stack.
  std::string text;
  const Node *node = element->firstChild();
  while (node) {
    if (node->nodeType() == Node::TEXT_NODE || node->nodeType() == Node::CDATA_SECTION_NODE)
      text += node->nodeValue();
    if (const Node *child = node->firstChild()) {
      node = child;
      continue;
    }
    // Out of children, the walk climbs until some ancestor has a next sibling; reaching `element`
    // means that its whole content has been seen.
    while (node && node != element && !node->nextSibling())
      node = node->parentNode();
    node = (node && node != element) ? node->nextSibling() : nullptr;
  }
  out = std::move(text);
  return true;
}

// The two fields are independent, and the answer is true when at least one of them was present. A
// missing child leaves its field alone.
bool XMLGetAlignment(const Element *element, GUIAlignment &out) {
  if (!HasChildNode(element))
    return false;
  bool stored = ReadWordField(element, "h", kHorizontalWords, out.h);
  // The read stands to the left of || on purpose: the other way round, a stored h would
  // short-circuit the expression and v would never be read.
  stored = ReadWordField(element, "v", kVerticalWords, out.v) || stored;
  return stored;
}

bool XMLGetSizeMode(const Element *element, GUISizeMode &out) {
  if (!HasChildNode(element))
    return false;
  bool stored = ReadWordField(element, "h", kSizeModeWords, out.h);
  stored = ReadWordField(element, "v", kSizeModeWords, out.v) || stored;
  // The modes and these two numbers fail differently: an unknown mode word becomes 0, while an
  // unreadable number keeps the old value and does not count as stored.
  stored = XMLGetElementFloat(element->getChildElement("hw"), out.hw) || stored;
  stored = XMLGetElementFloat(element->getChildElement("vw"), out.vw) || stored;
  return stored;
}

// Channels are taken one by one, unlike the components of a vec4 in ReadVector. An element holding
// just an "a" of 0.5 changes out[3], leaves the other three and answers true. Values are not
// limited to a range.
bool XMLGetColor(const Element *element, glm::vec4 &out) {
  if (!HasChildNode(element))
    return false;
  static constexpr const char *kChannels[4] = {"r", "g", "b", "a"};
  bool stored = false;
  for (int i = 0; i < 4; ++i)
    stored = XMLGetElementFloat(element->getChildElement(kChannels[i]), out[i]) || stored;
  return stored;
}

// The templates are local to this source, so these overloads decide which vector and matrix types
// callers can read. A new type needs one here and, to be saved, a matching WriteValueElement. All
// of them store the complete value or nothing.
bool XMLGetElementValue(const Element *element, glm::ivec2 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::ivec3 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::ivec4 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::uvec2 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::uvec3 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::vec2 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::vec3 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::vec4 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::bvec2 &out) {
  return ReadVector(element, out);
}
bool XMLGetElementValue(const Element *element, glm::mat2 &out) {
  return ReadMatrix(element, out);
}
bool XMLGetElementValue(const Element *element, glm::mat3 &out) {
  return ReadMatrix(element, out);
}
bool XMLGetElementValue(const Element *element, glm::mat4 &out) {
  return ReadMatrix(element, out);
}

// ---------------------------------------------------------------------------
// Writers

std::string XMLRemoveControlChars(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // XML 1.0 forbids characters below 0x20 other than these three, even as character references,
    // so they are dropped rather than escaped. The unsigned type matters: where char is signed,
    // UTF-8 bytes above 127 would be negative and would be dropped too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r')
      out += c;
  }
  return out;
}

std::string XMLCDATASections(const std::string &text) {
  // Text with neither a carriage return nor the end mark fits into a single section unchanged.
  if (text.find('\r') == std::string::npos && text.find("]]>") == std::string::npos)
    return "<![CDATA[" + text + "]]>";
  std::string out = "<![CDATA[";
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // A reader turns a carriage return of the text into a line feed; a
      // character reference stays what it is.
      out += "]]>&#13;<![CDATA[";
    } else if (text.compare(i, 3, "]]>") == 0) {
      // The end mark is shared out between two sections: "a]]>b" becomes one section with "a]]"
      // and one with ">b", which join to the original text when read.
      out += "]]]]><![CDATA[>";
      // Skips two of the three characters just handled; the loop's own increment passes the third.
      i += 2;
    } else {
      out += text[i];
    }
  }
  out += "]]>";
  return out;
}

// Both kinds of quote are escaped, so the result fits between either. Control characters other
// than the three below pass through unchanged.
std::string XMLEscapeAttribute(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '"':
      out += "&quot;";
      break;
    // A parser turns a bare tab or line break in an attribute value into a blank. As character
    // references they keep their identity.
    case '\t':
      out += "&#9;";
      break;
    case '\n':
      out += "&#10;";
      break;
    case '\r':
      out += "&#13;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

void XMLWriteCDATAElement(const std::string &name, const std::string &value, std::ostream &out,
                          const std::string &suffix) {
  // Control characters go first: removing them could otherwise join a "]]>"
  // after the sections were split.
  out << '<' << name << '>' << XMLCDATASections(XMLRemoveControlChars(value)) << "</" << name << '>'
      << suffix;
}

// Names are written as given by this and the other writers, so they must be valid XML names. A
// carriage return stays bare here and reads back as a line feed; XMLWriteCDATAElement is the one
// that preserves it.
void XMLWriteTextElement(const std::string &name, const std::string &text, std::ostream &out,
                         const std::string &suffix) {
  out << '<' << name << '>' << EscapeText(XMLRemoveControlChars(text)) << "</" << name << '>'
      << suffix;
}

// Writes both fields whatever they hold. With h = 1 and v = 2 the words are LEFT and MIDDLE, while
// a 0 is written as NONE and loads as 0 again.
void XMLWriteAlignment(const std::string &name, const GUIAlignment &alignment, std::ostream &out,
                       const std::string &suffix) {
  out << '<' << name << '>' << suffix;
  XMLWriteTextElement("h", WordOrNone(alignment.h, kHorizontalWords), out, suffix);
  XMLWriteTextElement("v", WordOrNone(alignment.v, kVerticalWords), out, suffix);
  out << "</" << name << '>' << suffix;
}

// The children are r, g, b and a, as XMLGetColor expects them. The vec4 overload of
// WriteValueElement would name them x, y, z and w, which that reader does not look for.
void XMLWriteColor(const std::string &name, const glm::vec4 &color, std::ostream &out,
                   const std::string &suffix) {
  out << '<' << name << '>' << suffix;
  WriteValueElement("r", color.r, out, suffix);
  WriteValueElement("g", color.g, out, suffix);
  WriteValueElement("b", color.b, out, suffix);
  WriteValueElement("a", color.a, out, suffix);
  out << "</" << name << '>' << suffix;
}

void WriteValueElement(const std::string &name, bool value, std::ostream &out,
                       const std::string &separator) {
  WriteScalarText(name, value ? "1" : "0", out, separator);
}

void WriteValueElement(const std::string &name, std::int32_t value, std::ostream &out,
                       const std::string &separator) {
  WriteScalarText(name, NumberText(value), out, separator);
}

void WriteValueElement(const std::string &name, std::uint32_t value, std::ostream &out,
                       const std::string &separator) {
  WriteScalarText(name, NumberText(value), out, separator);
}

// Values above 4294967295 are written in full but exceed what XMLGetElementUInt accepts.
void WriteValueElement(const std::string &name, std::uint64_t value, std::ostream &out,
                       const std::string &separator) {
  WriteScalarText(name, NumberText(value), out, separator);
}

// The cast also selects the six-digit NumberText. With the float itself the template would be
// chosen and print the shortest exact form, so 1234567 would come out as "1234567" instead of
// "1.23457e+06".
void WriteValueElement(const std::string &name, float value, std::ostream &out,
                       const std::string &separator) {
  // Widened first, as the stream insertion of a float does.
  WriteScalarText(name, NumberText(static_cast<double>(value)), out, separator);
}

void WriteValueElement(const std::string &name, double value, std::ostream &out,
                       const std::string &separator) {
  WriteScalarText(name, NumberText(value), out, separator);
}

// The remaining overloads pass vectors to WriteVector and matrices to WriteMatrix, whose numbers
// come back to the scalar overloads above. They cover the same types as XMLGetElementValue, and
// the nested layout is the one it reads.
void WriteValueElement(const std::string &name, const glm::ivec2 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::ivec3 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::ivec4 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::uvec2 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::uvec3 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::vec2 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::vec3 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::vec4 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::bvec2 &value, std::ostream &out,
                       const std::string &separator) {
  WriteVector(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::mat2 &value, std::ostream &out,
                       const std::string &separator) {
  WriteMatrix(name, value, out, separator);
}
void WriteValueElement(const std::string &name, const glm::mat3 &value, std::ostream &out,
                       const std::string &separator) {
  WriteMatrix(name, value, out, separator);
}
// Sixteen numbers in four column elements; for the identity the child x holds 1, 0, 0, 0.
void WriteValueElement(const std::string &name, const glm::mat4 &value, std::ostream &out,
                       const std::string &separator) {
  WriteMatrix(name, value, out, separator);
}

} // namespace v
