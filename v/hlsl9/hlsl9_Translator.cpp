// The translation, in sections:
//   errors      glslang's log in Direct3D's form
//   semantics   the locations stage inputs and outputs meet at
//   registers   the uniform block's members given Direct3D 9 registers
//   samplers    sampler registers
//   stage       the whole translation and the GLSL's entry point

#include "hlsl9/hlsl9_Translator.h"

#include "v/sc_Glslang.h"

#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <spirv_glsl.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <map>
#include <optional>

namespace v::hlsl9 {

using v::d3d9gl::ShaderBlob;

namespace {

// A refusal of the translation, as one message of the source at line 1.
struct Refusal {
  // Carries neither source name nor newline; LocatedError adds both when Translate catches the
  // refusal.
  std::string text;
};

// --- errors ------------------------------------------------------------------------------

std::string LocatedError(const std::string &sourceName, const std::string &text) {
  // A refusal knows no place in the source, so (1,1) fills the position that Direct3D's message
  // form requires.
  return sourceName + "(1,1): error: " + text + "\n";
}

// --- semantics ---------------------------------------------------------------------------

struct Semantic {
  std::string name; // upper case, without the index
  // Stays 0 when the text has no trailing digits, so COLOR and COLOR0 mean the same.
  std::uint32_t index = 0;
};

// Splits the trailing digits off as the index: "texcoord3" gives TEXCOORD and 3. Empty text or an
// index above 15 gives nullopt, which StageIO turns into a refusal.
std::optional<Semantic> ParseSemantic(const std::string &text) {
  if (text.empty())
    return std::nullopt;
  std::string upper = Poco::toUpper(text);
  std::size_t digits = upper.size();
  // Only digits at the very end count. The cast matters because isdigit is undefined for negative
  // char values.
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1])))
    --digits;
  Semantic semantic{upper.substr(0, digits), 0};
  if (digits < upper.size()) {
    unsigned index = 0;
    if (!Poco::NumberParser::tryParseUnsigned(upper.substr(digits), index) || index > 15)
      return std::nullopt;
    semantic.index = index;
  }
  // Runs after the digits are gone, so SV_Target1 compares equal to SV_TARGET and becomes COLOR
  // with index 1. Other system names just lose the prefix: SV_Depth becomes DEPTH.
  if (semantic.name.rfind("SV_", 0) == 0)
    semantic.name = semantic.name == "SV_TARGET" ? "COLOR" : semantic.name.substr(3);
  return semantic;
}

// Where a varying of the semantic lives, between the stages.
std::optional<std::uint32_t> VaryingLocation(const Semantic &s) {
  // ParseSemantic caps the index at 15, so these take locations 0 to 15 and cannot reach COLOR's
  // base of 16.
  if (s.name == "TEXCOORD")
    return s.index;
  const std::pair<const char *, std::uint32_t> bases[] = {
      {"COLOR", 16}, {"NORMAL", 20},      {"TANGENT", 22},      {"BINORMAL", 23},
      {"FOG", 24},   {"BLENDWEIGHT", 25}, {"BLENDINDICES", 26}, {"PSIZE", 27}};
  for (const auto &[name, base] : bases) {
    // The room keeps an index from running into the next semantic's base. COLOR3 gives 19, while
    // COLOR4 would land on NORMAL's 20 and so gets no location. The std::string makes the
    // comparison one of text, not of pointers.
    const std::uint32_t room = name == std::string("COLOR")    ? 4
                               : name == std::string("NORMAL") ? 2
                                                               : 1;
    if (s.name == name && s.index < room)
      return base + s.index;
  }
  return std::nullopt;
}

// D3DDECLUSAGE of a vertex input's semantic.
std::optional<std::uint32_t> DeclarationUsage(const Semantic &s) {
  // Only the name is looked up; StageIO stores the semantic's index beside the usage. A name
  // missing here makes StageIO refuse the vertex input.
  const std::pair<const char *, std::uint32_t> usages[] = {
      {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},     {"PSIZE", 4},
      {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
      {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12},       {"SAMPLE", 13}};
  for (const auto &[name, usage] : usages) {
    if (s.name == name)
      return usage;
  }
  return std::nullopt;
}

// --- registers ---------------------------------------------------------------------------

// Gives the members of the uniform block their registers, in declaration
// order, and writes the copies from the register files and the constant
// table's records.
class RegisterPlan {
public:
  // Holds references only, so the compiler, blob and constants must outlive the plan. The register
  // counters start at zero, so one plan serves one block.
  RegisterPlan(const spirv_cross::CompilerGLSL &compiler, ShaderBlob &blob,
               std::vector<Constant> &constants)
      : compiler_(compiler), blob_(blob), constants_(constants) {}

  // Handles each member in turn, adding its copies to the blob and one record to the constants.
  // The limits are tested once at the end, and a refusal then discards the translation as a whole.
  void Block(const spirv_cross::SPIRType &block) {
    for (std::uint32_t m = 0; m < block.member_types.size(); ++m) {
      const std::string name = compiler_.get_member_name(block.self, m);
      const std::uint32_t offset = compiler_.type_struct_member_offset(block, m);
      Constant constant;
      constant.name = name;
      const spirv_cross::SPIRType &type = compiler_.get_type(block.member_types[m]);
      if (type.basetype == spirv_cross::SPIRType::Struct) {
        if (!type.array.empty())
          throw Refusal{"'" + name + "': arrays of structures are not supported"};
        constant.registerSet = kFloat4;
        constant.registerIndex = static_cast<std::uint16_t>(nextFloat_);
        // Structure advances nextFloat_ itself, so the start is kept to work out how many
        // registers the whole structure spans.
        const std::uint32_t start = nextFloat_;
        constant.type = Structure(type, offset, nextFloat_);
        constant.registerCount = static_cast<std::uint16_t>(nextFloat_ - start);
      } else {
        // A float member whose offset is a multiple of 16 and lies past the next free register
        // pulls the counter up to it. With nextFloat_ at 2 and an offset of 160 the member lands
        // on c10, and c2 to c9 are skipped. The counter never moves back, so a register already
        // passed is not handed out again.
        const bool explicitRegister = IsFloat(type) && offset % 16 == 0 && offset / 16 > nextFloat_;
        if (explicitRegister)
          nextFloat_ = offset / 16;
        // Both arms of the choice are lvalues of the same type, so Leaf receives a reference to
        // the chosen counter and advances it in place.
        constant = Leaf(name, type, block, m, offset, IsFloat(type) ? nextFloat_ : nextInt_);
      }
      constants_.push_back(std::move(constant));
    }
    // The counters stand one past the last register used, so filling the register file exactly
    // still passes.
    if (nextFloat_ > ShaderBlob::kFloatRegisters[blob_.stage])
      throw Refusal{Poco::format("%u float registers asked for; the stage has %u", nextFloat_,
                                 ShaderBlob::kFloatRegisters[blob_.stage])};
    if (nextInt_ > ShaderBlob::kIntegerRegisters)
      throw Refusal{Poco::format("%u integer registers asked for; the stage has 16", nextInt_)};
    // Leaf stops adding copies once the list is over the limit, which leaves the excess visible to
    // this test.
    if (blob_.copies.size() > ShaderBlob::kMaxCopies)
      throw Refusal{"too many constants"};
  }

private:
  // Half and double have base types of their own in SPIRV-Cross, so they are not floats here and
  // ParameterType refuses them.
  static bool IsFloat(const spirv_cross::SPIRType &type) {
    return type.basetype == spirv_cross::SPIRType::Float;
  }
  static std::uint16_t ParameterType(const spirv_cross::SPIRType &type) {
    switch (type.basetype) {
    case spirv_cross::SPIRType::Float:
      return kFloatType;
    case spirv_cross::SPIRType::Int:
    case spirv_cross::SPIRType::UInt:
      return kIntType;
    // Booleans keep their own type in the table, although Leaf puts them in the integer registers.
    case spirv_cross::SPIRType::Boolean:
      return kBoolType;
    default:
      throw Refusal{"a uniform of a type shader model 3 has no registers for"};
    }
  }

  // A scalar, vector or matrix (or an array of them) at `reg`, advanced past
  // it. In HLSL a matrix's rows are the module's columns; a column-major one
  // (the module's row-major) takes one register a column.
  Constant Leaf(const std::string &name, const spirv_cross::SPIRType &type,
                const spirv_cross::SPIRType &parent, std::uint32_t member, std::uint32_t offset,
                std::uint32_t &reg) {
    Constant constant;
    constant.name = name;
    const std::uint16_t parameterType = ParameterType(type);
    // SPIRV-Cross gives scalars and vectors one column, so more than one marks a matrix.
    const bool matrix = type.columns > 1;
    // The packing is a decoration of the structure's member, not of the matrix type, which is why
    // Leaf needs the parent and the member index.
    const bool moduleRowMajor =
        matrix && compiler_.has_member_decoration(parent.self, member, spv::DecorationRowMajor);
    // An HLSL float3x4 is three module columns of four components. Column-major, it takes 4
    // registers of 3 components; row-major, 3 registers of 4.
    const std::uint32_t slots = !matrix ? 1 : moduleRowMajor ? type.vecsize : type.columns;
    const std::uint32_t components = !matrix          ? type.vecsize
                                     : moduleRowMajor ? type.columns
                                                      : type.vecsize;
    // Without a matrix there is a single slot, so the 16 is multiplied by zero and has no effect
    // on the offset.
    const std::uint32_t slotStride =
        matrix ? compiler_.type_struct_member_matrix_stride(parent, member) : 16;
    std::uint32_t elements = 1;
    // Array dimensions are multiplied together. A dimension recorded as zero counts as one, so the
    // product cannot vanish and leave the uniform without a register.
    for (std::uint32_t size : type.array)
      elements *= std::max(size, 1u);
    // Asked for arrays only, since SPIRV-Cross throws for a member that has no array stride.
    const std::uint32_t elementStride =
        type.array.empty() ? 0 : compiler_.type_struct_member_array_stride(parent, member);
    const std::uint32_t set = IsFloat(type) ? ShaderBlob::kFloat : ShaderBlob::kInteger;
    // One copy fills one register's worth of the block. A float2 array of 3 at offset 32 with
    // stride 16, starting at c5, copies 8 bytes each from c5, c6 and c7 to offsets 32, 48 and 64.
    // The size test in the loop keeps a huge array from growing the list far beyond what Block
    // would refuse anyway.
    for (std::uint32_t e = 0; e < elements && blob_.copies.size() <= ShaderBlob::kMaxCopies; ++e) {
      for (std::uint32_t k = 0; k < slots; ++k)
        blob_.copies.push_back({set, reg + e * slots + k,
                                offset + e * elementStride + k * slotStride, components * 4});
    }
    constant.registerSet = IsFloat(type) ? kFloat4 : kInt4;
    constant.registerIndex = static_cast<std::uint16_t>(reg);
    constant.registerCount = static_cast<std::uint16_t>(slots * elements);
    constant.type = TypeOf(type, parameterType, moduleRowMajor);
    constant.type.elements = static_cast<std::uint16_t>(elements);
    // Through the reference this moves Block's own counter, but only a scratch value when
    // Structure is the caller.
    reg += slots * elements;
    return constant;
  }

  // Describes one element; Leaf fills in the element count afterwards.
  static ConstantType TypeOf(const spirv_cross::SPIRType &type, std::uint16_t parameterType,
                             bool moduleRowMajor) {
    ConstantType t;
    t.type = parameterType;
    // Rows and columns trade places between module and HLSL: a float3x4 arrives with 3 columns and
    // a vecsize of 4 and is recorded as 3 rows by 4 columns, whatever its packing.
    if (type.columns > 1) {
      t.typeClass = moduleRowMajor ? kMatrixColumns : kMatrixRows;
      t.rows = static_cast<std::uint16_t>(type.columns);
      t.columns = static_cast<std::uint16_t>(type.vecsize);
    } else {
      t.typeClass = type.vecsize > 1 ? kVector : kScalar;
      t.rows = 1;
      t.columns = static_cast<std::uint16_t>(type.vecsize);
    }
    return t;
  }

  // A structure's members one after the other from `reg`, each as many
  // registers on as its rows: the register the back-end's table reader gives
  // a member ("structure.member").
  ConstantType Structure(const spirv_cross::SPIRType &type, std::uint32_t offset,
                         std::uint32_t &reg) {
    ConstantType t;
    t.typeClass = kStruct;
    t.type = kVoid;
    for (std::uint32_t m = 0; m < type.member_types.size(); ++m) {
      const spirv_cross::SPIRType &memberType = compiler_.get_type(type.member_types[m]);
      // SPIRV-Cross gives the offset from the structure's start; the copies need it from the
      // block's start.
      const std::uint32_t memberOffset = offset + compiler_.type_struct_member_offset(type, m);
      const std::string name = compiler_.get_member_name(type.self, m);
      if (memberType.basetype == spirv_cross::SPIRType::Struct)
        throw Refusal{"'" + name + "': structures inside structures are not supported"};
      // Leaf advances this scratch value, and reg moves on separately below by rows times
      // elements. From c6, a float4 array of 2 followed by a float puts them at c6 and c8 and
      // leaves reg at 9.
      std::uint32_t memberReg = reg;
      Constant leaf = Leaf(name, memberType, type, m, memberOffset, memberReg);
      t.members.push_back({name, leaf.type});
      reg += std::max<std::uint32_t>(leaf.type.rows, 1) * leaf.type.elements;
    }
    // Replaces the defaults of 1: the structure has no shape of its own, and the members carry
    // theirs.
    t.rows = 0;
    t.columns = 0;
    return t;
  }

  const spirv_cross::CompilerGLSL &compiler_;
  ShaderBlob &blob_;
  std::vector<Constant> &constants_;
  // The next free c register. It only rises, through Leaf, Structure or a member placed further
  // on.
  std::uint32_t nextFloat_ = 0;
  // The next free i register, shared by integers and booleans.
  std::uint32_t nextInt_ = 0;
};

// --- samplers ----------------------------------------------------------------------------

// The front end gave each sampler its register as its binding: register(sN)
// kept, the others the lowest free ones in declaration order.
void PlanSamplers(spirv_cross::CompilerGLSL &compiler,
                  const spirv_cross::SmallVector<spirv_cross::Resource> &images, ShaderBlob &blob,
                  std::vector<Constant> &constants) {
  // Marks the registers given out, so that two samplers on one register end in a refusal instead
  // of the later one replacing the earlier.
  std::array<bool, ShaderBlob::kSamplers> taken{};
  for (const auto &image : images) {
    const spirv_cross::SPIRType &type = compiler.get_type(image.type_id);
    if (!type.array.empty())
      throw Refusal{"'" + image.name + "': arrays of samplers are not supported"};
    // SPIRV-Cross returns 0 for a missing decoration, so a sampler without a binding counts as s0.
    const std::uint32_t reg = compiler.get_decoration(image.id, spv::DecorationBinding);
    // The range test must come first, since it keeps taken[reg] inside the array.
    if (reg >= ShaderBlob::kSamplers || taken[reg])
      throw Refusal{Poco::format("'%s': sampler register s%u not available", image.name, reg)};
    taken[reg] = true;
    // Dimensions not named in the switch are recorded as 2D samplers.
    std::uint16_t parameterType = kSampler2D;
    switch (type.image.dim) {
    case spv::Dim1D:
      parameterType = kSampler1D;
      break;
    case spv::Dim3D:
      parameterType = kSampler3D;
      break;
    case spv::DimCube:
      parameterType = kSamplerCube;
      break;
    default:
      break;
    }
    // The GLSL name is the register's: an HLSL name may be a GLSL word.
    const std::string glslName = Poco::format("d3d9_s%u", reg);
    compiler.set_name(image.id, glslName);
    // GLSL 4.10 has no binding qualifier, so the pair of name and register pushed to the blob
    // tells which sampler sits where.
    compiler.unset_decoration(image.id, spv::DecorationBinding);
    blob.samplers.push_back({glslName, reg});
    Constant constant;
    // The resource list was filled before set_name and holds its own strings, so the table still
    // gets the name from the HLSL.
    constant.name = image.name;
    constant.registerSet = kSampler;
    constant.registerIndex = static_cast<std::uint16_t>(reg);
    constant.registerCount = 1;
    constant.type.typeClass = kObject;
    constant.type.type = parameterType;
    constants.push_back(constant);
  }
}

// --- stage -------------------------------------------------------------------------------

// A stage variable the GLSL keeps as a plain global and the entry point
// copies to or from a built-in.
struct Special {
  // Must match the name given to the variable in the compiler, because Unbind finds the
  // declaration by it.
  std::string name;
  std::string prologue; // before the stage's own main, "%s" the variable's type
  std::string epilogue; // after it
};

// Turns "layout(location = N) in T name;" (or "out") into "T name;"; the
// type, empty when the declaration is not there.
std::string Unbind(std::string &glsl, const std::string &name) {
  // The name goes into the pattern unescaped, which works because the names StageIO assigns hold
  // only letters, digits and underscores. The location part is optional, as the decoration has
  // been removed from these variables.
  Poco::RegularExpression declaration(R"((layout\(location = \d+\) )?(in|out) (\w+) )" + name +
                                      ";");
  Poco::RegularExpression::MatchVec m;
  if (declaration.match(glsl, 0, m) < 4)
    return std::string();
  // The type is copied out before the replacement, since the match offsets refer to the text as it
  // was. Dropping "in" also makes the variable writable, which the prologue's assignment needs.
  const std::string type = glsl.substr(m[3].offset, m[3].length);
  glsl.replace(m[0].offset, m[0].length, type + " " + name + ";");
  return type;
}

// The window position as the type asks for it, pixel centres on whole
// coordinates as Direct3D 9 has them.
std::string WindowPosition(const std::string &type) {
  // OpenGL puts the centre of the first pixel at (0.5, 0.5), so taking off a half gives (0, 0).
  // The last two components are always zero.
  const std::string position = "vec4(gl_FragCoord.xy - vec2(0.5), 0.0, 0.0)";
  if (type == "float")
    return position + ".x";
  if (type == "vec2")
    return position + ".xy";
  if (type == "vec3")
    return position + ".xyz";
  return position;
}

// Gives each input and output either a location or a place in specials. It changes names and
// decorations in the compiler, so it must run before compile; WrapMain later finishes the specials
// in the generated text.
void StageIO(spirv_cross::CompilerGLSL &compiler, const spirv_cross::ShaderResources &resources,
             ShaderBlob &blob, std::vector<Special> &specials) {
  const bool vertex = blob.stage == ShaderBlob::kVertex;
  const auto semanticOf = [&](const spirv_cross::Resource &r) {
    const std::string text = compiler.get_decoration_string(r.id, spv::DecorationUserSemantic);
    const auto semantic = ParseSemantic(text);
    if (!semantic)
      throw Refusal{"'" + r.name + "': no semantic, or one out of range"};
    return *semantic;
  };
  std::uint32_t nextInput = 0;
  for (const auto &input : resources.stage_inputs) {
    const Semantic s = semanticOf(input);
    if (vertex) {
      const auto usage = DeclarationUsage(s);
      if (!usage || nextInput >= ShaderBlob::kInputs)
        throw Refusal{"'" + input.name + "': vertex input semantic " + s.name + " not supported"};
      // Vertex inputs are numbered in listing order, and the blob's input map records the same
      // number. POSITION, NORMAL, TEXCOORD1 become usage, index, location (0, 0, 0), (3, 0, 1),
      // (5, 1, 2).
      compiler.set_decoration(input.id, spv::DecorationLocation, nextInput);
      blob.inputs.push_back({*usage, s.index, nextInput++});
    } else if (s.name == "VPOS" || s.name == "POSITION") {
      compiler.unset_decoration(input.id, spv::DecorationLocation);
      compiler.set_name(input.id, "d3d9_vpos");
      // WINDOW is a placeholder, because the GLSL type is known only once Unbind has read the
      // declaration.
      specials.push_back({"d3d9_vpos", "d3d9_vpos = WINDOW;", ""});
    } else if (s.name == "VFACE" || s.name == "ISFRONTFACE") {
      compiler.unset_decoration(input.id, spv::DecorationLocation);
      compiler.set_name(input.id, "d3d9_vface");
      // GLSL's facing is a bool, while the shader reads VFACE as a number whose sign tells the
      // side.
      specials.push_back({"d3d9_vface", "d3d9_vface = gl_FrontFacing ? 1.0 : -1.0;", ""});
    } else {
      const auto location = VaryingLocation(s);
      if (!location)
        throw Refusal{"'" + input.name + "': input semantic " + s.name + " not supported"};
      // The vertex outputs go through the same function, so equal semantics meet: TEXCOORD2 is
      // location 2 on both sides.
      compiler.set_decoration(input.id, spv::DecorationLocation, *location);
    }
  }
  for (const auto &output : resources.stage_outputs) {
    const Semantic s = semanticOf(output);
    if (vertex && s.name == "POSITION") {
      // Handled ahead of the varyings, since VaryingLocation knows no POSITION and the output
      // would be refused.
      compiler.unset_decoration(output.id, spv::DecorationLocation);
      compiler.set_name(output.id, "d3d9_position");
      specials.push_back({"d3d9_position", "", "gl_Position = d3d9_position;"});
    } else if (vertex && s.name == "PSIZE") {
      // VaryingLocation would accept PSIZE at 27, so this branch has to come first for the value
      // to reach gl_PointSize.
      compiler.unset_decoration(output.id, spv::DecorationLocation);
      compiler.set_name(output.id, "d3d9_pointsize");
      specials.push_back({"d3d9_pointsize", "", "gl_PointSize = d3d9_pointsize;"});
    } else if (!vertex && s.name == "DEPTH") {
      compiler.unset_decoration(output.id, spv::DecorationLocation);
      compiler.set_name(output.id, "d3d9_depth");
      specials.push_back({"d3d9_depth", "", "gl_FragDepth = d3d9_depth;"});
    } else if (!vertex) {
      if (s.name != "COLOR" || s.index > 3)
        throw Refusal{"'" + output.name + "': output semantic " + s.name + " not supported"};
      // The location is the render target's number: COLOR2 and SV_Target2 both write target 2.
      compiler.set_decoration(output.id, spv::DecorationLocation, s.index);
    } else {
      const auto location = VaryingLocation(s);
      if (!location)
        throw Refusal{"'" + output.name + "': output semantic " + s.name + " not supported"};
      compiler.set_decoration(output.id, spv::DecorationLocation, *location);
    }
  }
  if (vertex) {
    // The position may arrive as a built-in output or as an ordinary output that became
    // d3d9_position above; either one is enough.
    const bool builtin = std::any_of(
        resources.builtin_outputs.begin(), resources.builtin_outputs.end(),
        [](const spirv_cross::BuiltInResource &b) { return b.builtin == spv::BuiltInPosition; });
    const bool user = std::any_of(specials.begin(), specials.end(),
                                  [](const Special &s) { return s.name == "d3d9_position"; });
    if (!builtin && !user)
      throw Refusal{"the vertex shader writes no POSITION"};
  }
}

// The stage's own main runs between the copies of the special variables.
void WrapMain(std::string &glsl, const std::vector<Special> &specials) {
  // Without specials the generated main is already the entry point and the text stays as it is.
  if (specials.empty())
    return;
  std::string prologue;
  std::string epilogue;
  for (const Special &special : specials) {
    const std::string type = Unbind(glsl, special.name);
    // Going on without the declaration would leave the new main assigning a variable that does not
    // exist.
    if (type.empty())
      throw Refusal{"internal: no declaration of " + special.name};
    std::string line = special.prologue;
    // Only the window position's line holds the word; the other lines pass through unchanged.
    Poco::replaceInPlace(line, std::string("WINDOW"), WindowPosition(type));
    if (!line.empty())
      prologue += "    " + line + "\n";
    if (!special.epilogue.empty())
      epilogue += "    " + special.epilogue + "\n";
  }
  const std::size_t main = glsl.find("void main()");
  if (main == std::string::npos)
    throw Refusal{"internal: no main"};
  // 11 is the length of "void main()". The new main is appended at the end, after the function it
  // calls. A return inside the shader's code only leaves d3d9_stage_main, so the epilogue still
  // copies the outputs.
  glsl.replace(main, 11, "void d3d9_stage_main()");
  glsl += "\nvoid main()\n{\n" + prologue + "    d3d9_stage_main();\n" + epilogue + "}\n";
}

} // namespace

std::string FormatErrors(const std::string &log, const std::string &sourceName) {
  Poco::StringTokenizer lines(
      log, "\n", Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  // The greedy first group lets the source name contain colons, as in "C:/a.hlsl:12: text", and
  // still finds 12 as the line.
  Poco::RegularExpression error(R"(^ERROR: (.*):(\d+): (.*)$)");
  // The parser's own "<name>(<line>): error at column <column>, <text>".
  Poco::RegularExpression parser(R"(\((\d+)\): error at column (\d+), (.*)$)");
  std::string out;
  for (const std::string &line : lines) {
    Poco::RegularExpression::MatchVec m;
    if (error.match(line, 0, m) >= 4) {
      out += sourceName + "(" + line.substr(m[2].offset, m[2].length) +
             ",1): error: " + line.substr(m[3].offset, m[3].length) + "\n";
    } else if (parser.match(line, 0, m) >= 4) {
      out += sourceName + "(" + line.substr(m[1].offset, m[1].length) + "," +
             line.substr(m[2].offset, m[2].length) +
             "): error: " + line.substr(m[3].offset, m[3].length) + "\n";
    }
  }
  // When no line has a known form, the whole log becomes one message, so the reason is not lost.
  // An empty log gives an empty result.
  if (out.empty() && !log.empty())
    out = LocatedError(sourceName, Poco::trim(log));
  return out;
}

// Compiles to SPIR-V, plans constants, samplers and stage variables on the compiler object, then
// generates the GLSL and wraps its main. On failure out may be partly filled, so it counts only
// when the result is true; errors is written only on failure.
bool Translate(bool vertex, const std::string &source, const std::string &sourceName,
               const std::string &entryPoint, Translation &out, std::string &errors) {
  out = Translation{};
  out.blob.stage = vertex ? ShaderBlob::kVertex : ShaderBlob::kPixel;
  // Built at the first call and kept for the later ones.
  static sc::Glslang glslang;
  std::vector<std::uint32_t> spirv;
  std::string log;
  if (!glslang.CompileHlslToSpirv(vertex ? ShaderCrossStage::Vertex : ShaderCrossStage::Fragment,
                                  source, sourceName, entryPoint, spirv, log)) {
    errors = FormatErrors(log, sourceName);
    return false;
  }
  try {
    spirv_cross::CompilerGLSL compiler(std::move(spirv));
    auto options = compiler.get_common_options();
    options.version = 410;
    options.es = false;
    // Keeps binding qualifiers out of the GLSL, which version 4.10 does not have in its core.
    options.enable_420pack_extension = false;
    // With this and the flip off, SPIRV-Cross leaves the position as the shader computed it.
    options.vertex.fixup_clipspace = false;
    options.vertex.flip_vert_y = false;
    compiler.set_common_options(options);
    // A snapshot with its own copies of the names: the renaming further down does not reach it, so
    // refusals and table records keep the HLSL names.
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    if (!resources.separate_images.empty() || !resources.separate_samplers.empty() ||
        !resources.storage_buffers.empty() || !resources.storage_images.empty())
      throw Refusal{"only sampler2D, sampler3D and samplerCUBE objects exist in shader model 3"};
    if (resources.uniform_buffers.size() > 1)
      throw Refusal{"constant buffers besides the global uniforms are not supported"};

    // Constants, in a block named for the stage so that the two stages'
    // blocks never meet when the layer links them.
    for (const auto &buffer : resources.uniform_buffers) {
      const spirv_cross::SPIRType &type = compiler.get_type(buffer.base_type_id);
      out.blob.block = vertex ? "d3d9_VertexConstants" : "d3d9_PixelConstants";
      // GLSL takes the block's name from its type and the instance name from the variable. Only
      // the block's name matters for linking, so both stages can share the instance name.
      compiler.set_name(buffer.base_type_id, out.blob.block);
      compiler.set_name(buffer.id, "d3d9_constants");
      out.blob.blockSize = static_cast<std::uint32_t>(compiler.get_declared_struct_size(type));
      if (out.blob.blockSize > ShaderBlob::kMaxBlockSize)
        throw Refusal{"too many constants"};
      RegisterPlan(compiler, out.blob, out.constants).Block(type);
    }
    // Comes after the block, so samplers follow the uniforms in the constant table.
    PlanSamplers(compiler, resources.sampled_images, out.blob, out.constants);

    std::vector<Special> specials;
    StageIO(compiler, resources, out.blob, specials);
    // Names, decorations and locations must all be settled by now, because compile turns them into
    // text and WrapMain works on that text alone.
    out.blob.glsl = compiler.compile();
    WrapMain(out.blob.glsl, specials);
    std::string problem;
    if (!out.blob.Check(problem))
      throw Refusal{problem};
    return true;
  } catch (const Refusal &refusal) {
    errors = LocatedError(sourceName, refusal.text);
  } catch (const std::exception &e) {
    errors = LocatedError(sourceName, std::string("cannot translate: ") + e.what());
  }
  return false;
}

} // namespace v::hlsl9
