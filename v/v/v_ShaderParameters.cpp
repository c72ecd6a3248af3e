/*
 * Holds the values to be bound to a shader and tracks which of them changed since they were last
 * consumed. A set is built once from a shader's declarations; its setters find a parameter by id
 * and exact type and hand the value on. Plain values all end in one bounded write that compares
 * before it copies, while textures are kept as weak links. Both paths raise the same dirty flag,
 * which is never cleared here: the consumer does that.
 */
#include "v/v_ShaderParameters.h"

#include "v/v_Resource.h"

#include <algorithm>
#include <cstring>

namespace v {

// The value starts as zeros and the parameter starts dirty, so the first consumer gets defined
// bytes even if no setter ran. An Int1 with a count of 4 holds 16 bytes.
ShaderParameter::ShaderParameter(ShaderParameterType type, const std::string &name,
                                 std::int32_t count)
    : type_(type), name_(name), count_(count), value_(ShaderParameterValueBytes(type, count), 0) {}

bool ShaderParameter::IsTextureType() const {
  return type_ == ShaderParameterType::Sampler || type_ == ShaderParameterType::Image;
}

bool ShaderParameter::HoldsTexture(const Texture2D &texture) const {
  const Texture *linked = texture_.Get();
  if (!IsTextureType() || linked == nullptr) {
    return false;
  }
  if (linked == &texture) {
    return true;
  }
  // Two textures match through a shared resource only if there is one: two different textures
  // without a resource do not match. The kind is tested first because the cast is valid for a 2D
  // texture alone.
  const TextureResource *resource = texture.GetResource();
  return resource != nullptr && linked->GetKind() == TextureKind::Texture2D &&
         static_cast<const Texture2D *>(linked)->GetResource() == resource;
}

bool ShaderParameter::Write(const void *bytes, std::size_t size) {
  // Clamping lets CopyFrom join values of different counts. From 16 bytes into 8, the first 8 are
  // copied; from 8 into 16, the last 8 keep what they had.
  size = std::min(size, value_.size());
  if (!bytes || size == 0) {
    return false;
  }
  // A dirty value will be consumed anyway, so it is copied without a comparison and true is
  // returned even for equal bytes. The comparison is bytewise: 0.0 and -0.0 count as a change, an
  // identical NaN does not.
  if (!dirty_ && std::memcmp(value_.data(), bytes, size) == 0) {
    return false;
  }
  std::memcpy(value_.data(), bytes, size);
  dirty_ = true;
  return true;
}

// Reads the full value size, so the caller's array must cover all elements: for an Int1 with a
// count of 4, 16 bytes.
bool ShaderParameter::SetData(const void *bytes) {
  return Write(bytes, value_.size());
}

// Uses Write with the size of one value, since SetData would read past this single argument when
// the count is above 1.
void ShaderParameter::SetInt(std::int32_t value) {
  if (type_ == ShaderParameterType::Int1) {
    Write(&value, sizeof value);
  }
}

void ShaderParameter::SetFloat(float value) {
  if (type_ == ShaderParameterType::Float1) {
    Write(&value, sizeof value);
  }
}

// The generated setters go through SetData, so the array must hold the whole count, not just one
// vector or matrix. A parameter of another type is left alone.
#define V_SHADER_PARAMETER_SETTER(Name, ArgType, Type)                                             \
  void ShaderParameter::Name(const ArgType *values) {                                              \
    if (type_ == ShaderParameterType::Type) {                                                      \
      SetData(values);                                                                             \
    }                                                                                              \
  }
V_SHADER_PARAMETER_SETTER(SetInt2, std::int32_t, Int2)
V_SHADER_PARAMETER_SETTER(SetInt3, std::int32_t, Int3)
V_SHADER_PARAMETER_SETTER(SetInt4, std::int32_t, Int4)
V_SHADER_PARAMETER_SETTER(SetFloat2, float, Float2)
V_SHADER_PARAMETER_SETTER(SetFloat3, float, Float3)
V_SHADER_PARAMETER_SETTER(SetFloat4, float, Float4)
V_SHADER_PARAMETER_SETTER(SetFloatMat22, float, FloatMat22)
V_SHADER_PARAMETER_SETTER(SetFloatMat33, float, FloatMat33)
V_SHADER_PARAMETER_SETTER(SetFloatMat44, float, FloatMat44)
#undef V_SHADER_PARAMETER_SETTER

bool ShaderParameter::SetTexture(Texture *texture) {
  // Only a different pointer counts as a change; new pixels in the texture already linked do not
  // make the parameter dirty.
  if (!IsTextureType() || texture_.Get() == texture) {
    return false;
  }
  texture_.Set(texture);
  dirty_ = true;
  return true;
}

// The dirty flag is not copied: this parameter becomes dirty only through its own change, whatever
// state the other is in.
void ShaderParameter::CopyFrom(const ShaderParameter &other) {
  if (other.type_ != type_ || &other == this) {
    return;
  }
  if (IsTextureType()) {
    SetTexture(other.GetTexture());
  } else {
    Write(other.value_.data(), other.value_.size());
  }
}

// The stage type is copied, so asking for it later does not touch the shader. A null shader gives
// an empty set of unknown stage, on which the setters return false.
ShaderParameters::ShaderParameters(ShaderResource *shader)
    : shader_(shader), stageType_(shader ? shader->GetType() : ShaderResourceType::Unknown) {
  if (!shader) {
    return;
  }
  for (std::size_t i = 0; i < shader->GetParameterCount(); ++i) {
    const ShaderParameterInfo *info = shader->GetParameter(i);
    // The parameter's name is the declared id, not the readable label; CopyParameter relies on
    // that to find its partner. Later changes to the declarations do not reach this set.
    parameters_.emplace(info->id,
                        std::make_unique<ShaderParameter>(info->type, info->id, info->count));
  }
}

ShaderParameters::~ShaderParameters() = default;

// The map is filled only in the constructor, so the pointer stays valid as long as the set lives.
ShaderParameter *ShaderParameters::GetParameter(const std::string &id) const {
  auto it = parameters_.find(id);
  return it == parameters_.end() ? nullptr : it->second.get();
}

bool ShaderParameters::HoldsTexture(const Texture2D &texture) const {
  for (const auto &entry : parameters_) {
    if (entry.second->HoldsTexture(texture)) {
      return true;
    }
  }
  return false;
}

// Types are not converted: asking for Float1 under an id declared Int1 gives null.
ShaderParameter *ShaderParameters::GetParameterOfType(const std::string &id,
                                                      ShaderParameterType type) const {
  ShaderParameter *parameter = GetParameter(id);
  return parameter && parameter->GetType() == type ? parameter : nullptr;
}

bool ShaderParameters::SetInt(const std::string &id, std::int32_t value) {
  ShaderParameter *parameter = GetParameterOfType(id, ShaderParameterType::Int1);
  if (parameter) {
    parameter->SetInt(value);
  }
  // Tells whether the parameter exists with this type, not whether its value changed.
  return parameter != nullptr;
}

bool ShaderParameters::SetFloat(const std::string &id, float value) {
  ShaderParameter *parameter = GetParameterOfType(id, ShaderParameterType::Float1);
  if (parameter) {
    parameter->SetFloat(value);
  }
  return parameter != nullptr;
}

// A null array also returns true when the parameter exists; Write ignores it and the old value
// stays.
#define V_SHADER_PARAMETERS_SETTER(Name, ArgType, Type)                                            \
  bool ShaderParameters::Name(const std::string &id, const ArgType *values) {                      \
    ShaderParameter *parameter = GetParameterOfType(id, ShaderParameterType::Type);                \
    if (parameter) {                                                                               \
      parameter->Name(values);                                                                     \
    }                                                                                              \
    return parameter != nullptr;                                                                   \
  }
V_SHADER_PARAMETERS_SETTER(SetInt2, std::int32_t, Int2)
V_SHADER_PARAMETERS_SETTER(SetInt3, std::int32_t, Int3)
V_SHADER_PARAMETERS_SETTER(SetInt4, std::int32_t, Int4)
V_SHADER_PARAMETERS_SETTER(SetFloat2, float, Float2)
V_SHADER_PARAMETERS_SETTER(SetFloat3, float, Float3)
V_SHADER_PARAMETERS_SETTER(SetFloat4, float, Float4)
V_SHADER_PARAMETERS_SETTER(SetFloatMat22, float, FloatMat22)
V_SHADER_PARAMETERS_SETTER(SetFloatMat33, float, FloatMat33)
V_SHADER_PARAMETERS_SETTER(SetFloatMat44, float, FloatMat44)
#undef V_SHADER_PARAMETERS_SETTER

bool ShaderParameters::SetTexture(const std::string &id, Texture *texture) {
  // An id has one parameter at most, so at most one of the two look-ups succeeds.
  ShaderParameter *parameter = GetParameterOfType(id, ShaderParameterType::Sampler);
  if (!parameter) {
    parameter = GetParameterOfType(id, ShaderParameterType::Image);
  }
  if (parameter) {
    parameter->SetTexture(texture);
  }
  return parameter != nullptr;
}

// Lets a value pass between the sets of different shaders that declare the same id and type. A
// match returns true even if the values were equal already.
bool ShaderParameters::CopyParameter(const ShaderParameter &parameter) {
  ShaderParameter *own = GetParameterOfType(parameter.GetName(), parameter.GetType());
  if (own) {
    own->CopyFrom(parameter);
  }
  return own != nullptr;
}

} // namespace v
