/*
 * Checks a compile request, has Translate turn the HLSL into a translation, and packs that with
 * its constant table into a bytecode blob. Install registers the entry point for the process. The
 * code blob is set only on success.
 */
#include "hlsl9/hlsl9_Compiler.h"

#include "hlsl9/hlsl9_Blob.h"
#include "hlsl9/hlsl9_Translator.h"

#include <cstring>
#include <string>

namespace v::hlsl9 {

using namespace d3d9;

namespace {

// The largest source taken: a shader's text, not a file of any size.
constexpr SIZE_T kMaxSource = 1u << 20;

// The blob includes the terminating NUL, so its size is one more than the text's length. Without
// an error pointer or text the caller gets only the failing result.
HRESULT Fail(ID3DBlob **errorBlob, const std::string &text) {
  if (errorBlob != nullptr && !text.empty())
    *errorBlob = new Blob(text.c_str(), text.size() + 1);
  return E_FAIL;
}

} // namespace

HRESULT D3DCompile(const void *pSrcData, SIZE_T SrcDataSize, const char *pSourceName,
                   const D3D_SHADER_MACRO *pDefines, ID3DInclude *pInclude, const char *pEntrypoint,
                   const char *pTarget, UINT Flags1, UINT Flags2, ID3DBlob **ppCode,
                   ID3DBlob **ppErrorMsgs) {
  // Both outputs are cleared before any check, so every early return leaves null there and not an
  // old pointer.
  if (ppCode != nullptr)
    *ppCode = nullptr;
  if (ppErrorMsgs != nullptr)
    *ppErrorMsgs = nullptr;
  const std::string name = pSourceName != nullptr ? pSourceName : "";
  const std::string target = pTarget != nullptr ? pTarget : "";
  // These misuses return without an error blob, unlike the refusals below.
  if (pSrcData == nullptr || ppCode == nullptr || pEntrypoint == nullptr)
    return D3DERR_INVALIDCALL;
  if (target != "vs_3_0" && target != "ps_3_0")
    return Fail(ppErrorMsgs, name + "(1,1): error: target '" + target + "' is not supported\n");
  if (pDefines != nullptr || pInclude != nullptr || Flags1 != 0 || Flags2 != 0)
    return Fail(ppErrorMsgs, name + "(1,1): error: macros, includes and flags are not supported\n");
  if (SrcDataSize > kMaxSource)
    return Fail(ppErrorMsgs, name + "(1,1): error: the source is larger than 1 MiB\n");
  // The length may count a terminating NUL; the text ends at the first one.
  const auto *text = static_cast<const char *>(pSrcData);
  // strnlen stops at SrcDataSize, so a source without a NUL is not read past its end: "abc" gives
  // three characters whether the size passed is 3 or 4.
  const std::string source(text, strnlen(text, SrcDataSize));

  Translation translation;
  std::string errors;
  if (!Translate(target == "vs_3_0", source, name, pEntrypoint, translation, errors))
    return Fail(ppErrorMsgs, errors);
  const std::vector<std::uint8_t> bytecode = v::d3d9gl::WriteShaderBytecode(
      translation.blob, WriteConstantTable(translation.constants, target));
  *ppCode = new Blob(bytecode.data(), bytecode.size());
  return S_OK;
}

void Install() {
  d3d9::InstallCompiler(&D3DCompile, kName);
}

} // namespace v::hlsl9
