#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"

#include "qvbench_ProfileDevice.h"

#include <benchmark/benchmark.h>

#include <Poco/Format.h>

#include <stdexcept>
#include <string>

namespace {

const char *const kVertex = R"(#version 410
layout(push_constant) uniform PushConstants {
  mat4 mvp;
} vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 0) out vec2 v_texcoord;
void main() {
  v_texcoord = a_texcoord;
  gl_Position = vs_pcs.mvp * a_position;
}
)";

v::Resources &Setup() {
  static qvbench::ProfileDeviceFactory factory("GL3", 150);
  static const bool once = [] {
    v::RenderDevice::SetPreferredNames({"GL3"});
    return v::RenderDevice::GetDefaultRenderDevice(true) != nullptr;
  }();
  if (!once)
    throw std::runtime_error("no device");
  return v::Resources::GetInstance();
}

// Cold: a fresh shader with only its portable source each iteration, so the
// request compiles it to SPIR-V and translates that to GLSL 150 (the
// front-end's process state is warm after the first iteration).
void BM_ColdGenerateGl3FromPortable(benchmark::State &state) {
  v::Resources &resources = Setup();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = Poco::format("bench.cold.%d", n++);
    resources.CreateShaderResource(id, v::ShaderResourceType::Vertex);
    resources.SetShaderSource(id, kVertex, "V");
    state.ResumeTiming();
    if (resources.GetShaderSource(id, "").empty())
      throw std::runtime_error("generation failed");
    state.PauseTiming();
    resources.RemoveResource(id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdGenerateGl3FromPortable)->Unit(benchmark::kMillisecond);

// Cold from a stored module: validation of the outside SPIR-V and the
// translation only.
void BM_ColdGenerateGl3FromSpirv(benchmark::State &state) {
  v::Resources &resources = Setup();
  resources.CreateShaderResource("bench.module", v::ShaderResourceType::Vertex);
  resources.SetShaderSource("bench.module", kVertex, "V");
  const std::string module = resources.GetShaderSource("bench.module", "SPV");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = Poco::format("bench.spv.%d", n++);
    resources.CreateShaderResource(id, v::ShaderResourceType::Vertex);
    resources.SetShaderSource(id, module, "SPV");
    state.ResumeTiming();
    if (resources.GetShaderSource(id, "").empty())
      throw std::runtime_error("generation failed");
    state.PauseTiming();
    resources.RemoveResource(id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdGenerateGl3FromSpirv)->Unit(benchmark::kMicrosecond);

// Cached: the generated text is found under its versioned key.
void BM_CachedLookup(benchmark::State &state) {
  v::Resources &resources = Setup();
  resources.CreateShaderResource("bench.cached", v::ShaderResourceType::Vertex);
  resources.SetShaderSource("bench.cached", kVertex, "V");
  if (resources.GetShaderSource("bench.cached", "").empty())
    throw std::runtime_error("generation failed");
  for (auto _ : state)
    benchmark::DoNotOptimize(resources.GetShaderSource("bench.cached", ""));
}
BENCHMARK(BM_CachedLookup);

} // namespace
