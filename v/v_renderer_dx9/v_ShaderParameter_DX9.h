#pragma once

// The staging record of one shader parameter on the DX9 back-end. Internal
// to the back-end.

#include "v/v_ShaderTypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace v {
class ShaderParameter;
}

namespace v::dx9 {

// A parameter's value in constant-register layout: one register (four
// 32-bit components) for the INT and FLOAT kinds, two to four for the
// matrices, which are staged transposed, one row per register. Components
// the value does not fill stay 0; only the first element of an array is
// staged. Dirty from construction and after every CopyFrom until the
// shader sent it.
class PdrShaderParameter {
public:
  PdrShaderParameter(ShaderParameterType type, const std::string &name);

  // Stages the framework parameter's value when the types match (nothing
  // otherwise) and marks the record dirty, changed value or not.
  void CopyFrom(const ShaderParameter &parameter);

  ShaderParameterType GetType() const { return type_; }
  const std::string &GetName() const { return name_; }
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }

  // Registers the type takes; 0 for types that send nothing.
  static unsigned RegisterCount(ShaderParameterType type);
  const float *GetFloats() const { return floats_.data(); }
  const std::int32_t *GetInts() const { return ints_.data(); }

private:
  ShaderParameterType type_;
  std::string name_;
  bool dirty_ = true;
  std::array<float, 16> floats_{};
  std::array<std::int32_t, 4> ints_{};
};

// Writes an n × n float matrix so that element r·n + c of `destination` is
// element c·n + r of `source`.
void TransposeMatrix(const float *source, float *destination, int n);

} // namespace v::dx9
