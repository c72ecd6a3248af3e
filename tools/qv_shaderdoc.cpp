// Build-time tool: turns a manifest of built-in shaders (the framework's or
// the application's) into the resource document the program carries, plain
// and zlib-compressed.
//
//   qv_shaderdoc <manifest.xml> <document.xml> <document.xml.z>
//
// A shader of the manifest names its portable source; it is compiled to
// SPIR-V with the program's own front-end glue, and the generated profiles
// ("SPV", "DX9", "MTL", ...) come from that module through the program's own
// translation glue, so the stored texts are what the program would generate
// itself. Profiles with a "file" attribute are hand-written sources stored as
// they are; a "version" attribute replaces such a source's "#version" line, so
// one file serves several language versions. A generated profile with a
// version ("ES3-310") is translated for that version, and "V" without a file
// is the portable source itself. Source files are found beside the manifest.
// Any failure ends the tool with exit code 1 and a message, which fails the
// build.

#include "v/sc_Glslang.h"
#include "v/sc_SPIRVCross.h"
#include "v/v_ShaderTypes.h"

#include <Poco/AutoPtr.h>
#include <Poco/Base64Encoder.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/DeflatingStream.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/SAX/XMLReader.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string &path) {
  try {
    Poco::FileInputStream in(path);
    std::string text;
    Poco::StreamCopier::copyToString(in, text);
    return text;
  } catch (const Poco::Exception &e) {
    throw Failure("cannot read '" + path + "': " + e.displayText());
  }
}

void WriteFile(const std::string &path, const std::string &bytes) {
  try {
    Poco::FileOutputStream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
  } catch (const Poco::Exception &e) {
    throw Failure("cannot write '" + path + "': " + e.displayText());
  }
}

std::string Compress(const std::string &text) {
  std::ostringstream out;
  Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_ZLIB, 9);
  deflater.write(text.data(), static_cast<std::streamsize>(text.size()));
  deflater.close();
  return out.str();
}

std::string Base64(const std::vector<std::uint32_t> &words) {
  // SPIR-V is stored as little-endian words, as the resource manager reads it.
  std::string bytes;
  bytes.reserve(words.size() * 4);
  for (std::uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes += static_cast<char>((word >> shift) & 0xffu);
  }
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  encoder.close();
  return out.str();
}

std::string EscapeAttribute(const std::string &value) {
  std::string out;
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
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// One CDATA section per source; a "]]>" inside is split across two sections.
std::string CData(const std::string &text) {
  return "<![CDATA[\n" + Poco::replace(text, std::string("]]>"), std::string("]]]]><![CDATA[>")) +
         "]]>";
}

// "ES3-310" -> ("ES3", 310); a name without a version number -> (name, 0),
// which lets the translator choose the profile's default version.
std::pair<std::string, int> SplitProfile(const std::string &name) {
  const auto dash = name.rfind('-');
  int version = 0;
  if (dash == std::string::npos ||
      !Poco::NumberParser::tryParse(name.substr(dash + 1), version) || version <= 0)
    return {name, 0};
  return {name.substr(0, dash), version};
}

// One hand-written source serves several language versions: its first line
// must be the "#version" line, which is replaced.
std::string WithVersion(const std::string &text, const std::string &version,
                        const std::string &file) {
  if (text.rfind("#version", 0) != 0)
    throw Failure(file + ": a source given a version must begin with its #version line");
  const auto end = text.find('\n');
  return "#version " + version + (end == std::string::npos ? "\n" : text.substr(end));
}

std::string RequiredAttribute(const Poco::XML::Element &element, const std::string &name,
                              const std::string &context) {
  if (!element.hasAttribute(name))
    throw Failure(context + ": element '" + element.nodeName() + "' lacks '" + name + "'");
  return element.getAttribute(name);
}

std::vector<const Poco::XML::Element *> Children(const Poco::XML::Element &element,
                                                 const std::string &name) {
  std::vector<const Poco::XML::Element *> result;
  for (Poco::XML::Node *node = element.firstChild(); node; node = node->nextSibling()) {
    if (node->nodeType() == Poco::XML::Node::ELEMENT_NODE && node->nodeName() == name)
      result.push_back(static_cast<const Poco::XML::Element *>(node));
  }
  return result;
}

std::string ShaderElement(const Poco::XML::Element &shader, const Poco::Path &folder,
                          sc::Glslang &glslang) {
  const std::string id = RequiredAttribute(shader, "id", "manifest");
  const std::string typeName = RequiredAttribute(shader, "type", id);
  // A shader whose every profile is hand-written needs no portable source.
  const std::string portable = shader.getAttribute("portable");

  const v::ShaderResourceType type = v::ShaderResourceTypeFromString(typeName);
  const v::ShaderCrossStage stage = v::ShaderResourceTypeToCrossStage(type);
  if (type == v::ShaderResourceType::Unknown)
    throw Failure(id + ": unknown shader type '" + typeName + "'");

  const std::string portablePath =
      portable.empty() ? std::string() : Poco::Path(folder, portable).toString();
  std::vector<std::uint32_t> spirv;
  std::string log;
  if (!portable.empty()) {
    if (!glslang.CompileToSpirv(stage, ReadFile(portablePath), spirv, log))
      throw Failure(portablePath + " does not compile:\n" + log);
    if (!sc::SPIRVCross::ValidateSpirv(spirv, log))
      throw Failure(portablePath + " gives invalid SPIR-V:\n" + log);
  }

  std::string xml =
      "  <shader id=\"" + EscapeAttribute(id) + "\" type=\"" + EscapeAttribute(typeName) + "\">\n";
  for (const auto *parameter : Children(shader, "parameter")) {
    const std::string parameterId = RequiredAttribute(*parameter, "id", id);
    const std::string parameterType = RequiredAttribute(*parameter, "type", id);
    if (v::ShaderParameterTypeFromString(parameterType) == v::ShaderParameterType::None)
      throw Failure(id + ": parameter '" + parameterId + "' has unknown type '" + parameterType +
                    "'");
    xml += "    <parameter id=\"" + EscapeAttribute(parameterId) + "\" type=\"" +
           EscapeAttribute(parameterType) + "\" name=\"" +
           EscapeAttribute(RequiredAttribute(*parameter, "name", id)) + "\"/>\n";
  }

  const sc::SPIRVCross translator;
  for (const auto *profile : Children(shader, "profile")) {
    const std::string name = RequiredAttribute(*profile, "name", id);
    std::string text;
    if (profile->hasAttribute("file")) {
      const std::string file = Poco::Path(folder, profile->getAttribute("file")).toString();
      text = ReadFile(file);
      if (profile->hasAttribute("version"))
        text = WithVersion(text, profile->getAttribute("version"), file);
    } else if (portable.empty()) {
      throw Failure(id + ": profile " + name + " has no file and there is no portable source");
    } else if (name == "SPV") {
      text = Base64(spirv);
    } else if (name == "V") {
      text = ReadFile(portablePath);
    } else {
      const auto [language, version] = SplitProfile(name);
      translator.Compile(text, spirv, language, false, version);
      if (text.empty())
        throw Failure(id + ": no " + name + " source could be generated from " + portable);
    }
    xml += "    <source profile=\"" + EscapeAttribute(name) + "\">" + CData(text) + "</source>\n";
  }
  xml += "  </shader>\n";
  return xml;
}

std::string Document(const std::string &manifestPath) {
  Poco::XML::DOMParser parser;
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
  Poco::AutoPtr<Poco::XML::Document> manifest;
  try {
    manifest = parser.parseString(ReadFile(manifestPath));
  } catch (const Poco::Exception &e) {
    throw Failure(manifestPath + ": " + e.displayText());
  }

  Poco::Path folder(manifestPath);
  folder.makeAbsolute().makeParent();

  sc::Glslang glslang;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!-- Generated from the shader sources in data/shaders; do not edit. -->\n"
                    "<root>\n";
  Poco::AutoPtr<Poco::XML::NodeList> shaders = manifest->getElementsByTagName("shader");
  for (unsigned long i = 0; i < shaders->length(); ++i)
    xml += ShaderElement(*static_cast<Poco::XML::Element *>(shaders->item(i)), folder, glslang);
  xml += "</root>\n";
  return xml;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: qv_shaderdoc <manifest.xml> <document.xml> <document.xml.z>\n";
    return 2;
  }
  try {
    const std::string xml = Document(argv[1]);
    WriteFile(argv[2], xml);
    WriteFile(argv[3], Compress(xml));
  } catch (const std::exception &e) {
    std::cerr << "qv_shaderdoc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
