#pragma once

#include "v/v_ShaderTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sc {

// Thin layer over the glslang front-end: validates one GLSL stage, compiles a
// portable stage to SPIR-V, validates and links a set of stages.
//
// Every operation parses one unnamed source string with glslang's stand-alone
// default resource limits, default version 100 (a source without "#version"
// is GLSL ES 1.00), no default profile, no forward compatibility, "#include"
// refused and no client or target environment set. Failures are returned as
// false plus glslang's log text; the caller shows the text. Exceptions from the
// library never leave this class: they are logged and turned into a failure.
//
// Keep one instance per user (a function-local static is the intended form).
// Instances share glslang's process state: the first construction initialises
// it, the last destruction finalises it, under a lock, so instances may be
// created and destroyed from any thread.
class Glslang {
public:
  static constexpr int kSlotCount = 6;

  Glslang();
  ~Glslang();
  Glslang(const Glslang &) = delete;
  Glslang &operator=(const Glslang &) = delete;

  // Parses the source with plain GLSL rules; true when it parses. The log is
  // always replaced by the shader's info log, whose error lines name their
  // source line ("ERROR: 0:<line>: ...").
  bool Validate(v::ShaderCrossStage stage, const std::string &source, std::string &log);

  // Parses and links the source with the SPIR-V and Vulkan rules and appends
  // the SPIR-V words to `spirv`. On failure the log holds the parse or link
  // log; on success the converter's messages (normally none).
  bool CompileToSpirv(v::ShaderCrossStage stage, const std::string &source,
                      std::vector<std::uint32_t> &spirv, std::string &log);

  // Parses an HLSL stage of shader model 3 (Direct3D 9 compatible: combined
  // samplers and Direct3D 9's semantics) from the named entry point, links it
  // and appends its legalised SPIR-V words to `spirv`; the semantics of the
  // stage's inputs and outputs stay in the module as decorations, and each
  // sampler's binding is its register (register(sN) kept, the others the
  // lowest free ones in declaration order). Messages
  // name the source `sourceName` ("ERROR: <name>:<line>: ..."). False with
  // the log when it does not parse or link, or when the entry point is not
  // in the source.
  bool CompileHlslToSpirv(v::ShaderCrossStage stage, const std::string &source,
                          const std::string &sourceName, const std::string &entryPoint,
                          std::vector<std::uint32_t> &spirv, std::string &log);

  // Six sources in ShaderCrossStage order starting at vertex (vertex,
  // fragment, geometry, tessellation control, tessellation evaluation,
  // compute); an empty text is an absent stage and keeps its log. Links only
  // when every present stage parsed; then the program log is replaced.
  bool ValidateProgram(const std::array<std::string, kSlotCount> &sources,
                       std::array<std::string, kSlotCount> &logs, std::string &programLog);
};

} // namespace sc
