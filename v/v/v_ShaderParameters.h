#pragma once

#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"
#include "v/v_Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class ShaderResource;

// One value bound to a shader: count elements of a value type as flat bytes,
// or, for SAMPLER and IMAGE, a weak link to a texture. The dirty flag is set
// whenever the value or the texture really changes (and at construction);
// whoever consumes the value clears it.
class ShaderParameter {
public:
  ShaderParameter(ShaderParameterType type, const std::string &name, std::int32_t count);

  ShaderParameter(const ShaderParameter &) = delete;
  ShaderParameter &operator=(const ShaderParameter &) = delete;

  ShaderParameterType GetType() const { return type_; }
  const std::string &GetName() const { return name_; }
  std::int32_t GetCount() const { return count_; }

  // The value bytes (count x element size; none for SAMPLER and IMAGE).
  const std::uint8_t *GetData() const { return value_.data(); }
  std::size_t GetDataSize() const { return value_.size(); }

  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }

  // Copies GetDataSize() bytes from `bytes`. A clean value whose bytes do not
  // change stays clean and nothing is copied. True when it copied.
  bool SetData(const void *bytes);

  // Each acts only on a parameter of exactly its type; SetInt and SetFloat
  // write the first element alone.
  void SetInt(std::int32_t value);
  void SetInt2(const std::int32_t *values);
  void SetInt3(const std::int32_t *values);
  void SetInt4(const std::int32_t *values);
  void SetFloat(float value);
  void SetFloat2(const float *values);
  void SetFloat3(const float *values);
  void SetFloat4(const float *values);
  void SetFloatMat22(const float *values);
  void SetFloatMat33(const float *values);
  void SetFloatMat44(const float *values);

  // SAMPLER and IMAGE only: links the texture (or none). Linking the texture
  // already linked changes nothing. True when the link changed.
  bool SetTexture(Texture *texture);
  // The linked texture; none once it has been destroyed.
  Texture *GetTexture() const { return texture_.Get(); }
  // Whether the linked texture is that 2D texture or another one on its
  // resource (the back-ends bind both as one native texture).
  bool HoldsTexture(const Texture2D &texture) const;

  // Takes the other's texture or value when the types match. Values are
  // compared unless this one is already dirty; when the counts differ, the
  // elements both have are copied.
  void CopyFrom(const ShaderParameter &other);

private:
  bool IsTextureType() const;
  // Compares (unless dirty) and copies `size` bytes over the start of the value.
  bool Write(const void *bytes, std::size_t size);

  ShaderParameterType type_;
  std::string name_;
  std::int32_t count_;
  std::vector<std::uint8_t> value_;
  bool dirty_ = true;
  Link<Texture> texture_;
};

// The values of one shader resource's declared parameters, by parameter id,
// as the declarations were when the set was made.
class ShaderParameters {
public:
  // One parameter per declaration of the shader.
  explicit ShaderParameters(ShaderResource *shader);
  ~ShaderParameters();

  ShaderParameters(const ShaderParameters &) = delete;
  ShaderParameters &operator=(const ShaderParameters &) = delete;

  ShaderResource *GetShader() const { return shader_; }
  ShaderResourceType GetStageType() const { return stageType_; }
  std::size_t GetCount() const { return parameters_.size(); }

  ShaderParameter *GetParameter(const std::string &id) const;
  // The parameter when it exists with exactly that type.
  ShaderParameter *GetParameterOfType(const std::string &id, ShaderParameterType type) const;

  // False when no parameter of that id has the setter's type.
  bool SetInt(const std::string &id, std::int32_t value);
  bool SetInt2(const std::string &id, const std::int32_t *values);
  bool SetInt3(const std::string &id, const std::int32_t *values);
  bool SetInt4(const std::string &id, const std::int32_t *values);
  bool SetFloat(const std::string &id, float value);
  bool SetFloat2(const std::string &id, const float *values);
  bool SetFloat3(const std::string &id, const float *values);
  bool SetFloat4(const std::string &id, const float *values);
  bool SetFloatMat22(const std::string &id, const float *values);
  bool SetFloatMat33(const std::string &id, const float *values);
  bool SetFloatMat44(const std::string &id, const float *values);

  // A SAMPLER or IMAGE parameter of that id; true also when nothing changed.
  bool SetTexture(const std::string &id, Texture *texture);

  // Copies a parameter of the same name and type into this set.
  bool CopyParameter(const ShaderParameter &parameter);

  // Whether any parameter holds the texture (ShaderParameter::HoldsTexture).
  bool HoldsTexture(const Texture2D &texture) const;

private:
  ShaderResource *shader_;
  ShaderResourceType stageType_;
  std::unordered_map<std::string, std::unique_ptr<ShaderParameter>> parameters_;
};

} // namespace v
