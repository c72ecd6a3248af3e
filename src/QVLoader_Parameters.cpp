// The "params" element of a document, pass or stage: the container's
// expanded flag and each parameter with its kind, names and expanded flag;
// for the integer, float, matrix and colour constants also the value and the
// component ranges. The elements that other kinds keep of their own (clock,
// noise, mouse, audio, pass links, textures, media) are not written or read
// yet; those parameters come back with their constructed settings.

#include "QVLoader.h"

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVParameterFactory.h"
#include "QVParameterValueXML.h"
#include "QVProjectEnums.h"

#include "v/v_XML.h"

#include <Poco/DOM/Element.h>

namespace {

using Poco::XML::Element;

const Element *Child(const Element *element, const std::string &name) {
  const auto children = v::XMLGetChildElements(element, name);
  return children.empty() ? nullptr : children.front();
}

// The component letters of a constant kind with ranges; 0 for the others.
int RangeComponents(QVParameterKind::Type kind) {
  if (kind >= 25 && kind <= 28) {
    return kind - 24;
  }
  if (kind >= 29 && kind <= 32) {
    return kind - 28;
  }
  return 0;
}

const char *const kLetters[] = {"x", "y", "z", "w"};

void WriteValue(const QVParameter &parameter, std::ostream &out, const std::string &sep) {
  switch (parameter.GetKind()) {
  case 25:
    return WriteParameterValue<std::int32_t>(&parameter, out, sep);
  case 26:
    return WriteParameterValue<glm::ivec2>(&parameter, out, sep);
  case 27:
    return WriteParameterValue<glm::ivec3>(&parameter, out, sep);
  case 28:
    return WriteParameterValue<glm::ivec4>(&parameter, out, sep);
  case 29:
    return WriteParameterValue<float>(&parameter, out, sep);
  case 30:
    return WriteParameterValue<glm::vec2>(&parameter, out, sep);
  case 31:
    return WriteParameterValue<glm::vec3>(&parameter, out, sep);
  case 32:
    return WriteParameterValue<glm::vec4>(&parameter, out, sep);
  case 33:
    return WriteParameterValue<glm::mat2>(&parameter, out, sep);
  case 34:
    return WriteParameterValue<glm::mat3>(&parameter, out, sep);
  case 35:
    return WriteParameterValue<glm::mat4>(&parameter, out, sep);
  case 36:
    return WriteParameterValue<glm::vec4>(&parameter, out, sep);
  default:
    return;
  }
}

void ReadValue(QVParameter *parameter, const Element *param) {
  switch (parameter->GetKind()) {
  case 25:
    return ReadParameterValue<std::int32_t>(parameter, param);
  case 26:
    return ReadParameterValue<glm::ivec2>(parameter, param);
  case 27:
    return ReadParameterValue<glm::ivec3>(parameter, param);
  case 28:
    return ReadParameterValue<glm::ivec4>(parameter, param);
  case 29:
    return ReadParameterValue<float>(parameter, param);
  case 30:
    return ReadParameterValue<glm::vec2>(parameter, param);
  case 31:
    return ReadParameterValue<glm::vec3>(parameter, param);
  case 32:
    return ReadParameterValue<glm::vec4>(parameter, param);
  case 33:
    return ReadParameterValue<glm::mat2>(parameter, param);
  case 34:
    return ReadParameterValue<glm::mat3>(parameter, param);
  case 35:
    return ReadParameterValue<glm::mat4>(parameter, param);
  case 36:
    return ReadParameterValue<glm::vec4>(parameter, param);
  default:
    return;
  }
}

void WriteRanges(const QVParameter &parameter, std::ostream &out, const std::string &sep) {
  const int components = RangeComponents(parameter.GetKind());
  if (components == 0) {
    return;
  }
  const bool integer = parameter.GetKind() <= 28;
  out << "<range>" << sep;
  for (int i = 0; i < components; ++i) {
    if (integer) {
      WriteParameterRange<glm::ivec2>(&parameter, kLetters[i], out, sep);
    } else {
      WriteParameterRange<glm::vec2>(&parameter, kLetters[i], out, sep);
    }
  }
  out << "</range>" << sep;
}

void ReadRanges(QVParameter *parameter, const Element *param) {
  const int components = RangeComponents(parameter->GetKind());
  const Element *range = Child(param, "range");
  if (components == 0 || range == nullptr) {
    return;
  }
  const bool integer = parameter->GetKind() <= 28;
  for (int i = 0; i < components; ++i) {
    if (integer) {
      ReadParameterRange<glm::ivec2>(parameter, kLetters[i], range);
    } else {
      ReadParameterRange<glm::vec2>(parameter, kLetters[i], range);
    }
  }
}

} // namespace

void QVLoader::WriteParameters(const QVDocument *document, bool expanded,
                               const std::vector<QVParameter *> &parameters, std::ostream &out,
                               const std::string &sep) {
  (void)document; // for the pass links, which are not written yet
  out << "<params>" << sep;
  v::WriteValueElement("uiExpanded", expanded, out, sep);
  for (const QVParameter *parameter : parameters) {
    out << "<param type='" << ParameterKindToString(parameter->GetKind()) << "'>" << sep;
    WriteTextElement("displayName", parameter->GetDisplayName(), out, sep);
    WriteTextElement("variableName", parameter->GetVariableName(), out, sep);
    v::WriteValueElement("uiExpanded", parameter->uiExpanded, out, sep);
    WriteValue(*parameter, out, sep);
    WriteRanges(*parameter, out, sep);
    out << "</param>" << sep;
  }
  out << "</params>" << sep;
}

void QVLoader::ReadParameters(QVDocument *document, QVPass *pass, bool &expanded,
                              std::vector<QVParameter *> &parameters, const Element *element) {
  if (element == nullptr) {
    return;
  }
  bool flag = false;
  if (v::XMLGetElementBool(Child(element, "uiExpanded"), flag)) {
    expanded = flag;
  }
  for (const Element *param : v::XMLGetChildElements(element, "param")) {
    std::string type;
    if (!v::XMLGetAttributeString(param, "type", type)) {
      continue;
    }
    std::string displayName;
    std::string variableName;
    if (!v::XMLGetElementText(Child(param, "displayName"), displayName) ||
        !v::XMLGetElementText(Child(param, "variableName"), variableName)) {
      continue;
    }
    QVParameter *parameter = CreateParameterOfKind(ParameterKindFromString(type), displayName,
                                                   variableName, document, pass);
    if (parameter == nullptr) {
      continue;
    }
    parameters.push_back(parameter);
    if (v::XMLGetElementBool(Child(param, "uiExpanded"), flag)) {
      parameter->uiExpanded = flag;
    }
    ReadValue(parameter, param);
    ReadRanges(parameter, param);
  }
}
