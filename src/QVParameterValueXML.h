#pragma once

#include "v/v_XML.h"

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>

class QVParameter;

// A parameter's value and value ranges in its project-file "param" element.
// The value is the first uniform's, in the element "value" written in the
// form of its value type (v_XML.h); a range is one entry of the parameter's
// properties, keyed by a component letter ("x", "y", "z", "w"), holding a
// (minimum, maximum) pair: glm::ivec2 for the integer constants, glm::vec2
// for the float ones.
//
// The value type is a template argument, chosen by the caller from the
// parameter's kind. Readers change nothing when the element is missing or
// does not read completely, and never log or throw; a null parameter or
// element is ignored.

template <class T>
concept QVParameterValueType = std::same_as<T, std::int32_t> || std::same_as<T, float> ||
    std::same_as<T, glm::ivec2> || std::same_as<T, glm::ivec3> || std::same_as<T, glm::ivec4> ||
    std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3> || std::same_as<T, glm::vec4> ||
    std::same_as<T, glm::mat2> || std::same_as<T, glm::mat3> || std::same_as<T, glm::mat4>;

template <class T>
concept QVParameterRangeType = std::same_as<T, glm::ivec2> || std::same_as<T, glm::vec2>;

// Reads the "value" child of the "param" element and sets the first uniform
// with the setter of T (which acts only on a uniform of exactly that type).
// When the uniform is dirty afterwards, because the value differed or it
// was dirty already, fires the parameter's valueChanged event.
template <QVParameterValueType T>
void ReadParameterValue(QVParameter *parameter, const Poco::XML::Element *paramElement);

// Writes the first uniform's value, taken as a T, as the element "value".
// A uniform with fewer value bytes than a T (a texture, say) gives zeros for
// the missing part; a parameter without a uniform writes nothing.
template <QVParameterValueType T>
void WriteParameterValue(const QVParameter *parameter, std::ostream &out,
                         const std::string &separator);

// Reads the child of the "range" element named `letter` as a pair and
// stores it in the properties under the letter, replacing any entry. No
// event fires.
template <QVParameterRangeType T>
void ReadParameterRange(QVParameter *parameter, const std::string &letter,
                        const Poco::XML::Element *rangeElement);

// Writes the range under the letter as a pair element named by the letter;
// nothing when there is no entry or it does not hold a T.
template <QVParameterRangeType T>
void WriteParameterRange(const QVParameter *parameter, const std::string &letter, std::ostream &out,
                         const std::string &separator);
