// The resource manager's XML documents: reading "shader" elements into
// shader resources and writing one shader back as such an element.

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_XML.h"
#include "v/v_XMLParser.h"

#include <Poco/AutoPtr.h>
#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Text.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <exception>
#include <sstream>

namespace v {

namespace {

// The bytes come back whole or not at all. With badbit in the exception mask, the decoder's Poco
// exception leaves copyToString, and ReadShaderNode catches it to skip that one source. White
// space between characters is passed over, so the line breaks EncodeBase64 writes do no harm.
std::string DecodeBase64(const std::string &text) {
  std::istringstream in(text);
  Poco::Base64Decoder decoder(in);
  // A bad character must surface, not end the bytes early.
  decoder.exceptions(std::ios::badbit);
  std::string bytes;
  Poco::StreamCopier::copyToString(decoder, bytes);
  return bytes;
}

// Standard alphabet, a CR LF after every 72 characters.
std::string EncodeBase64(const std::string &bytes) {
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Base64 turns three bytes into four characters, so a rest of one or two bytes waits in the
  // encoder. Closing writes it out with its padding: of 4 bytes, the last one would be missing
  // from the string without this call.
  encoder.close();
  return out.str();
}

// A compiled Metal library is binary; its Base64 form starts with "TVRM",
// which is how the reader recognises it.
bool IsMetalLibrary(const std::string &profile, const std::string &source) {
  // The bytes 4D 54 4C ("MTL") encode to exactly "TVRM", so this test and the reader's agree. A
  // source shorter than three characters is a plain mismatch, and Metal source text stays text.
  return profile == "MTL" && source.compare(0, 3, "MTL") == 0;
}

// The text of an element's own text and CDATA children, in order.
std::string TextContent(const Poco::XML::Element &element) {
  std::string text;
  for (Poco::XML::Node *child = element.firstChild(); child; child = child->nextSibling()) {
    // Poco derives its CDATA class from Text, which makes the one cast below valid for both kinds.
    // The pieces must be joined because a text holding "]]>" cannot stand in a single CDATA
    // section.
    if (child->nodeType() == Poco::XML::Node::TEXT_NODE ||
        child->nodeType() == Poco::XML::Node::CDATA_SECTION_NODE) {
      text += static_cast<Poco::XML::Text *>(child)->data();
    }
  }
  return text;
}

// Inflates a zlib stream, refusing one that would grow past the cap.
bool Inflate(const char *data, std::size_t size, std::string &out, Poco::Logger &logger) {
  try {
    Poco::MemoryInputStream compressed(data, size);
    Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
    inflater.exceptions(std::ios::badbit);
    std::string chunk(64 * 1024, '\0');
    // The last read usually comes up short and fails the stream, yet its bytes count, so they are
    // appended before the state is tested again. 100,000 bytes arrive as 65,536 and then 34,464,
    // after which the loop ends.
    while (inflater) {
      inflater.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto count = static_cast<std::size_t>(inflater.gcount());
      // Tested before the append, so the output never grows past the cap; exactly 64 MiB still
      // passes. After a refusal the output holds a partial document, which the caller must drop.
      if (out.size() + count > Resources::kMaxDocumentBytes) {
        poco_error(logger, Poco::format("Resource data inflates past %z bytes; not loaded!",
                                        Resources::kMaxDocumentBytes));
        return false;
      }
      out.append(chunk.data(), count);
    }
  } catch (const Poco::Exception &e) {
    poco_error(logger, Poco::format("Error inflating resource data: '%s'", e.displayText()));
    return false;
  } catch (const std::exception &e) {
    poco_error(logger, Poco::format("Error inflating resource data: '%s'", std::string(e.what())));
    return false;
  }
  return true;
}

} // namespace

void Resources::LoadFromFile(const std::string &path) {
  std::string content;
  try {
    Poco::File file(path);
    if (!file.exists() || !file.isFile()) {
      poco_error(logger_, Poco::format("Can't find file: '%s'", path));
      return;
    }
    // This bounds the bytes on disk before they are read into memory. For a compressed file that
    // is the packed size, and Inflate applies the same limit again to what comes out.
    if (file.getSize() > kMaxDocumentBytes) {
      poco_error(logger_, Poco::format("Can't read file: '%s' (larger than %z bytes)", path,
                                       kMaxDocumentBytes));
      return;
    }
    Poco::FileInputStream in(path);
    Poco::StreamCopier::copyToString(in, content);
    // Reaching the end of the file sets the end and fail bits in the normal course, so only the
    // bad bit tells of a read that broke off.
    if (in.bad()) {
      poco_error(logger_, Poco::format("Can't read file: '%s'", path));
      return;
    }
  } catch (const Poco::Exception &) {
    poco_error(logger_, Poco::format("Can't read file: '%s'", path));
    return;
  }
  LoadDocument(content.data(), content.size(), false);
}

void Resources::LoadFromString(const std::string &text) {
  LoadDocument(text.data(), text.size(), false);
}

void Resources::LoadFromMemory(const void *data, std::size_t size, int flags) {
  // Null with a size of 0 goes on as an empty document; LoadDocument checks the size before it
  // looks at the first byte.
  if (!data && size > 0) {
    poco_error(logger_, "LoadFromMemory: No data!");
    return;
  }
  LoadDocument(static_cast<const char *>(data), size, (flags & kTrustedDocument) != 0);
}

void Resources::LoadDocument(const char *data, std::size_t size, bool trusted) {
  std::string inflated;
  // A zlib stream with the usual 32 KB window starts with the byte 0x78, which is 'x', while XML
  // text starts with '<', white space or a byte order mark. One byte is therefore enough to tell
  // them apart.
  if (size > 0 && data[0] == 'x') {
    if (!Inflate(data, size, inflated, logger_)) {
      return;
    }
    // From here on the data points into the local string, which has to stay unchanged until the
    // parser is done.
    data = inflated.data();
    size = inflated.size();
  }

  // A resource document may declare entities; nothing it names from
  // outside is fetched.
  XMLParser parser;
  parser.SetAcceptDocumentType(true);
  Poco::AutoPtr<Poco::XML::Document> document = parser.Parse(data, size);
  if (!document) {
    poco_error(logger_, Poco::format("Error parsing XML: '%s'", parser.GetError()));
    return;
  }
  // Reading, inflating and parsing happen before the lock is taken, so a slow document does not
  // hold up other threads. It is then held across all shaders of the document.
  Poco::Mutex::ScopedLock lock(lock_);
  ReadShaderNodes(*document, trusted);
}

void Resources::ReadShaderNodes(const Poco::XML::Document &document, bool trusted) {
  for (const Poco::XML::Element *shader : XMLGetDescendantElements(&document, "shader")) {
    ReadShaderNode(*shader, trusted);
  }
}

// Works in a fixed order: check the attributes, find or make the resource, replace the sources,
// then add the declarations. An existing shader is refilled in place, so plain pointers to it stay
// valid across a reload.
void Resources::ReadShaderNode(const Poco::XML::Element &element, bool trusted) {
  if (!element.hasAttribute("id") || !element.hasAttribute("type")) {
    poco_error(logger_, "ReadShaderNode: Shader without 'id' or 'type' skipped!");
    return;
  }
  const std::string id = element.getAttribute("id");
  const ShaderResourceType type = ShaderResource::TypeFromString(element.getAttribute("type"));

  ShaderResource *shader = GetShaderResource(id);
  if (shader) {
    // Checked before anything is changed, so a refused reload leaves the old declarations and
    // sources as they were.
    if (shader->GetType() != type) {
      poco_error(logger_,
                 "ReadShaderNode: Shader type differs from existing resource! Bailing reload!");
      return;
    }
    if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
      device->ReleaseShader(shader);
    }
    // AddParameter ignores an id already declared, so without this a reloaded parameter would keep
    // its old type and name.
    shader->ClearParameters();
  } else {
    // A texture under the id gives way to the shader.
    RemoveResource(id);
    // The reference the new shader starts with passes to the map in Insert, so it is not released
    // here.
    shader = new ShaderResource(id, type);
    Insert(shader);
  }
  // The document's sources replace every source the id had.
  SourceMap &sources = sources_[id];
  // Needed for a new shader too, since sources can be stored under an id before it has a resource.
  // The reference is taken after RemoveResource, which may erase the entry; later insertions of
  // other ids would not invalidate it.
  sources.clear();
  // The mark vouches for the SPIR-V just dropped and must not carry over to the bytes read below.
  trustedSpirv_.erase(id);

  for (Poco::XML::Node *node = element.firstChild(); node; node = node->nextSibling()) {
    if (node->nodeType() != Poco::XML::Node::ELEMENT_NODE || node->nodeName() != "source") {
      continue;
    }
    const auto &source = *static_cast<Poco::XML::Element *>(node);
    if (!source.hasAttribute("profile")) {
      poco_error(logger_, Poco::format("ReadShaderNode: Source without 'profile' in '%s' "
                                       "skipped!",
                                       id));
      continue;
    }
    const std::string profile = source.getAttribute("profile");
    // Indentation before the text would hide the "TVRM" prefix, which is looked for at position 0.
    // White space at the end is kept.
    std::string text = Poco::trimLeft(TextContent(source));
    if (profile == "SPV" || (profile == "MTL" && text.compare(0, 4, "TVRM") == 0)) {
      try {
        text = DecodeBase64(text);
      } catch (const Poco::Exception &e) {
        poco_error(logger_, Poco::format("ReadShaderNode: Bad Base64 in source '%s' of '%s' "
                                         "skipped: '%s'",
                                         profile, id, e.displayText()));
        // Only this source is lost; the others and the parameters are still read.
        continue;
      }
    }
    // When a profile occurs twice in the element, the later text wins.
    sources[profile] = text;
    // Reached only once the Base64 has decoded, so a skipped source never marks the id.
    if (profile == "SPV") {
      if (trusted) {
        trustedSpirv_.insert(id);
      } else {
        trustedSpirv_.erase(id);
      }
    }
  }

  for (Poco::XML::Node *node = element.firstChild(); node; node = node->nextSibling()) {
    if (node->nodeType() != Poco::XML::Node::ELEMENT_NODE || node->nodeName() != "parameter") {
      continue;
    }
    const auto &parameter = *static_cast<Poco::XML::Element *>(node);
    // The attribute has to be present but may be empty: name='' is accepted, and ShaderToXML
    // writes it that way for a parameter without a label.
    if (!parameter.hasAttribute("id") || !parameter.hasAttribute("type") ||
        !parameter.hasAttribute("name")) {
      poco_error(logger_, Poco::format("ReadShaderNode: Parameter without 'id', 'type' or 'name' "
                                       "in '%s' skipped!",
                                       id));
      continue;
    }
    // The document's order becomes the order of the declarations, and of two parameters with one
    // id the first stays. The element count is not read from the document and is set to 1.
    shader->AddParameter(parameter.getAttribute("id"), parameter.getAttribute("name"),
                         ShaderParameterTypeFromString(parameter.getAttribute("type")), 1);
  }
}

std::string Resources::ShaderToXML(const std::string &id) const {
  // Held until the text is complete, because another thread could otherwise change the maps during
  // the walk.
  Poco::Mutex::ScopedLock lock(lock_);
  const ShaderResource *shader = GetShaderResource(id);
  if (!shader) {
    return std::string();
  }
  std::string xml = "\n<shader id='" + XMLEscapeAttribute(id) + "' type='" +
                    XMLEscapeAttribute(ShaderResourceTypeToString(shader->GetType())) + "'>\n";
  for (const ShaderParameterInfo &p : shader->GetParameters()) {
    xml += "<parameter id='" + XMLEscapeAttribute(p.id) + "' type='" +
           XMLEscapeAttribute(ShaderParameterTypeToString(p.type)) + "' name='" +
           XMLEscapeAttribute(p.name) + "'/>\n";
  }
  // A look-up with find adds no entry, and a shader without one is written with its parameters
  // alone.
  auto entry = sources_.find(id);
  if (entry != sources_.end()) {
    for (const auto &[profile, source] : entry->second) {
      // Must choose Base64 for just those sources ReadShaderNode decodes: "SPV" in all cases,
      // "MTL" only for a compiled library. Raw bytes could not pass through XML text unharmed.
      const bool binary = profile == "SPV" || IsMetalLibrary(profile, source);
      xml += "<source profile='" + XMLEscapeAttribute(profile) + "'>" +
             XMLCDATASections(binary ? EncodeBase64(source) : source) + "</source>\n";
    }
  }
  xml += "</shader>\n";
  return xml;
}

} // namespace v
