/*
 * Holds the process-wide Direct3D 9 runtime and shader compiler and hands them to callers. Each
 * install, a null one included, raises a counter, so a caller that remembers the number can tell
 * when what it obtained earlier is out of date.
 */
#include "v_renderer_dx9/d3d9_subset.h"

#include <atomic>

namespace d3d9 {

namespace {

// Installed on the main thread at start-up; read from the main thread.
const Runtime *gRuntime = nullptr;
unsigned gGeneration = 0;
std::atomic<PFN_D3DCOMPILE> gCompile{nullptr};
std::atomic<const char *> gCompilerName{nullptr};
std::atomic<unsigned> gCompilerGeneration{0};

} // namespace

void InstallRuntime(const Runtime *runtime) {
  gRuntime = runtime;
  ++gGeneration;
}

const Runtime *GetRuntime() {
  return gRuntime;
}

unsigned GetRuntimeGeneration() {
  return gGeneration;
}

IDirect3D9 *Direct3DCreate9(UINT sdkVersion) {
  return gRuntime != nullptr && gRuntime->create != nullptr ? gRuntime->create(sdkVersion)
                                                            : nullptr;
}

void InstallCompiler(PFN_D3DCOMPILE compile, const char *name) {
  gCompile.store(compile);
  gCompilerName.store(name);
  // Raised after both stores, so a reader that sees the new number no longer gets the previous
  // pointer or name.
  ++gCompilerGeneration;
}

unsigned GetCompilerGeneration() {
  return gCompilerGeneration.load();
}

PFN_D3DCOMPILE FindCompiler() {
  return gCompile.load();
}

const char *GetCompilerName() {
  return gCompilerName.load();
}

} // namespace d3d9
