#include "v_renderer_dx9/v_ShaderCompiler_DX9.h"

#include "v/v_Log.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace v::dx9 {

using namespace d3d9;

namespace {

// The library stays loaded until the process ends; a library installed
// later (a new generation) is looked up afresh.
struct CompilerState {
  std::atomic<PFN_D3DCOMPILE> compile{nullptr};
  std::atomic<bool> loaded{false};
  std::atomic<unsigned> generation{0};
  std::mutex mutex;
};

CompilerState &State() {
  static CompilerState *state = new CompilerState; // lives until exit
  return *state;
}

bool Loaded(CompilerState &state) {
  return state.loaded.load() && state.generation.load() == GetCompilerGeneration();
}

} // namespace

void ShaderCompiler::Load() {
  CompilerState &state = State();
  if (Loaded(state))
    return;
  std::lock_guard<std::mutex> lock(state.mutex);
  if (Loaded(state))
    return;
  Poco::Logger &logger = GetFrameworkLogger();
  // The lines name what is installed (the program's own compiler), not a
  // system library that does not exist here.
  const char *installed = GetCompilerName();
  const std::string name = installed != nullptr ? installed : "the HLSL compiler";
  poco_information(logger, "Loading " + name + "...");
  const unsigned generation = GetCompilerGeneration();
  poco_information(logger, "Looking up its D3DCompile...");
  PFN_D3DCOMPILE compile = FindCompiler();
  if (compile == nullptr) {
    state.loaded.store(false);
    poco_information(logger, "FAILED!");
    return;
  }
  state.compile.store(compile);
  state.generation.store(generation);
  state.loaded.exchange(true);
  poco_information(logger, "Loading " + name + "... DONE!");
}

bool ShaderCompiler::IsLoaded() {
  return Loaded(State());
}

HRESULT ShaderCompiler::Compile(const std::string &source, const std::string &sourceName,
                                const std::string &entryPoint, const std::string &profile,
                                ID3DBlob **code, std::string &errors) {
  CompilerState &state = State();
  if (!Loaded(state)) {
    Load();
    if (!Loaded(state))
      return D3DERR_NOTAVAILABLE;
  }
  ID3DBlob *errorBlob = nullptr;
  // The terminating NUL is part of the data.
  const HRESULT result =
      state.compile.load()(source.c_str(), source.size() + 1, sourceName.c_str(), nullptr, nullptr,
                           entryPoint.c_str(), profile.c_str(), 0, 0, code, &errorBlob);
  if (errorBlob != nullptr) {
    if (result != 0) {
      const auto *text = static_cast<const char *>(errorBlob->GetBufferPointer());
      errors = text != nullptr ? std::string(text, strnlen(text, errorBlob->GetBufferSize()))
                               : std::string();
    }
    errorBlob->Release();
  }
  return result;
}

} // namespace v::dx9
