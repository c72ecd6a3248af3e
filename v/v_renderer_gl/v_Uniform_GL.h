#pragma once

// A linked program's own copy of one declared shader parameter, in the GL
// back-end this library is built for. Internal to the back-end libraries
// and their tests.

#include "v/v_ShaderTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {
class ShaderParameter;
}

namespace v::VGL_NAMESPACE {

class PdrUniform {
public:
  // Zeroed value bytes (count elements of the type's size; SAMPLER and IMAGE
  // hold one 32-bit unit number per element), modified so that the first
  // upload always reaches GL. A count below 1 holds no bytes.
  PdrUniform(ShaderParameterType type, const std::string &id, std::int32_t count);

  ShaderParameterType GetType() const { return type_; }
  const std::string &GetId() const { return id_; }
  std::int32_t GetCount() const { return count_; }
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  const void *GetData() const { return value_.data(); }
  std::size_t GetDataSize() const { return size_; }

  // INT1, SAMPLER and IMAGE only: stores a new first element and marks the
  // uniform modified when it differs; other types ignore the call.
  void SetInt(std::int32_t value);
  // Takes the value of a parameter of the same type (another type is
  // ignored). A modified uniform is overwritten; otherwise the bytes are
  // compared first and copied, marking the uniform modified, only when they
  // differ. Copies the bytes both sides have: one id may be declared with
  // different counts in two stages, and the shorter side bounds the copy.
  void CopyFrom(const ShaderParameter &parameter);

private:
  ShaderParameterType type_;
  std::string id_;
  std::int32_t count_;
  bool modified_ = true;
  std::size_t size_;
  // Whole 32-bit words, so the bytes can be handed to GL as GLint or GLfloat
  // arrays without alignment concerns.
  std::vector<std::uint32_t> value_;
};

} // namespace v::VGL_NAMESPACE
