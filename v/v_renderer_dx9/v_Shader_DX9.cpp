/*
 * Turns a shader resource's source into a Direct3D shader and sends parameter values to its
 * registers. The constructor only creates the staging records; the derived constructor then calls
 * Build, which obtains bytecode, measures it, hands it to CreateNative and parses its constant
 * table. At draw time Send joins the two halves by name: the record supplies the value and type,
 * the table supplies the register.
 */
#include "v_renderer_dx9/v_Shader_DX9.h"

#include "v/v_Log.h"
#include "v/v_Resource.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"
#include "v_renderer_dx9/v_ShaderCompiler_DX9.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <cstring>
#include <iterator>
#include <sstream>

namespace v::dx9 {

using namespace d3d9;

namespace {

// The decoded bytes of Base64 text; empty when the text does not decode.
std::string DecodeBase64(const std::string &text) {
  try {
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);
    // The iterators read the stream buffer directly, so a decoder exception reaches the catch
    // below instead of being turned into a stream error state.
    return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
  } catch (const Poco::Exception &) {
    return std::string();
  }
}

} // namespace

// The resource must not be null. Of two declarations with the same id the first keeps its record,
// as emplace does not replace. Build cannot run here, because CreateNative is pure virtual until
// the derived part exists.
PdrShader::PdrShader(RenderDevice &device, ShaderResource *resource)
    : device_(device), resource_(resource) {
  for (const ShaderParameterInfo &info : resource->GetParameters())
    parameters_.emplace(info.id, std::make_unique<PdrShaderParameter>(info.type, info.id));
}

PdrShader::~PdrShader() = default;

void PdrShader::Build(const char *className, const char *entryPoint, const char *profile) {
  Poco::Logger &logger = GetFrameworkLogger();
  // The profile of the device the shader is made for (the default one).
  const std::string source = resource_->GetDrawnSource(device_.GetName());

  std::string bytes;
  ID3DBlob *blob = nullptr;
  // A source shorter than three characters does not match and goes to the compiler.
  if (source.compare(0, 3, "AAP") == 0) {
    bytes = DecodeBase64(source);
  } else {
    std::string errors;
    const HRESULT result =
        ShaderCompiler::Compile(source, resource_->GetId(), entryPoint, profile, &blob, errors);
    if (result != 0) {
      // A failed compile may still hand back a blob, which has to be released on this path too.
      if (blob != nullptr)
        blob->Release();
      poco_information(logger, Poco::format("v.dx9.%s <'%s'>: Compile failed: %s",
                                            std::string(className), resource_->GetId(), errors));
      // Leaves before the table is parsed, so it stays empty and Send finds no name in it.
      return;
    }
    if (blob != nullptr) {
      // The bytes are copied out first, since releasing the blob may free its buffer.
      bytes.assign(static_cast<const char *>(blob->GetBufferPointer()), blob->GetBufferSize());
      blob->Release();
    }
  }

  // Shader creation reads up to the end token: bytecode that has none
  // inside its bytes is refused here. Words are copied for their alignment.
  const std::size_t length = MeasureBytecode(bytes.data(), bytes.size());
  std::vector<DWORD> tokens(length / 4);
  if (length > 0)
    std::memcpy(tokens.data(), bytes.data(), length);
  IDirect3DDevice9 *device = GetD3DDevice(device_);
  // The tests run in this order so that CreateNative gets neither an empty token array nor a null
  // device. Text that failed to decode also ends here, with length 0.
  if (length == 0 || device == nullptr || !CreateNative(device, tokens.data())) {
    poco_information(logger, Poco::format("v.dx9.%s: %s failed!", std::string(className),
                                          std::string(std::strcmp(profile, "vs_3_0") == 0
                                                          ? "CreateVertexShader"
                                                          : "CreatePixelShader")));
  }
  table_.Parse(bytes.data(), bytes.size());
}

std::uint32_t PdrShader::GetRegisterIndex(const std::string &name) const {
  const ShaderConstant *constant = table_.Find(name);
  // Register 0 is also a valid answer, so callers cannot tell a missing name from an entry at
  // register 0.
  return constant != nullptr ? constant->registerIndex : 0;
}

PdrShaderParameter *PdrShader::GetParameter(const std::string &id) {
  auto found = parameters_.find(id);
  return found != parameters_.end() ? found->second.get() : nullptr;
}

void PdrShader::Send(PdrShaderParameter &parameter, bool pixel) {
  if (!parameter.IsDirty())
    return;
  const ShaderConstant *constant = table_.Find(parameter.GetName());
  if (constant == nullptr)
    return;
  IDirect3DDevice9 *device = GetD3DDevice(device_);
  const ShaderParameterType type = parameter.GetType();
  // The count comes from the parameter's type, not from the table entry: a FloatMat44 whose entry
  // starts at register 4 fills registers 4 to 7.
  const UINT count = PdrShaderParameter::RegisterCount(type);
  if (device != nullptr && count > 0) {
    const UINT start = constant->registerIndex;
    const bool ints = type >= ShaderParameterType::Int1 && type <= ShaderParameterType::Int4;
    if (ints && pixel)
      device->SetPixelShaderConstantI(start, parameter.GetInts(), 1);
    else if (ints)
      device->SetVertexShaderConstantI(start, parameter.GetInts(), 1);
    else if (pixel)
      device->SetPixelShaderConstantF(start, parameter.GetFloats(), count);
    else
      device->SetVertexShaderConstantF(start, parameter.GetFloats(), count);
  }
  // Types that take no registers are marked clean too, so Send stops at its first check until the
  // next CopyFrom.
  parameter.SetDirty(false);
}

} // namespace v::dx9
