#pragma once

// The base of the DX9 vertex and pixel shaders. Internal to the back-end.

#include "v_renderer_dx9/d3d9_subset.h"
#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"
#include "v_renderer_dx9/v_ShaderParameter_DX9.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class RenderDevice;
class ShaderResource;
} // namespace v

namespace v::dx9 {

// A shader stage made from its resource's "DX9" source: Base64 bytecode
// when the source starts with "AAP" (used as it is, never compiled), else
// HLSL compiled for shader model 3. It keeps the constant table of the
// bytecode and a staging record per declared parameter, which the render
// context fills and sends at every draw. A stage that does not compile or
// is not accepted logs once and stays without a Direct3D shader (and with an
// empty table, so nothing is sent). Owns its Direct3D shader and records;
// the resource is not owned.
class PdrShader {
public:
  PdrShader(RenderDevice &device, ShaderResource *resource);
  virtual ~PdrShader();

  PdrShader(const PdrShader &) = delete;
  PdrShader &operator=(const PdrShader &) = delete;

  // Sends a dirty record to the registers the constant table gives its
  // name, as float or integer constants by its type, and marks it clean. A
  // name the table lacks sends nothing and stays dirty.
  virtual void UploadParameter(PdrShaderParameter &parameter) = 0;

  // The register of the table entry of that name; 0 when there is none.
  std::uint32_t GetRegisterIndex(const std::string &name) const;
  // The record of a declaration id, or null.
  PdrShaderParameter *GetParameter(const std::string &id);
  ShaderResource *GetResource() const { return resource_; }
  const ShaderConstantTable &GetConstantTable() const { return table_; }

protected:
  // Gets the bytecode, makes the Direct3D shader through CreateNative and
  // reads the constant table. Run by the derived constructor.
  void Build(const char *className, const char *entryPoint, const char *profile);
  // Creates the Direct3D shader from measured bytecode; false on failure.
  virtual bool CreateNative(d3d9::IDirect3DDevice9 *device, const d3d9::DWORD *tokens) = 0;
  // UploadParameter for the pixel or the vertex shader's registers.
  void Send(PdrShaderParameter &parameter, bool pixel);

  RenderDevice &device_;

private:
  ShaderResource *resource_;
  ShaderConstantTable table_;
  std::unordered_map<std::string, std::unique_ptr<PdrShaderParameter>> parameters_;
};

} // namespace v::dx9
