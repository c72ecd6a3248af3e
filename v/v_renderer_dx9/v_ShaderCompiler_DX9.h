#pragma once

// The run-time HLSL compiler of the DX9 back-end. Internal to the back-end.

#include "v_renderer_dx9/d3d9_subset.h"

#include <string>

namespace v::dx9 {

// Compiles shader model 3 HLSL with the D3DCompile of the compiler library,
// which is looked up on the first compile and kept for the life of the
// process (again only when another library has been installed since). While
// no library is present every compile answers D3DERR_NOTAVAILABLE and each
// one tries the lookup again. Thread-safe; the shaders compile on the main
// thread.
class ShaderCompiler {
public:
  // Looks D3DCompile up unless that was done; logs "Loading <name>...",
  // where <name> is the name installed with the compiler (d3d9_subset.h),
  // and "Loading <name>... DONE!" or "FAILED!" on the framework logger.
  static void Load();
  // True once D3DCompile was found.
  static bool IsLoaded();

  // Compiles `source` (passed with its terminating NUL) as `profile` from
  // `entryPoint`, naming it `sourceName` in messages; no macros, no
  // includes, no flags. On success *code holds a blob the caller releases;
  // on failure `errors` receives the compiler's messages when it gave any.
  static d3d9::HRESULT Compile(const std::string &source, const std::string &sourceName,
                               const std::string &entryPoint, const std::string &profile,
                               d3d9::ID3DBlob **code, std::string &errors);
};

} // namespace v::dx9
