/*
 * Holds a parameter's value as raw bytes and tracks whether it has to be uploaded again. Both
 * setters raise modified_ when bytes differ and leave clearing it to the caller.
 */
#include "v_renderer_gl/v_Uniform_GL.h"

#include "v/v_ShaderParameters.h"

#include <algorithm>
#include <cstring>

namespace v::VGL_NAMESPACE {

// size_ must be initialized before value_, which rounds it up to whole words: 5 bytes would take 2
// words, 36 bytes take 9.
PdrUniform::PdrUniform(ShaderParameterType type, const std::string &id, std::int32_t count)
    : type_(type), id_(id), count_(count),
      size_(count > 0 ? static_cast<std::size_t>(count) *
                            static_cast<std::size_t>(ShaderParameterTypeSize(type))
                      : 0),
      value_((size_ + 3) / 4, 0u) {}

void PdrUniform::SetInt(std::int32_t value) {
  if (type_ != ShaderParameterType::Int1 && type_ != ShaderParameterType::Sampler &&
      type_ != ShaderParameterType::Image)
    return;
  if (size_ < sizeof(value))
    return;
  std::int32_t current = 0;
  std::memcpy(&current, value_.data(), sizeof(current));
  if (current == value)
    return;
  std::memcpy(value_.data(), &value, sizeof(value));
  modified_ = true;
}

void PdrUniform::CopyFrom(const ShaderParameter &parameter) {
  if (parameter.GetType() != type_)
    return;
  const std::size_t size = std::min(size_, parameter.GetDataSize());
  if (size == 0)
    return;
  // With an upload already due, comparing would save nothing, so the bytes are simply copied.
  if (!modified_) {
    if (std::memcmp(value_.data(), parameter.GetData(), size) == 0)
      return;
    modified_ = true;
  }
  std::memcpy(value_.data(), parameter.GetData(), size);
}

} // namespace v::VGL_NAMESPACE
