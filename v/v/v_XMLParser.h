#pragma once

#include <Poco/AutoPtr.h>

#include <cstddef>
#include <string>

namespace Poco::XML {
class Document;
} // namespace Poco::XML

namespace v {

// Parses a whole XML text into a DOM document, for texts that come from
// outside the program (project files, resource documents). What it promises
// beyond a plain DOM parser:
// - time linear in the text's size: expat is given the text in one call, so
//   a token of any length is scanned once (a parser fed in small pieces
//   scans a token that spans them again for every piece);
// - elements nested deeper than the depth limit are refused while parsing,
//   before the tree below them is built; a tree within the limit is released
//   without deep recursion;
// - a document type declaration is refused unless accepted explicitly;
//   entities it declares are expanded within expat's amplification guard and
//   nothing it names from outside is fetched.
// The tree is what readers of this program walk: elements with their
// attributes, text (adjacent pieces merged into one node), CDATA sections
// (adjacent sections merged; an empty section stays a node, so an element
// written with an empty section reads back as having empty content),
// comments and processing instructions. Names are taken as written, without
// namespace processing. Encodings are expat's own and those Poco knows.
//
// Failures never throw: Parse returns null and GetError says why (expat's
// message with its line and column, or the limit that was passed).
class XMLParser {
public:
  // Deeper than any document the program writes (a project is about ten
  // levels deep); the root element is level 1.
  static constexpr std::size_t kDefaultMaxDepth = 256;

  void SetMaxDepth(std::size_t depth) { maxDepth_ = depth; }
  void SetAcceptDocumentType(bool accept) { acceptDocumentType_ = accept; }

  Poco::AutoPtr<Poco::XML::Document> Parse(const char *data, std::size_t size);
  Poco::AutoPtr<Poco::XML::Document> Parse(const std::string &text) {
    return Parse(text.data(), text.size());
  }

  const std::string &GetError() const { return error_; }

private:
  std::size_t maxDepth_ = kDefaultMaxDepth;
  bool acceptDocumentType_ = false;
  std::string error_;
};

} // namespace v
