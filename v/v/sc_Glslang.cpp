// The library is built with its HLSL front end; its header declares the
// HLSL settings only when told so.
#define ENABLE_HLSL 1

#include "v/sc_Glslang.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/SPIRV/Logger.h>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace sc {

namespace {

// glslang's process state is shared by every instance; its own set-up is not
// safe against concurrent first calls, so the count lives under our lock.
std::mutex gProcessLock;
int gProcessUsers = 0;

constexpr int kDefaultVersion = 100;
constexpr bool kForwardCompatible = false;
constexpr EShMessages kPlainRules = EShMsgDefault;
constexpr EShMessages kSpirvRules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
constexpr EShMessages kHlslRules =
    static_cast<EShMessages>(EShMsgSpvRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);

// Slot order of ValidateProgram, which is ShaderCrossStage order from vertex.
constexpr std::array<v::ShaderCrossStage, Glslang::kSlotCount> kSlotStages = {
    v::ShaderCrossStage::Vertex,      v::ShaderCrossStage::Fragment, v::ShaderCrossStage::Geometry,
    v::ShaderCrossStage::TessControl, v::ShaderCrossStage::TessEval, v::ShaderCrossStage::Compute};

Poco::Logger &Logger() {
  return v::Log::GetLogger("v.Glslang");
}

std::optional<EShLanguage> ToLanguage(v::ShaderCrossStage stage) {
  switch (stage) {
  case v::ShaderCrossStage::Vertex:
    return EShLangVertex;
  case v::ShaderCrossStage::Fragment:
    return EShLangFragment;
  case v::ShaderCrossStage::Geometry:
    return EShLangGeometry;
  case v::ShaderCrossStage::TessControl:
    return EShLangTessControl;
  case v::ShaderCrossStage::TessEval:
    return EShLangTessEvaluation;
  case v::ShaderCrossStage::Compute:
    return EShLangCompute;
  default:
    return std::nullopt;
  }
}

std::string UnknownStageLog(v::ShaderCrossStage stage) {
  return Poco::format("ERROR: unknown shader stage code %d\n", static_cast<int>(stage));
}

// A glslang shader over one unnamed source string. glslang keeps the address
// of the string array it is given, so the array lives beside the shader.
struct StageShader {
  StageShader(EShLanguage language, const std::string &source)
      : text(source.c_str()), shader(language) {
    shader.setStrings(&text, 1);
  }
  StageShader(const StageShader &) = delete;
  StageShader &operator=(const StageShader &) = delete;

  const char *text;
  glslang::TShader shader;
};

bool Parse(glslang::TShader &shader, EShMessages messages) {
  glslang::TShader::ForbidIncluder includer;
  return shader.parse(GetDefaultResources(), kDefaultVersion, ENoProfile, false, kForwardCompatible,
                      messages, includer);
}

// Links the one parsed stage into `program`; the linker's log on failure.
bool Link(glslang::TProgram &program, glslang::TShader &shader, EShMessages messages,
          std::string &log) {
  program.addShader(&shader);
  if (program.link(messages))
    return true;
  log = program.getInfoLog();
  return false;
}

// The linked stage's SPIR-V, appended to `spirv`; the converter's messages
// in `log`.
void AppendSpirv(glslang::TProgram &program, EShLanguage language, glslang::SpvOptions *options,
                 std::vector<std::uint32_t> &spirv, std::string &log) {
  spv::SpvBuildLogger converterLog;
  std::vector<unsigned int> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words, &converterLog, options);
  spirv.insert(spirv.end(), words.begin(), words.end());
  log = converterLog.getAllMessages();
}

// The library reports problems through its logs, but allocation failures and
// internal errors surface as exceptions; they end here as a failed result.
bool Failed(const char *operation, const std::exception &e, std::string &log) {
  poco_error(Logger(), Poco::format("Error in sc::Glslang::%s: '%s'", std::string(operation),
                                    std::string(e.what())));
  log = Poco::format("ERROR: %s\n", std::string(e.what()));
  return false;
}

} // namespace

Glslang::Glslang() {
  std::lock_guard<std::mutex> lock(gProcessLock);
  if (gProcessUsers++ == 0)
    glslang::InitializeProcess();
}

Glslang::~Glslang() {
  std::lock_guard<std::mutex> lock(gProcessLock);
  if (--gProcessUsers == 0)
    glslang::FinalizeProcess();
}

bool Glslang::Validate(v::ShaderCrossStage stage, const std::string &source, std::string &log) {
  const auto language = ToLanguage(stage);
  if (!language) {
    log = UnknownStageLog(stage);
    return false;
  }
  try {
    StageShader stage(*language, source);
    const bool parsed = Parse(stage.shader, kPlainRules);
    log = stage.shader.getInfoLog();
    return parsed;
  } catch (const std::exception &e) {
    return Failed("Validate", e, log);
  }
}

bool Glslang::CompileToSpirv(v::ShaderCrossStage stage, const std::string &source,
                             std::vector<std::uint32_t> &spirv, std::string &log) {
  const auto language = ToLanguage(stage);
  if (!language) {
    log = UnknownStageLog(stage);
    return false;
  }
  try {
    StageShader stage(*language, source);
    if (!Parse(stage.shader, kSpirvRules)) {
      log = stage.shader.getInfoLog();
      return false;
    }
    glslang::TProgram program;
    if (!Link(program, stage.shader, kSpirvRules, log))
      return false;
    AppendSpirv(program, *language, nullptr, spirv, log);
    return true;
  } catch (const std::exception &e) {
    return Failed("CompileToSpirv", e, log);
  }
}

bool Glslang::CompileHlslToSpirv(v::ShaderCrossStage stage, const std::string &source,
                                 const std::string &sourceName, const std::string &entryPoint,
                                 std::vector<std::uint32_t> &spirv, std::string &log) {
  const auto language = ToLanguage(stage);
  if (!language) {
    log = UnknownStageLog(stage);
    return false;
  }
  try {
    glslang::TShader shader(*language);
    const char *text = source.c_str();
    const int length = static_cast<int>(source.size());
    const char *name = sourceName.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, *language, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // The stage's semantics stay in the module for the caller to read.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    // Samplers without a register(sN) take the lowest free ones in order;
    // uniform blocks are bound apart from them.
    shader.setAutoMapBindings(true);
    shader.setShiftBinding(glslang::EResUbo, 64);
    glslang::TShader::ForbidIncluder includer;
    if (!shader.parse(GetDefaultResources(), kDefaultVersion, false, kHlslRules, includer)) {
      log = shader.getInfoLog();
      return false;
    }
    glslang::TProgram program;
    if (!Link(program, shader, kHlslRules, log))
      return false;
    // A missing entry point is only a warning to the linker.
    const std::string linkLog = program.getInfoLog();
    if (linkLog.find("Entry point not found") != std::string::npos) {
      log = "ERROR: " + sourceName + ":1: '" + entryPoint + "' : entry point not found\n";
      return false;
    }
    if (!program.mapIO()) {
      log = program.getInfoLog();
      return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false; // HLSL needs legalising before use
    AppendSpirv(program, *language, &options, spirv, log);
    return true;
  } catch (const std::exception &e) {
    return Failed("CompileHlslToSpirv", e, log);
  }
}

bool Glslang::ValidateProgram(const std::array<std::string, kSlotCount> &sources,
                              std::array<std::string, kSlotCount> &logs, std::string &programLog) {
  try {
    // The shaders must outlive the program that refers to them.
    std::array<std::unique_ptr<StageShader>, kSlotCount> shaders;
    glslang::TProgram program;
    bool allParsed = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (sources[slot].empty())
        continue;
      const EShLanguage language = *ToLanguage(kSlotStages[slot]);
      shaders[slot] = std::make_unique<StageShader>(language, sources[slot]);
      glslang::TShader &shader = shaders[slot]->shader;
      if (Parse(shader, kPlainRules))
        program.addShader(&shader);
      else
        allParsed = false;
      logs[slot] = shader.getInfoLog();
    }
    if (!allParsed)
      return false;
    const bool linked = program.link(kPlainRules);
    programLog = program.getInfoLog();
    return linked;
  } catch (const std::exception &e) {
    return Failed("ValidateProgram", e, programLog);
  }
}

} // namespace sc
