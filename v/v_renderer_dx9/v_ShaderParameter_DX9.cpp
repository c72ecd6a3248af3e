/*
 * Stages framework parameter values in the layout that Direct3D constant registers take. CopyFrom
 * fills the arrays that the shader's send step reads, and RegisterCount tells that step how many
 * registers to write. The integer kinds use the integer array and everything else the float array.
 */
#include "v_renderer_dx9/v_ShaderParameter_DX9.h"

#include "v/v_ShaderParameters.h"

#include <algorithm>
#include <cstring>

namespace v::dx9 {

namespace {

// Rows (and columns) of the matrix types; 0 for the others.
int MatrixSize(ShaderParameterType type) {
  switch (type) {
  case ShaderParameterType::FloatMat22:
    return 2;
  case ShaderParameterType::FloatMat33:
    return 3;
  case ShaderParameterType::FloatMat44:
    return 4;
  default:
    return 0;
  }
}

// Relies on Int1 to Int4 being consecutive in the enum.
bool IsInt(ShaderParameterType type) {
  return type >= ShaderParameterType::Int1 && type <= ShaderParameterType::Int4;
}

bool IsFloat(ShaderParameterType type) {
  return type >= ShaderParameterType::Float1 && type <= ShaderParameterType::Float4;
}

} // namespace

// The two arrays must not overlap: an in-place call would overwrite elements before they are read.
void TransposeMatrix(const float *source, float *destination, int n) {
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      destination[r * n + c] = source[c * n + r];
  }
}

PdrShaderParameter::PdrShaderParameter(ShaderParameterType type, const std::string &name)
    : type_(type), name_(name) {}

unsigned PdrShaderParameter::RegisterCount(ShaderParameterType type) {
  if (IsInt(type) || IsFloat(type))
    return 1;
  return static_cast<unsigned>(MatrixSize(type));
}

void PdrShaderParameter::CopyFrom(const ShaderParameter &parameter) {
  if (parameter.GetType() != type_)
    return;
  // Null data counts as zero bytes, so the record is staged as zeros and still marked dirty.
  const std::size_t available = parameter.GetData() != nullptr ? parameter.GetDataSize() : 0;
  if (const int n = MatrixSize(type_); n > 0) {
    float source[16] = {};
    float transposed[16] = {};
    if (available > 0)
      std::memcpy(source, parameter.GetData(),
                  std::min(available, static_cast<std::size_t>(n * n) * sizeof(float)));
    TransposeMatrix(source, transposed, n);
    // Rows are spread to a stride of four floats. For FloatMat33, source elements 0, 3, 6 land in
    // floats 0 to 2, float 3 stays 0, and the second row starts at float 4.
    floats_.fill(0.0f);
    for (int r = 0; r < n; ++r)
      std::copy_n(transposed + r * n, n, floats_.begin() + r * 4);
  } else if (IsInt(type_) || IsFloat(type_)) {
    // One element: the type's size, at most what the parameter holds.
    const std::size_t size =
        std::min(available, static_cast<std::size_t>(ShaderParameterTypeSize(type_)));
    void *target = IsInt(type_) ? static_cast<void *>(ints_.data()) : floats_.data();
    std::memset(target, 0, 16);
    if (size > 0)
      std::memcpy(target, parameter.GetData(), size);
  }
  dirty_ = true;
}

} // namespace v::dx9
