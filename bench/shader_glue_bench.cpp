/*
 * Times the two halves of turning one fixed fragment shader into GLSL: the front-end that makes
 * SPIR-V words, and the translator that turns those words into "GL3" text. Compile feeds every
 * benchmark here, so all of them work on the same shader. The benchmarks differ in what they build
 * inside the timed loop and what they prepare before it.
 */
#include "v/sc_Glslang.h"
#include "v/sc_SPIRVCross.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// The binding qualifier on texture0 needs the 420pack extension, because GLSL 4.10 has no such
// qualifier in its core.
const char *const kFragment = R"(#version 410
#extension GL_ARB_shading_language_420pack : require
layout(push_constant) uniform PushConstants {
  vec4 tint;
  float time;
} fs_pcs;
layout(location = 0) in vec2 v_texcoord;
layout(location = 0) out vec4 fragColor;
layout(binding = 0) uniform sampler2D texture0;
void main() {
  vec2 uv = v_texcoord + vec2(sin(fs_pcs.time), cos(fs_pcs.time)) * 0.01;
  fragColor = texture(texture0, uv) * fs_pcs.tint;
}
)";

std::vector<std::uint32_t> Compile(sc::Glslang &glslang) {
  std::vector<std::uint32_t> words;
  std::string log;
  // A failed compile throws with the compiler's log as its message, so no benchmark goes on to
  // time empty or partial output.
  if (!glslang.CompileToSpirv(v::ShaderCrossStage::Fragment, kFragment, words, log))
    throw std::runtime_error(log);
  return words;
}

// Cold: no instance is alive between iterations, so each one initialises the
// front-end's process state and rebuilds its built-in symbol tables, as the
// first compilation after start-up does.
void BM_ColdCompileFragmentToSpirv(benchmark::State &state) {
  for (auto _ : state) {
    sc::Glslang glslang;
    benchmark::DoNotOptimize(Compile(glslang));
  }
}
BENCHMARK(BM_ColdCompileFragmentToSpirv)->Unit(benchmark::kMillisecond);

void BM_WarmCompileFragmentToSpirv(benchmark::State &state) {
  sc::Glslang glslang;
  // This untimed compile takes the one-time set-up cost, so the loop measures repeat compiles on a
  // living instance.
  Compile(glslang);
  for (auto _ : state)
    benchmark::DoNotOptimize(Compile(glslang));
}
BENCHMARK(BM_WarmCompileFragmentToSpirv)->Unit(benchmark::kMillisecond);

void BM_TranslateSpirvToGl3(benchmark::State &state) {
  sc::Glslang glslang;
  // Compiled once before the loop, so only the translation is timed.
  const auto words = Compile(glslang);
  sc::SPIRVCross cross;
  std::string text;
  for (auto _ : state) {
    cross.Compile(text, words, "GL3", false, 0);
    benchmark::DoNotOptimize(text.data());
  }
  if (text.empty())
    state.SkipWithError("translation failed");
}
BENCHMARK(BM_TranslateSpirvToGl3)->Unit(benchmark::kMillisecond);

// The resource manager's whole path for a missing profile, from a cold start.
void BM_ColdCompileAndTranslateToGl3(benchmark::State &state) {
  // Kept across iterations, unlike the front-end below, so its construction is not part of the
  // measured time.
  sc::SPIRVCross cross;
  std::string text;
  for (auto _ : state) {
    sc::Glslang glslang;
    cross.Compile(text, Compile(glslang), "GL3", false, 0);
    benchmark::DoNotOptimize(text.data());
  }
  if (text.empty())
    state.SkipWithError("translation failed");
}
BENCHMARK(BM_ColdCompileAndTranslateToGl3)->Unit(benchmark::kMillisecond);

} // namespace
