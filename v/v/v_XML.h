#pragma once

#include "v/v_GUITypes.h"

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Poco::XML {
class Element;
class Node;
} // namespace Poco::XML

// Typed reading and writing of the values in a parsed XML document: how
// numbers, flags, texts, vectors and matrices are spelled in project files
// and the other XML documents the program keeps.
//
// Readers never throw or log. Each returns true when it stored a value and
// leaves its output exactly as it was otherwise; every reader accepts a null
// element and then fails. Callers apply a value only when its reader
// succeeded, so a missing or malformed element keeps whatever was there.
//
// Spelling rules of the readers (all locale-independent):
// - integers: leading white space, an optional '+' (or '-' when signed), then
//   decimal digits and ',' (skipped wherever it stands). Trailing white space
//   or anything else fails; so does a value outside the target's range. A
//   text without digits ("-", ",") reads as 0.
// - floating point: trimmed, every ',' and 'f' removed, then a decimal number
//   with '.' and an optional exponent; an empty rest reads as 0. Infinite and
//   NaN results fail ("inf", "nan", "1e999").
// - booleans: an integer as above (non-zero is true), or "true", "yes",
//   "on", "false", "no", "off" in any letter case, untrimmed.
//
// The number and boolean element readers read the element's first child
// node only, and only when it is text or CDATA; a comment or an element
// there fails the read even when text follows.
//
// Writers write to the caller's stream without checking its state and end
// every element with the suffix (or separator) the caller gives, usually a
// line ending or nothing. Numbers are formatted the same whatever the
// stream's or the process's locale: no digit grouping, '.' as the decimal
// point, floats and doubles like "%g" (six significant digits).

namespace v {

// Direct children of `node` that are elements named exactly `name`, in
// document order; empty for a null node.
std::vector<Poco::XML::Element *> XMLGetChildElements(const Poco::XML::Node *node,
                                                      const std::string &name);
// Every element named exactly `name` below `node` (children, their
// children and so on), in document order; empty for a null node. One pass
// over the tree, whatever the number of matches.
std::vector<Poco::XML::Element *> XMLGetDescendantElements(const Poco::XML::Node *node,
                                                           const std::string &name);

// Attribute readers. A missing attribute reads as empty, and an empty value
// fails every one of them, the string reader included.
bool XMLGetAttributeInt(const Poco::XML::Element *element, const std::string &name,
                        std::int32_t &out);
bool XMLGetAttributeUInt(const Poco::XML::Element *element, const std::string &name,
                         std::uint32_t &out);
bool XMLGetAttributeFloat(const Poco::XML::Element *element, const std::string &name, float &out);
bool XMLGetAttributeDouble(const Poco::XML::Element *element, const std::string &name, double &out);
bool XMLGetAttributeString(const Poco::XML::Element *element, const std::string &name,
                           std::string &out);
bool XMLGetAttributeBool(const Poco::XML::Element *element, const std::string &name, bool &out);

// Element readers: the element's first child node, which must be non-empty
// text or CDATA.
bool XMLGetElementInt(const Poco::XML::Element *element, std::int32_t &out);
bool XMLGetElementUInt(const Poco::XML::Element *element, std::uint32_t &out);
bool XMLGetElementFloat(const Poco::XML::Element *element, float &out);
bool XMLGetElementDouble(const Poco::XML::Element *element, double &out);
bool XMLGetElementBool(const Poco::XML::Element *element, bool &out);

// All text and CDATA below the element, in document order, untrimmed. Fails
// only for a null element; an empty element gives "".
bool XMLGetElementText(const Poco::XML::Element *element, std::string &out);

// Composite readers. Each fails at once for a null element or one without
// any child node, reads each named child that exists into its field and
// succeeds when at least one field was stored; the other fields keep their
// values.
// Children "h" and "v", upper-cased whole-text words (LEFT/CENTER/RIGHT,
// TOP/MIDDLE/BOTTOM); any other text, blanks included, stores 0.
bool XMLGetAlignment(const Poco::XML::Element *element, GUIAlignment &out);
// Children "h" and "v" (FIXED/FILL/WRAP as above), "hw" and "vw" (floats,
// stored only when they parse).
bool XMLGetSizeMode(const Poco::XML::Element *element, GUISizeMode &out);
// Children "r", "g", "b", "a", floats stored only when they parse.
bool XMLGetColor(const Poco::XML::Element *element, glm::vec4 &out);

// Vectors and matrices: one child per component ("x", "y", "z", "w"; a
// matrix has one vector child per column, column 0 first). The children may
// come in any order and extra ones are ignored. The output is stored only
// when every component reads: partial values are never stored. A matrix is
// assembled on an identity matrix.
bool XMLGetElementValue(const Poco::XML::Element *element, glm::ivec2 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::ivec3 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::ivec4 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::uvec2 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::uvec3 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::vec2 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::vec3 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::vec4 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::bvec2 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::mat2 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::mat3 &out);
bool XMLGetElementValue(const Poco::XML::Element *element, glm::mat4 &out);

// The bytes of `text` less those XML cannot hold: 0x00-0x08, 0x0B, 0x0C and
// 0x0E-0x1F. Tab, line feed, carriage return and every byte from 0x20 up
// (UTF-8 sequences included) stay in order.
std::string XMLRemoveControlChars(const std::string &text);

// One or more CDATA sections that read back as exactly `text` (all text and
// CDATA below the element, as XMLGetElementText reads it): every "]]>" is
// split across two sections, and every carriage return, which a reader
// would turn into a line feed, stands between two sections as the character
// reference "&#13;". The text is not otherwise changed.
std::string XMLCDATASections(const std::string &text);

// `value` for an attribute written in single quotes: everything that could
// end the value or open markup is escaped, and so are tab, line feed and
// carriage return, which attribute normalisation would turn into blanks.
std::string XMLEscapeAttribute(const std::string &value);

// "<name>" CDATA "</name>" suffix, the value less its control characters.
// Any value reads back through XMLGetElementText as written, "]]>" included.
void XMLWriteCDATAElement(const std::string &name, const std::string &value, std::ostream &out,
                          const std::string &suffix);
// "<name>" text "</name>" suffix, the text less its control characters, with
// '&', '<' and '>' escaped so that it cannot open markup.
void XMLWriteTextElement(const std::string &name, const std::string &text, std::ostream &out,
                         const std::string &suffix);
// "<name>" suffix, text elements "h" and "v" (NONE for a value outside the
// words), "</name>" suffix.
void XMLWriteAlignment(const std::string &name, const GUIAlignment &alignment, std::ostream &out,
                       const std::string &suffix);
// "<name>" suffix, float elements "r", "g", "b", "a", "</name>" suffix.
void XMLWriteColor(const std::string &name, const glm::vec4 &color, std::ostream &out,
                   const std::string &suffix);

// Value elements. Scalars: "<name>" number "</name>" separator, booleans as
// "1" and "0". Vectors: "<name>" separator, one scalar element per component
// "x", "y", "z", "w", "</name>" separator. Matrices: the same with one vector
// element per column.
void WriteValueElement(const std::string &name, bool value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, std::int32_t value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, std::uint32_t value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, std::uint64_t value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, float value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, double value, std::ostream &out,
                       const std::string &separator);
// A string literal would otherwise pick the bool overload.
void WriteValueElement(const std::string &name, const char *value, std::ostream &out,
                       const std::string &separator) = delete;
void WriteValueElement(const std::string &name, const glm::ivec2 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::ivec3 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::ivec4 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::uvec2 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::uvec3 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::vec2 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::vec3 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::vec4 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::bvec2 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::mat2 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::mat3 &value, std::ostream &out,
                       const std::string &separator);
void WriteValueElement(const std::string &name, const glm::mat4 &value, std::ostream &out,
                       const std::string &separator);

} // namespace v
