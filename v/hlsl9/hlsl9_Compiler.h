#pragma once

// hlsl9: the DX9 back-end's run-time compiler (the D3DCompile of the subset,
// v_renderer_dx9/d3d9_subset.h) for the Direct3D 9 layer on OpenGL. It
// compiles shader model 3 HLSL ("vs_3_0", "ps_3_0") into the layer's
// bytecode: a version token, the "CTAB" constant table the back-end reads,
// the GLSL comment the layer runs (d3d9gl_ShaderBlob.h), the end token.
// Failures come back as D3DCompile's do: a failing result and an error blob
// of "<source name>(line,column): error: <message>" lines. Macros, include
// handlers and compile flags are not supported (the back-end passes none);
// other targets are refused.

#include "v_renderer_dx9/d3d9_subset.h"

namespace v::hlsl9 {

d3d9::HRESULT D3DCompile(const void *pSrcData, d3d9::SIZE_T SrcDataSize, const char *pSourceName,
                         const d3d9::D3D_SHADER_MACRO *pDefines, d3d9::ID3DInclude *pInclude,
                         const char *pEntrypoint, const char *pTarget, d3d9::UINT Flags1,
                         d3d9::UINT Flags2, d3d9::ID3DBlob **ppCode, d3d9::ID3DBlob **ppErrorMsgs);

// What the back-end's log calls this compiler when it loads it.
inline constexpr const char *kName = "the program's own HLSL compiler (hlsl9)";

// Installs D3DCompile as the process's compiler library, named kName.
void Install();

} // namespace v::hlsl9
