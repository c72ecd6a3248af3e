#include "v/sc_SPIRVCross.h"

#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <spirv-tools/libspirv.hpp>
#include <spirv_cpp.hpp>
#include <spirv_cross.hpp>
#include <spirv_glsl.hpp>
#include <spirv_hlsl.hpp>
#include <spirv_msl.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <optional>

namespace sc {

namespace {

Poco::Logger &Logger() {
  return v::Log::GetLogger("v.SPIRVCross");
}

void LogFailure(const char *operation, const std::exception &e) {
  poco_error(Logger(), Poco::format("Error in sc::SPIRVCross::%s: '%s'", std::string(operation),
                                    std::string(e.what())));
}

// The number a resource name ends with ("texture0" -> 0, "iChannel3" -> 3,
// "7" -> 7); none when the name ends in no digit or the number is too large to
// be a binding slot (its successor must still fit).
std::optional<std::uint32_t> TrailingNumber(const std::string &name) {
  std::size_t start = name.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
    --start;
  if (start == name.size())
    return std::nullopt;
  unsigned value = 0;
  if (!Poco::NumberParser::tryParseUnsigned(name.substr(start), value) ||
      value >= static_cast<unsigned>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return value;
}

struct GlslRow {
  const char *profile;
  std::uint32_t version;
  bool es;
  bool disable420pack; // leave binding qualifiers out instead of asking for the extension
  bool pushConstantRewrite;
  // Varyings without location qualifiers, so that stages meet by name.
  bool varyingsByName;
};

constexpr GlslRow kGlslRows[] = {
    {"V", 420, false, false, false, false}, {"GL2", 120, false, true, false, true},
    {"GL3", 150, false, true, false, true}, {"GL4", 410, false, false, false, false},
    {"ES2", 100, true, false, true, false}, {"ES3", 300, true, false, true, false},
};

// The semantic a vertex input takes in shader model 3, from the attribute
// name the framework's vertex formats use for it ("a_position" POSITION,
// "a_normal" NORMAL, "a_texcoord" TEXCOORD0, "a_color" COLOR0; a trailing
// number is the semantic's index). Other names take TEXCOORD8 and on, by
// location, clear of the texture coordinates.
std::string VertexSemantic(const std::string &name, std::uint32_t location) {
  std::string lower = Poco::toLower(name);
  const auto number = TrailingNumber(lower);
  const std::string index = number ? std::to_string(*number) : "0";
  struct Row {
    const char *word;
    const char *semantic;
  };
  for (const Row &row :
       {Row{"position", "POSITION"}, Row{"normal", "NORMAL"}, Row{"binormal", "BINORMAL"},
        Row{"bitangent", "BINORMAL"}, Row{"tangent", "TANGENT"}, Row{"texcoord", "TEXCOORD"},
        Row{"color", "COLOR"}, Row{"colour", "COLOR"}}) {
    if (lower.find(row.word) != std::string::npos)
      return row.semantic + index;
  }
  return "TEXCOORD" + std::to_string(8 + std::min<std::uint32_t>(location, 7));
}

// A uniform block as the translator names it in shader model 3 text: its
// cbuffer's name, the prefix of its members' names (the instance name, or
// "_<id>" for a block without one, then "_"), and the name of the structure
// uniform it becomes (empty: plain uniforms).
struct HlslBlock {
  std::string type;
  std::string prefix;
  std::string instance;
};

// Direct3D 9 has registers, not constant buffers, and finds a uniform by the
// name the framework's parameter id gives it: a push-constant block becomes
// a structure uniform named after its instance (the constant table names a
// member "instance.member", as the built-in shaders' ids do), any other
// block plain uniforms named after its members (as the templates' ids are).
// Matrices lose "row_major": the DX9 back-end sends a matrix one transposed
// row a register, which is the column-major layout the translator's
// mul(vector, matrix) then reads.
std::string RewriteForShaderModel3(std::string hlsl, const std::vector<HlslBlock> &blocks) {
  for (const HlslBlock &block : blocks) {
    Poco::RegularExpression head("cbuffer " + block.type + R"((\s*:\s*register\(\w+\))?\s*\{)");
    Poco::RegularExpression::Match match;
    if (head.match(hlsl, 0, match) == 0)
      continue;
    const std::size_t open = match.offset + match.length;
    const std::size_t close = hlsl.find("};", open);
    if (close == std::string::npos)
      continue;
    Poco::StringTokenizer lines(hlsl.substr(open, close - open), "\n",
                                Poco::StringTokenizer::TOK_TRIM |
                                    Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    Poco::RegularExpression member("^(.*\\b)" + block.prefix +
                                   R"((\w+)(\[[^\]]*\])?\s*(:\s*packoffset\([^)]*\))?;$)");
    std::string members;
    std::vector<std::string> names;
    for (const std::string &line : lines) {
      Poco::RegularExpression::MatchVec m;
      if (member.match(line, 0, m) < 3)
        continue;
      const std::string type = line.substr(m[1].offset, m[1].length);
      const std::string name = line.substr(m[2].offset, m[2].length);
      const std::string array = m.size() > 3 && m[3].offset != std::string::npos
                                    ? line.substr(m[3].offset, m[3].length)
                                    : "";
      names.push_back(name);
      members += (block.instance.empty() ? "uniform " : "    ") + type + name + array + ";\n";
    }
    const std::string declaration =
        block.instance.empty() ? members
                               : "struct " + block.type + "\n{\n" + members + "};\n\nuniform " +
                                     block.type + " " + block.instance + ";\n";
    hlsl.replace(match.offset, close + 2 - match.offset, declaration);
    for (const std::string &name : names) {
      Poco::RegularExpression use("\\b" + block.prefix + name + "\\b");
      const std::string to = block.instance.empty() ? name : block.instance + "." + name;
      use.subst(hlsl, to, Poco::RegularExpression::RE_GLOBAL);
    }
  }
  Poco::replaceInPlace(hlsl, std::string("row_major "), std::string());
  return hlsl;
}

std::string CompileHlsl(const std::vector<std::uint32_t> &spirv, int version) {
  spirv_cross::CompilerHLSL compiler(spirv);
  auto options = compiler.get_hlsl_options();
  options.shader_model = version > 0 ? static_cast<std::uint32_t>(version) : 30;
  // A vertex stage that writes the point size is accepted rather than failing.
  options.point_size_compat = true;
  compiler.set_hlsl_options(options);
  if (options.shader_model > 30)
    return compiler.compile();

  // Shader model 3 as the DX9 back-end runs it: vertex inputs matched to the
  // framework's declarations by semantic, registers, its entry points.
  const auto model = compiler.get_execution_model();
  const auto resources = compiler.get_shader_resources();
  if (model == spv::ExecutionModelVertex) {
    for (const auto &input : resources.stage_inputs) {
      const std::uint32_t location = compiler.get_decoration(input.id, spv::DecorationLocation);
      compiler.add_vertex_attribute_remap({location, VertexSemantic(input.name, location)});
    }
  }
  std::vector<HlslBlock> blocks;
  for (const auto *list : {&resources.uniform_buffers, &resources.push_constant_buffers}) {
    for (const auto &block : *list) {
      const std::string instance = compiler.get_name(block.id);
      const std::string prefix =
          (instance.empty() ? "_" + std::to_string(block.id) : instance) + "_";
      const bool structure = list == &resources.push_constant_buffers && !instance.empty();
      blocks.push_back(
          {compiler.get_name(block.base_type_id), prefix, structure ? instance : std::string()});
    }
  }
  std::string hlsl = RewriteForShaderModel3(compiler.compile(), blocks);
  // The translator names every entry point "main".
  const char *entry = model == spv::ExecutionModelVertex     ? "vs_main"
                      : model == spv::ExecutionModelFragment ? "ps_main"
                                                             : nullptr;
  if (entry != nullptr) {
    Poco::RegularExpression main(R"((^|\n)((SPIRV_Cross_Output|void) )main\()");
    Poco::RegularExpression::MatchVec m;
    if (main.match(hlsl, 0, m) >= 3)
      hlsl.replace(m[2].offset + m[2].length, 4, entry);
  }
  return hlsl;
}

std::string CompileGlsl(const std::vector<std::uint32_t> &spirv, const GlslRow &row, int version) {
  spirv_cross::CompilerGLSL compiler(spirv);
  auto options = compiler.get_common_options();
  options.version = version > 0 ? static_cast<std::uint32_t>(version) : row.version;
  options.es = row.es;
  if (row.disable420pack)
    options.enable_420pack_extension = false;
  options.vertex.fixup_clipspace = false;
  compiler.set_common_options(options);
  if (row.varyingsByName) {
    // The OpenGL 2 and 3 back-ends pair generated stages with hand-written
    // ones, which declare their varyings without locations. From version 410
    // on the translator would write the module's locations, and a driver
    // then matches that side by location and the other by name, which fails
    // to link. Vertex inputs and fragment outputs keep their locations.
    const auto model = compiler.get_execution_model();
    const auto resources = compiler.get_shader_resources();
    if (model != spv::ExecutionModelVertex) {
      for (const auto &input : resources.stage_inputs)
        compiler.unset_decoration(input.id, spv::DecorationLocation);
    }
    if (model != spv::ExecutionModelFragment) {
      for (const auto &output : resources.stage_outputs)
        compiler.unset_decoration(output.id, spv::DecorationLocation);
    }
  }
  return compiler.compile();
}

std::string CompileMetal(const std::vector<std::uint32_t> &spirv) {
  spirv_cross::CompilerMSL compiler(spirv);
  const auto resources = compiler.get_shader_resources();
  std::vector<spirv_cross::MSLResourceBinding> bindings;

  // A sampler named with a trailing number N becomes Metal texture and sampler
  // N, declared in set 1 at binding N + 1 so it cannot collide with binding 0.
  for (const auto &image : resources.sampled_images) {
    const auto number = TrailingNumber(image.name);
    if (!number)
      continue;
    compiler.set_decoration(image.id, spv::DecorationDescriptorSet, 1);
    compiler.set_decoration(image.id, spv::DecorationBinding, *number + 1);
    spirv_cross::MSLResourceBinding binding;
    binding.stage = spv::ExecutionModelFragment;
    binding.desc_set = 1;
    binding.binding = *number + 1;
    binding.msl_buffer = 0;
    binding.msl_texture = *number;
    binding.msl_sampler = *number;
    bindings.push_back(binding);
  }

  for (const auto &block : resources.push_constant_buffers) {
    for (const auto &range : compiler.get_active_buffer_ranges(block.id))
      compiler.unset_member_decoration(block.base_type_id, range.index, spv::DecorationOffset);
  }

  // Push constants of every stage arrive in Metal buffer 16.
  for (const auto stage :
       {spv::ExecutionModelVertex, spv::ExecutionModelFragment, spv::ExecutionModelGLCompute}) {
    spirv_cross::MSLResourceBinding binding;
    binding.stage = stage;
    binding.desc_set = spirv_cross::kPushConstDescSet;
    binding.binding = 0;
    binding.msl_buffer = 16;
    binding.msl_texture = 0;
    binding.msl_sampler = 0;
    bindings.push_back(binding);
  }

  for (const auto &binding : bindings)
    compiler.add_msl_resource_binding(binding);
  return compiler.compile();
}

} // namespace

const std::string &SPIRVCross::Compile(std::string &out, const std::vector<std::uint32_t> &spirv,
                                       const std::string &profile, bool rewritePushConstants,
                                       int version) const {
  out.clear();
  try {
    if (profile == "DX9") {
      out = CompileHlsl(spirv, version);
      return out;
    }
    for (const auto &row : kGlslRows) {
      if (profile != row.profile)
        continue;
      out = CompileGlsl(spirv, row, version);
      if (row.pushConstantRewrite && rewritePushConstants) {
        const std::string compiled = out;
        RewritePushConstants(out, compiled);
      }
      return out;
    }
    if (profile == "CPP") {
      spirv_cross::CompilerCPP compiler(spirv);
      out = compiler.compile();
    } else if (profile == "MTL") {
      out = CompileMetal(spirv);
    }
  } catch (const std::exception &e) {
    LogFailure("Compile", e);
    out.clear();
  }
  return out;
}

const std::string &SPIRVCross::RewritePushConstants(std::string &out,
                                                    const std::string &glsl) const {
  std::string result = glsl;

  Poco::RegularExpression uniformDecl("uniform PushConstants (.+);");
  Poco::RegularExpression::MatchVec groups;
  if (uniformDecl.match(result, 0, groups) == 0) {
    out = result;
    return out;
  }
  const std::string name = result.substr(groups[1].offset, groups[1].length);
  result.erase(groups[0].offset, groups[0].length);

  const std::size_t structPos = result.find("struct PushConstants");
  const std::size_t open =
      structPos == std::string::npos ? std::string::npos : result.find('{', structPos);
  const std::size_t close = open == std::string::npos ? std::string::npos : result.find("};", open);
  if (close != std::string::npos) {
    Poco::StringTokenizer pieces(result.substr(open + 1, close - open - 1), "\n",
                                 Poco::StringTokenizer::TOK_TRIM |
                                     Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    Poco::RegularExpression member("(.+) (.+);");
    std::string declarations;
    for (const auto &piece : pieces) {
      Poco::RegularExpression::MatchVec m;
      if (member.match(piece, 0, m) == 0) {
        declarations += piece;
        continue;
      }
      // Built by hand rather than through a "$1" template, so that nothing in
      // the instance name is read as a group reference.
      declarations += piece.substr(0, m[0].offset);
      declarations += "uniform " + piece.substr(m[1].offset, m[1].length) + " " + name + "_" +
                      piece.substr(m[2].offset, m[2].length) + ";\n";
      declarations += piece.substr(m[0].offset + m[0].length);
    }
    result.replace(structPos, close + 2 - structPos, declarations);
  }

  Poco::replaceInPlace(result, name + ".", name + "_");
  out = result;
  return out;
}

std::map<std::string, int> SPIRVCross::Reflect(const std::vector<std::uint32_t> &spirv) const {
  std::map<std::string, int> names;
  try {
    spirv_cross::Compiler compiler(spirv);
    const auto resources = compiler.get_shader_resources();
    for (const auto *list : {&resources.stage_inputs, &resources.stage_outputs}) {
      for (const auto &resource : *list)
        names[resource.name] =
            static_cast<int>(compiler.get_decoration(resource.id, spv::DecorationLocation));
    }
    for (const auto &image : resources.sampled_images) {
      const auto number = TrailingNumber(image.name);
      names[image.name] = number ? static_cast<int>(*number) : -1;
    }
  } catch (const std::exception &e) {
    LogFailure("Reflect", e);
    names.clear();
  }
  return names;
}

bool SPIRVCross::ValidateSpirv(const std::vector<std::uint32_t> &spirv, std::string &log) {
  log.clear();
  spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_6);
  tools.SetMessageConsumer([&log](spv_message_level_t, const char *, const spv_position_t &position,
                                  const char *message) {
    log += Poco::format("word %z: %s\n", position.index, std::string(message));
  });
  if (tools.Validate(spirv.data(), spirv.size()))
    return true;
  if (log.empty())
    log = "invalid SPIR-V module\n";
  poco_error(Logger(),
             Poco::format("SPIR-V module rejected by the validator: %s", Poco::trimRight(log)));
  return false;
}

} // namespace sc
