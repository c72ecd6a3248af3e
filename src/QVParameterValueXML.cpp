/*
 * Moves parameter values and ranges between the project XML and the model. A value travels from
 * element to a local T and on to the first uniform, and back through a byte copy; a range goes to
 * and from the parameter's properties. The ReadValue and SetValue overloads hide which XML
 * function and which setter belong to a type, so each template body is written once.
 */
#include "QVParameterValueXML.h"

#include "QVParameter.h"

#include <Poco/DOM/Element.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace {

bool ReadValue(const Poco::XML::Element *element, std::int32_t &out) {
  return v::XMLGetElementInt(element, out);
}
bool ReadValue(const Poco::XML::Element *element, float &out) {
  return v::XMLGetElementFloat(element, out);
}
// Takes the vector and matrix types. For std::int32_t and float the plain overloads above win,
// because a non-template is preferred over an equally good template.
template <class T> bool ReadValue(const Poco::XML::Element *element, T &out) {
  return v::XMLGetElementValue(element, out);
}

// The overloads from here on map each value type to its uniform setter; vectors and matrices are
// passed as a pointer to their first component.
void SetValue(v::ShaderParameter &u, std::int32_t value) {
  u.SetInt(value);
}
void SetValue(v::ShaderParameter &u, float value) {
  u.SetFloat(value);
}
void SetValue(v::ShaderParameter &u, const glm::ivec2 &value) {
  u.SetInt2(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::ivec3 &value) {
  u.SetInt3(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::ivec4 &value) {
  u.SetInt4(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::vec2 &value) {
  u.SetFloat2(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::vec3 &value) {
  u.SetFloat3(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::vec4 &value) {
  u.SetFloat4(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::mat2 &value) {
  u.SetFloatMat22(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::mat3 &value) {
  u.SetFloatMat33(glm::value_ptr(value));
}
void SetValue(v::ShaderParameter &u, const glm::mat4 &value) {
  u.SetFloatMat44(glm::value_ptr(value));
}

} // namespace

// Parses into a local first, so a missing or malformed element returns before the uniform is
// touched.
template <QVParameterValueType T>
void ReadParameterValue(QVParameter *parameter, const Poco::XML::Element *paramElement) {
  if (!parameter || !paramElement)
    return;
  v::ShaderParameter *uniform = parameter->GetUniform(0);
  if (!uniform)
    return;
  T value{};
  if (!ReadValue(paramElement->getChildElement("value"), value))
    return;
  SetValue(*uniform, value);
  // Loading an equal value into a uniform that is not dirty fires nothing.
  if (uniform->IsDirty())
    parameter->valueChanged.Notify(parameter, v::VoidEventArg());
}

template <QVParameterValueType T>
void WriteParameterValue(const QVParameter *parameter, std::ostream &out,
                         const std::string &separator) {
  const v::ShaderParameter *uniform = parameter ? parameter->GetUniform(0) : nullptr;
  if (!uniform)
    return;
  // Only the bytes the uniform has are copied, so that a uniform of a
  // smaller type is never read past its end.
  T value{};
  // For T = glm::vec4 (16 bytes) and a FLOAT uniform (4 bytes), 4 bytes are copied: x gets the
  // value and y, z, w stay 0.
  const std::size_t size = std::min(sizeof(T), uniform->GetDataSize());
  // memcpy must not be given a null pointer, even for zero bytes, so an empty uniform skips the
  // call.
  if (size > 0)
    std::memcpy(&value, uniform->GetData(), size);
  v::WriteValueElement("value", value, out, separator);
}

template <QVParameterRangeType T>
void ReadParameterRange(QVParameter *parameter, const std::string &letter,
                        const Poco::XML::Element *rangeElement) {
  if (!parameter || !rangeElement)
    return;
  // The pair is stored after it has been read completely, so a failed read keeps the previous
  // range.
  T range{};
  if (v::XMLGetElementValue(rangeElement->getChildElement(letter), range))
    parameter->properties[letter] = range;
}

template <QVParameterRangeType T>
void WriteParameterRange(const QVParameter *parameter, const std::string &letter, std::ostream &out,
                         const std::string &separator) {
  if (!parameter)
    return;
  const auto entry = parameter->properties.find(letter);
  // extract throws when the held type differs from T, so the type is compared first. A glm::vec2
  // entry asked for as glm::ivec2 writes nothing.
  if (entry == parameter->properties.end() || entry->second.type() != typeid(T))
    return;
  v::WriteValueElement(letter, entry->second.extract<T>(), out, separator);
}

// The template bodies live in this .cpp, so other files can link just the types instantiated here.
// A new value type needs an entry in this list, a place in the concept and a SetValue overload.
#define QV_PARAMETER_VALUE_TYPE(T)                                                                 \
  template void ReadParameterValue<T>(QVParameter *, const Poco::XML::Element *);                  \
  template void WriteParameterValue<T>(const QVParameter *, std::ostream &, const std::string &);
QV_PARAMETER_VALUE_TYPE(std::int32_t)
QV_PARAMETER_VALUE_TYPE(float)
QV_PARAMETER_VALUE_TYPE(glm::ivec2)
QV_PARAMETER_VALUE_TYPE(glm::ivec3)
QV_PARAMETER_VALUE_TYPE(glm::ivec4)
QV_PARAMETER_VALUE_TYPE(glm::vec2)
QV_PARAMETER_VALUE_TYPE(glm::vec3)
QV_PARAMETER_VALUE_TYPE(glm::vec4)
QV_PARAMETER_VALUE_TYPE(glm::mat2)
QV_PARAMETER_VALUE_TYPE(glm::mat3)
QV_PARAMETER_VALUE_TYPE(glm::mat4)
#undef QV_PARAMETER_VALUE_TYPE

#define QV_PARAMETER_RANGE_TYPE(T)                                                                 \
  template void ReadParameterRange<T>(QVParameter *, const std::string &,                          \
                                      const Poco::XML::Element *);                                 \
  template void WriteParameterRange<T>(const QVParameter *, const std::string &, std::ostream &,   \
                                       const std::string &);
QV_PARAMETER_RANGE_TYPE(glm::ivec2)
QV_PARAMETER_RANGE_TYPE(glm::vec2)
#undef QV_PARAMETER_RANGE_TYPE
