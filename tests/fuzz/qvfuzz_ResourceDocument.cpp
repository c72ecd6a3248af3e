#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "v/v_Resource.h"
#include "v/v_XML.h"
#include "v/v_XMLParser.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace qvfuzz {

namespace {

// The ids of the "shader" elements of a document, found with the same
// parser settings as the reader's. Only to know what to check and remove
// afterwards; a document the reader refused gives ids that name nothing.
std::set<std::string> ShaderIds(const std::string &bytes) {
  std::set<std::string> ids;
  std::string text = bytes;
  try {
    if (!bytes.empty() && bytes[0] == 'x') {
      Poco::MemoryInputStream compressed(bytes.data(), bytes.size());
      Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
      text.clear();
      char chunk[64 * 1024];
      while (inflater && text.size() <= v::Resources::kMaxDocumentBytes) {
        inflater.read(chunk, sizeof(chunk));
        text.append(chunk, static_cast<std::size_t>(inflater.gcount()));
      }
    }
    v::XMLParser parser;
    parser.SetAcceptDocumentType(true);
    Poco::AutoPtr<Poco::XML::Document> document = parser.Parse(text);
    if (!document) {
      return ids;
    }
    for (const Poco::XML::Element *shader : v::XMLGetDescendantElements(document, "shader")) {
      ids.insert(shader->getAttribute("id"));
    }
  } catch (...) {
    // The reader logged and refused the same document.
  }
  return ids;
}

// Bytes outside printable ASCII as \xNN, so a report shows them.
std::string Printable(const std::string &bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte < 0x7F && byte != '\\') || byte == '\n') {
      text += c;
    } else {
      static const char *const kHex = "0123456789ABCDEF";
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return text;
}

// Everything the manager holds of one shader, in a fixed order.
std::string Snapshot(v::Resources &resources, const std::string &id) {
  std::ostringstream out;
  const v::ShaderResource *shader = resources.GetShaderResource(id);
  if (shader == nullptr) {
    return "none";
  }
  out << "type " << static_cast<int>(shader->GetType()) << "\n";
  for (const v::ShaderParameterInfo &parameter : shader->GetParameters()) {
    out << "parameter [" << Printable(parameter.id) << "] [" << Printable(parameter.name) << "] "
        << static_cast<int>(parameter.type) << " " << parameter.count << "\n";
  }
  // The manager keeps no order of profiles.
  std::vector<std::string> profiles = resources.GetShaderProfiles(id);
  std::sort(profiles.begin(), profiles.end());
  for (const std::string &profile : profiles) {
    out << "source [" << Printable(profile) << "] [" << Printable(shader->GetSource(profile))
        << "]\n";
  }
  return out.str();
}

struct ResourceWorld {
  ResourceWorld() {
    PrepareProcess();
    v::RenderDevice::SetPreferredNames({"GL3"});
    // The compiler builds its tables of built-in names on first use of each
    // stage, which takes longer than any one input may.
    v::Resources &resources = v::Resources::GetInstance();
    for (const char *type :
         {"VERTEX", "TESS_CONTROL", "TESS_EVAL", "GEOMETRY", "FRAGMENT", "COMPUTE"}) {
      resources.LoadFromString(std::string("<shader id='warm' type='") + type +
                               "'><source profile='V'>#version 450\nvoid main() {}\n"
                               "</source></shader>");
      resources.GetShaderSource("warm", "GL3");
      resources.RemoveResource("warm");
    }
  }
  FakeBackEnd gl3{"GL3", 330};
};

ResourceWorld &World() {
  static ResourceWorld world;
  return world;
}

} // namespace

void SetUpResourceDocument() {
  World();
}

int ResourceDocument(const std::uint8_t *data, std::size_t size) {
  World();
  v::Resources &resources = v::Resources::GetInstance();
  resources.LoadFromMemory(data, size);

  for (const std::string &id : ShaderIds(std::string(reinterpret_cast<const char *>(data), size))) {
    if (resources.GetShaderResource(id) == nullptr) {
      continue;
    }
    // What one shader writes reads back the same.
    const std::string before = Snapshot(resources, id);
    const std::string xml = resources.ShaderToXML(id);
    resources.RemoveResource(id);
    resources.LoadFromString(xml);
    const std::string after = Snapshot(resources, id);
    if (after != before) {
      Fail("a shader does not read back as it was written:\n" + Printable(xml) + "\nbefore:\n" + before +
           "after:\n" + after);
    }
    // The back-end's source, translated or compiled when the document has
    // none for it.
    resources.GetShaderSource(id, "GL3");
    resources.RemoveResource(id);
  }
  return 0;
}

} // namespace qvfuzz
