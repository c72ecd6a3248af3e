/*
 * Turns XML text in memory into a Poco DOM document, with expat doing the parsing. Parse creates
 * one expat parser and one TreeBuilder per call; the builder registers itself as expat's user data
 * and grows the tree while XML_Parse runs its callbacks. The static On functions pass each event
 * to a member function, which appends nodes below the innermost open element. The first error a
 * callback records stops expat, and Parse then returns null with that message, or with expat's own
 * message and position if expat found the fault.
 */
#include "v/v_XMLParser.h"

#include <Poco/DOM/Attr.h>
#include <Poco/DOM/CDATASection.h>
#include <Poco/DOM/Comment.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeAppender.h>
#include <Poco/DOM/ProcessingInstruction.h>
#include <Poco/DOM/Text.h>
#include <Poco/Format.h>
#include <Poco/TextEncoding.h>

#include <expat.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <vector>

namespace v {

namespace {

// Builds the tree from expat's callbacks. A callback never lets an
// exception pass into expat (C code): it records the error and stops the
// parser instead.
class TreeBuilder {
public:
  // The parser keeps a raw pointer to this object, so the builder must stay at the same address
  // and outlive every XML_Parse call.
  TreeBuilder(XML_Parser parser, std::size_t maxDepth, bool acceptDocumentType)
      : parser_(parser), maxDepth_(maxDepth), acceptDocumentType_(acceptDocumentType),
        document_(new Poco::XML::Document) {
    // With events suspended, appending nodes and setting attributes dispatches no DOM mutation
    // events during the build.
    document_->suspendEvents();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TreeBuilder::OnStartElement, &TreeBuilder::OnEndElement);
    XML_SetCharacterDataHandler(parser_, &TreeBuilder::OnCharacters);
    XML_SetCdataSectionHandler(parser_, &TreeBuilder::OnStartCDATA, &TreeBuilder::OnEndCDATA);
    XML_SetCommentHandler(parser_, &TreeBuilder::OnComment);
    XML_SetProcessingInstructionHandler(parser_, &TreeBuilder::OnProcessingInstruction);
    XML_SetStartDoctypeDeclHandler(parser_, &TreeBuilder::OnStartDocumentType);
    XML_SetUnknownEncodingHandler(parser_, &TreeBuilder::OnUnknownEncoding, nullptr);
    // Entities that a declaration names from outside are never read: a
    // reference to one fails the parse.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // The error status makes XML_Parse fail without anything in error_, so Parse reports expat's
    // own message with line and column.
    XML_SetExternalEntityRefHandler(
        parser_, [](XML_Parser, const XML_Char *, const XML_Char *, const XML_Char *,
                    const XML_Char *) { return static_cast<int>(XML_STATUS_ERROR); });
  }

  bool Failed() const { return !error_.empty(); }
  const std::string &Error() const { return error_; }
  // Leaves document_ empty, so call it once, after parsing has succeeded. On failure the partial
  // tree is released with the builder.
  Poco::AutoPtr<Poco::XML::Document> TakeDocument() { return std::move(document_); }

private:
  // A non-empty error_ is also the failure flag. The first message is kept, and XML_FALSE makes
  // the stop final rather than a pause that could be resumed.
  void Fail(const std::string &error) {
    if (error_.empty()) {
      error_ = error;
    }
    XML_StopParser(parser_, XML_FALSE);
  }

  template <typename Step> void Guarded(Step step) {
    // expat may still deliver some callbacks after XML_StopParser, such as the end of an empty
    // element whose start was refused. Without this check EndElement would then pop an appender
    // that was never pushed.
    if (Failed()) {
      return;
    }
    try {
      step();
    } catch (const Poco::Exception &e) {
      Fail(e.displayText());
    } catch (const std::exception &e) {
      Fail(e.what());
    }
  }

  // Outside the root element there is no appender, so nodes go to the document itself. Inside, the
  // NodeAppender remembers the last child, which keeps appending cheap however many siblings there
  // are.
  void Append(Poco::XML::Node *node) {
    if (appenders_.empty()) {
      document_->appendChild(node);
    } else {
      appenders_.back()->appendChild(node);
    }
  }

  // Text pieces are gathered and become one node when anything else comes.
  void FlushText() {
    if (text_.empty()) {
      return;
    }
    Poco::AutoPtr<Poco::XML::Text> node = document_->createTextNode(text_);
    Append(node);
    text_.clear();
    lastCDATA_ = nullptr;
  }

  void StartElement(const XML_Char *name, const XML_Char **attributes) {
    FlushText();
    lastCDATA_ = nullptr;
    // The size counts the elements already open: with a limit of 2, a root and its child pass and
    // a grandchild fails. A limit of 0 refuses even the root.
    if (appenders_.size() >= maxDepth_) {
      Fail(Poco::format("elements nested deeper than %z levels", maxDepth_));
      return;
    }
    Poco::AutoPtr<Poco::XML::Element> element = document_->createElement(name);
    // expat refuses repeated names, so each attribute is added after the
    // previous one without looking the name up.
    Poco::XML::Attr *previous = nullptr;
    for (const XML_Char **at = attributes; at[0] != nullptr; at += 2) {
      Poco::AutoPtr<Poco::XML::Attr> attribute = document_->createAttribute(at[0]);
      attribute->setValue(at[1]);
      previous = element->addAttributeNodeNP(previous, attribute);
    }
    // Must come before the push: Append uses the innermost appender, which at this point still
    // belongs to the parent.
    Append(element);
    appenders_.push_back(std::make_unique<Poco::XML::NodeAppender>(element.get()));
  }

  void EndElement() {
    // Trailing text belongs to the element being closed, so it is flushed before the pop.
    FlushText();
    // Without this reset, the y in <a><b><![CDATA[x]]></b><![CDATA[y]]></a> would be added to the
    // section inside b.
    lastCDATA_ = nullptr;
    appenders_.pop_back();
  }

  // expat may split one run of text over several calls, so pieces are collected here and become a
  // node later.
  void Characters(const XML_Char *data, int length) {
    if (inCDATA_) {
      cdata_.append(data, static_cast<std::size_t>(length));
    } else {
      text_.append(data, static_cast<std::size_t>(length));
    }
  }

  void StartCDATA() {
    // Pending text becomes a node and clears lastCDATA_; if there is none, lastCDATA_ survives and
    // EndCDATA can join the two sections.
    FlushText();
    inCDATA_ = true;
    cdata_.clear();
  }

  void EndCDATA() {
    inCDATA_ = false;
    // For example, <![CDATA[a]]]]><![CDATA[>b]]> gives a single node holding a]]>b.
    if (lastCDATA_ != nullptr) {
      // Sections with nothing between them are one text, as a writer splits
      // a text holding the section's end marker.
      lastCDATA_->appendData(cdata_);
    } else {
      Poco::AutoPtr<Poco::XML::CDATASection> node = document_->createCDATASection(cdata_);
      Append(node);
      // A plain pointer is enough because the tree holds its own reference to the appended node.
      lastCDATA_ = node.get();
    }
    cdata_.clear();
  }

  void Comment(const XML_Char *data) {
    FlushText();
    lastCDATA_ = nullptr;
    Poco::AutoPtr<Poco::XML::Comment> node = document_->createComment(data);
    Append(node);
  }

  void ProcessingInstruction(const XML_Char *target, const XML_Char *data) {
    FlushText();
    lastCDATA_ = nullptr;
    Poco::AutoPtr<Poco::XML::ProcessingInstruction> node =
        document_->createProcessingInstruction(target, data);
    Append(node);
  }

  static void OnStartElement(void *self, const XML_Char *name, const XML_Char **attributes) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->StartElement(name, attributes); });
  }
  static void OnEndElement(void *self, const XML_Char *) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->EndElement(); });
  }
  static void OnCharacters(void *self, const XML_Char *data, int length) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->Characters(data, length); });
  }
  static void OnStartCDATA(void *self) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->StartCDATA(); });
  }
  static void OnEndCDATA(void *self) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->EndCDATA(); });
  }
  static void OnComment(void *self, const XML_Char *data) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->Comment(data); });
  }
  static void OnProcessingInstruction(void *self, const XML_Char *target, const XML_Char *data) {
    auto *builder = static_cast<TreeBuilder *>(self);
    builder->Guarded([&] { builder->ProcessingInstruction(target, data); });
  }
  // An accepted declaration adds no node to the tree.
  static void OnStartDocumentType(void *self, const XML_Char *, const XML_Char *, const XML_Char *,
                                  int) {
    auto *builder = static_cast<TreeBuilder *>(self);
    if (!builder->acceptDocumentType_) {
      builder->Fail("document type declarations are not accepted");
    }
  }

  // Encodings beyond expat's own (UTF-8, UTF-16, ISO-8859-1, US-ASCII)
  // through Poco's table of text encodings.
  static int OnUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info) {
    Poco::TextEncoding::Ptr encoding;
    try {
      encoding = Poco::TextEncoding::find(name);
    } catch (const std::exception &) {
      return XML_STATUS_ERROR;
    }
    if (encoding.isNull()) {
      return XML_STATUS_ERROR;
    }
    const Poco::TextEncoding::CharacterMap &map = encoding->characterMap();
    for (int i = 0; i < 256; ++i) {
      // Both libraries use the same convention: a value from 0 up is the character itself, -1
      // marks an invalid byte, and -n the first byte of an n-byte sequence, which goes to convert.
      info->map[i] = map[i];
    }
    // The registry keeps the encoding for the life of the process.
    info->data = encoding.get();
    info->convert = [](void *data, const char *bytes) {
      return static_cast<Poco::TextEncoding *>(data)->convert(
          reinterpret_cast<const unsigned char *>(bytes));
    };
    info->release = nullptr;
    return XML_STATUS_OK;
  }

  XML_Parser parser_;
  std::size_t maxDepth_;
  bool acceptDocumentType_;
  Poco::AutoPtr<Poco::XML::Document> document_;
  // One per open element, innermost last; its size is the current depth.
  std::vector<std::unique_ptr<Poco::XML::NodeAppender>> appenders_;
  std::string text_;
  std::string cdata_;
  bool inCDATA_ = false;
  // The CDATA section that is the last node appended, while nothing else
  // has followed it.
  Poco::XML::CDATASection *lastCDATA_ = nullptr;
  std::string error_;
};

struct ParserDeleter {
  void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

} // namespace

Poco::AutoPtr<Poco::XML::Document> XMLParser::Parse(const char *data, std::size_t size) {
  error_.clear();
  // With a null encoding name, expat goes by the byte order mark or the XML declaration and falls
  // back to UTF-8.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) {
    error_ = "out of memory";
    return nullptr;
  }
  TreeBuilder builder(parser.get(), maxDepth_, acceptDocumentType_);
  // expat takes an int length: texts beyond it go in pieces that large,
  // which leaves the cost of a token spanning them linear.
  constexpr std::size_t kPiece = 1u << 30;
  static_assert(kPiece <= INT_MAX);
  std::size_t offset = 0;
  // The body runs at least once, so empty input still gets a final call and fails with expat's
  // message for a missing root element.
  do {
    const std::size_t piece = std::min(size - offset, kPiece);
    // Marks the final piece, letting expat report a document that ends too early. A size of 2.5 *
    // 2^30 takes three calls, the third with half a piece.
    const bool last = offset + piece == size;
    if (XML_Parse(parser.get(), data + offset, static_cast<int>(piece),
                  last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      // After a stop from a callback, expat itself would say only that parsing was aborted, so the
      // builder's message goes first.
      if (builder.Failed()) {
        error_ = builder.Error();
      } else {
        error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " (line " +
                 std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                 std::to_string(XML_GetCurrentColumnNumber(parser.get())) + ")";
      }
      return nullptr;
    }
    offset += piece;
  } while (offset < size);
  if (builder.Failed()) {
    error_ = builder.Error();
    return nullptr;
  }
  return builder.TakeDocument();
}

} // namespace v
