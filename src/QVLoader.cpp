#include "QVLoader.h"

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVPass.h"
#include "QVShaderStage.h"

#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"

#include <Poco/String.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

namespace {

// One CDATA section cannot hold "]]>": each occurrence closes the section and
// opens another, so any text reads back unchanged.
std::string CData(const std::string &text) {
  return "<![CDATA[" + Poco::replace(text, std::string("]]>"), std::string("]]]]><![CDATA[>")) +
         "]]>";
}

// Numbers are written on a classic-locale stream, so a desktop locale with a
// decimal comma cannot change a project file.
class Writer {
public:
  Writer() { out_.imbue(std::locale::classic()); }

  std::ostringstream &Stream() { return out_; }
  std::string Result() const { return out_.str(); }

  void Open(const char *name) { out_ << '<' << name << '>'; }
  void Close(const char *name) { out_ << "</" << name << '>'; }

  template <class T> void Element(const char *name, const T &value) {
    Open(name);
    out_ << value;
    Close(name);
  }
  void Bool(const char *name, bool value) { Element(name, value ? 1 : 0); }
  void Text(const char *name, const std::string &text) {
    Open(name);
    out_ << CData(text);
    Close(name);
  }
  template <class T> void Vector(const char *name, const T *values, int count) {
    static const char *const kComponents[] = {"x", "y", "z", "w"};
    Open(name);
    for (int i = 0; i < count; ++i) {
      Element(kComponents[i], values[i]);
    }
    Close(name);
  }

private:
  std::ostringstream out_;
};

const char *FormatName(v::TextureFormat format) {
  switch (format) {
  case v::TextureFormat::RGBA32F:
    return "RGBA32F";
  case v::TextureFormat::RGBA16F:
    return "RGBA16F";
  default:
    return "RGBA8";
  }
}

// The value of a parameter's first uniform, for the kinds whose value the
// user sets (integer, float, matrix and colour constants).
void WriteValue(Writer &w, const v::ShaderParameter &uniform) {
  const std::uint8_t *data = uniform.GetData();
  const std::size_t size = uniform.GetDataSize();
  if (size == 0) {
    return;
  }
  const bool isInt = uniform.GetType() >= v::ShaderParameterType::Int1 &&
                     uniform.GetType() <= v::ShaderParameterType::Int4;
  w.Open("value");
  for (std::size_t offset = 0; offset + 4 <= size; offset += 4) {
    if (offset > 0) {
      w.Stream() << ' ';
    }
    if (isInt) {
      std::int32_t value;
      std::memcpy(&value, data + offset, 4);
      w.Stream() << value;
    } else {
      float value;
      std::memcpy(&value, data + offset, 4);
      w.Stream() << value;
    }
  }
  w.Close("value");
}

void WriteParameters(Writer &w, bool expanded, const std::vector<QVParameter *> &parameters) {
  w.Open("params");
  w.Bool("uiExpanded", expanded);
  for (const QVParameter *parameter : parameters) {
    w.Stream() << "<param type='" << parameter->GetKind() << "'>";
    w.Text("displayName", parameter->GetDisplayName());
    w.Text("variableName", parameter->GetVariableName());
    w.Bool("uiExpanded", parameter->uiExpanded);
    const QVParameterKind::Type kind = parameter->GetKind();
    if (kind >= 25 && kind <= 36) {
      WriteValue(w, *parameter->GetUniform(0));
    }
    w.Close("param");
  }
  w.Close("params");
}

void WriteDocumentProperties(Writer &w, const QVDocument &document) {
  w.Open("properties");
  w.Text("author", document.author);
  w.Text("comment", document.comment);
  w.Bool("enabled", document.IsEnabled());
  const std::int32_t size[] = {document.GetWidth(), document.GetHeight()};
  w.Vector("size", size, 2);
  w.Text("format", FormatName(document.format));
  w.Vector("clearColor", document.clearColor.data(), 4);
  w.Element("audioSourceType", document.GetAudioSourceType());
  w.Text("audioFilePath", document.GetAudioFilePath());
  w.Element("selectedRenderPassIndex", document.GetSelectedPassIndex());
  w.Bool("uiExpandedPreviewDocument", document.uiExpandedPreviewDocument);
  w.Bool("uiExpandedPreviewRenderPass", document.uiExpandedPreviewRenderPass);
  w.Bool("uiExpandedProperties", document.uiExpandedProperties);
  w.Bool("uiExpandedAudio", document.uiExpandedAudio);
  w.Close("properties");
}

void WritePassProperties(Writer &w, const QVPass &pass) {
  w.Open("properties");
  w.Text("label", pass.GetName());
  w.Bool("enabled", pass.IsEnabled());
  w.Element("selectedShaderStageIndex", pass.GetSelectedShaderStage());
  if (pass.GetType() == QVPass::RENDER) {
    w.Bool("uiExpanded", pass.uiExpanded[0] != 0);
  }
  w.Close("properties");
}

void WriteStage(Writer &w, const QVShaderStage &stage) {
  const std::string id = stage.GetShaderId();
  v::Resources &resources = v::Resources::GetInstance();
  const v::ShaderResource *shader = resources.GetShaderResource(id);
  const auto type = shader ? shader->GetType() : v::ShaderResourceType::Unknown;
  w.Stream() << "<stage type='" << v::ShaderResourceTypeToString(type) << "'>";
  w.Open("properties");
  w.Bool("enabled", stage.enabled);
  w.Bool("hidden", stage.hidden);
  w.Bool("locked", stage.locked);
  w.Bool("fileWatch", stage.fileWatch);
  w.Text("fileWatchPath", stage.fileWatchPath);
  w.Bool("uiExpanded", stage.uiExpanded);
  w.Close("properties");
  WriteParameters(w, stage.parametersUIExpanded, stage.GetParameters());
  w.Open("shader");
  std::vector<std::string> profiles = resources.GetShaderProfiles(id);
  std::sort(profiles.begin(), profiles.end());
  for (const std::string &profile : profiles) {
    w.Stream() << "<source profile='" << profile << "'>"
               << CData(resources.GetShaderSource(id, profile)) << "</source>";
  }
  w.Close("shader");
  w.Close("stage");
}

} // namespace

std::string QVLoader::WriteDocumentXML(const QVDocument *document) {
  if (!document) {
    return std::string();
  }
  Writer w;
  w.Open("document");
  WriteDocumentProperties(w, *document);
  WriteParameters(w, document->parametersUIExpanded, document->GetParameters());
  w.Open("passes");
  for (const QVPass *pass : document->GetPasses()) {
    w.Stream() << "<pass type='" << (pass->GetType() == QVPass::COMPUTE ? "COMPUTE" : "RENDER")
               << "'>";
    WritePassProperties(w, *pass);
    WriteParameters(w, pass->uiExpanded[13] != 0, pass->GetParameters());
    w.Open("stages");
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (const QVShaderStage *stage = pass->GetShaderStage(type)) {
        WriteStage(w, *stage);
      }
    }
    w.Close("stages");
    w.Close("pass");
  }
  w.Close("passes");
  w.Close("document");
  return w.Result();
}
