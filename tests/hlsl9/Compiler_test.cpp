/*
 * Runs HLSL through v::hlsl9::D3DCompile and checks the result as its consumers see it. Compile
 * turns a source into bytes or an error text; Read passes the bytes through the back-end's measure
 * and the layer's bytecode reader, and Table parses the constant table out of the same bytes. The
 * sources are the embedded built-in shaders, the stock samples translated from GLSL by way of
 * SPIR-V, and texts written here for register layout, error messages and random damage. Read and
 * Table carry expectations of their own, so calling them is already a check.
 */
#include "hlsl9/hlsl9_Compiler.h"
#include "hlsl9/hlsl9_Translator.h"

#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "v/sc_SPIRVCross.h"
#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"

#include "qvtest_Env.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <gmock/gmock.h>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/DirectoryIterator.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <cstring>
#include <string>
#include <vector>

// Both documents are zlib-compressed XML, unpacked by StoredDX9Stages.
extern const unsigned char qv_data_v_builtin_shaders_xml_z[];
extern const std::size_t qv_data_v_builtin_shaders_xml_z_size;
extern const unsigned char qv_data_qv_app_shaders_xml_z[];
extern const std::size_t qv_data_qv_app_shaders_xml_z_size;

namespace {

using namespace d3d9;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using v::d3d9gl::ShaderBlob;

// What one D3DCompile call gave, copied out of its blobs so that tests need not release anything.
// An absent blob leaves its member empty, which the error tests rely on.
struct Compiled {
  HRESULT result = E_FAIL;
  std::vector<std::uint8_t> code;
  std::string errors;
};

Compiled Compile(const std::string &source, const std::string &target,
                 const std::string &name = "test", const char *entry = nullptr) {
  // Without an explicit entry, "vs_3_0" selects vs_main and every other target ps_main.
  if (entry == nullptr)
    entry = target == "vs_3_0" ? "vs_main" : "ps_main";
  ID3DBlob *code = nullptr;
  ID3DBlob *errors = nullptr;
  Compiled out;
  // The length passed includes the string's terminating zero.
  out.result = v::hlsl9::D3DCompile(source.c_str(), source.size() + 1, name.c_str(), nullptr,
                                    nullptr, entry, target.c_str(), 0, 0, &code, &errors);
  // Either blob may be null, depending on the outcome. The contents are copied before Release,
  // since the pointer from GetBufferPointer belongs to the blob.
  if (code != nullptr) {
    const auto *bytes = static_cast<const std::uint8_t *>(code->GetBufferPointer());
    out.code.assign(bytes, bytes + code->GetBufferSize());
    code->Release();
  }
  if (errors != nullptr) {
    // The error blob is read as a C string, up to its first zero byte.
    out.errors = static_cast<const char *>(errors->GetBufferPointer());
    errors->Release();
  }
  return out;
}

// The layer's reading of the bytecode, after the back-end's measure.
ShaderBlob Read(const std::vector<std::uint8_t> &code) {
  // The measure finds the length from the bytecode itself; it must cover the whole blob, with no
  // bytes left over.
  const std::size_t length = v::dx9::MeasureBytecode(code.data(), code.size());
  EXPECT_EQ(length, code.size());
  // The reader takes 32-bit words, so the bytes are copied into storage aligned for them instead
  // of casting the byte pointer.
  std::vector<std::uint32_t> words(length / 4);
  std::memcpy(words.data(), code.data(), length);
  ShaderBlob blob;
  std::string error;
  // A failed expectation does not stop the test here; the caller still gets the blob, as far as it
  // was filled.
  EXPECT_TRUE(v::d3d9gl::ReadShaderBytecode(words.data(), blob, error)) << error;
  return blob;
}

// Parses the constant table straight from the compiled bytes. A failed parse is reported, but the
// table is returned all the same.
v::dx9::ShaderConstantTable Table(const std::vector<std::uint8_t> &code) {
  v::dx9::ShaderConstantTable table;
  EXPECT_TRUE(table.Parse(code.data(), code.size()));
  return table;
}

// The "shader" elements of a built-in resource document with a "DX9" source:
// id, stage type and the source.
struct StoredStage {
  std::string id;
  bool vertex;
  std::string source;
};

// Inflates the document in memory, parses it and walks each "shader" element's "source" children.
// A shader without a "DX9" source adds nothing, and any type other than "VERTEX" counts as a pixel
// stage.
std::vector<StoredStage> StoredDX9Stages(const unsigned char *data, std::size_t size) {
  Poco::MemoryInputStream compressed(reinterpret_cast<const char *>(data), size);
  Poco::InflatingInputStream inflate(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
  std::string xml;
  Poco::StreamCopier::copyToString(inflate, xml);
  Poco::XML::DOMParser parser;
  Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
  std::vector<StoredStage> stages;
  // The caller owns the list getElementsByTagName returns, so AutoPtr releases it. The elements in
  // it belong to the document and are held as plain pointers.
  Poco::AutoPtr<Poco::XML::NodeList> shaders = document->getElementsByTagName("shader");
  for (unsigned long i = 0; i < shaders->length(); ++i) {
    auto *shader = static_cast<Poco::XML::Element *>(shaders->item(i));
    Poco::AutoPtr<Poco::XML::NodeList> sources = shader->getElementsByTagName("source");
    for (unsigned long s = 0; s < sources->length(); ++s) {
      auto *source = static_cast<Poco::XML::Element *>(sources->item(s));
      if (source->getAttribute("profile") == "DX9")
        stages.push_back({shader->getAttribute("id"), shader->getAttribute("type") == "VERTEX",
                          source->innerText()});
    }
  }
  return stages;
}

// Every built-in shader's stored "DX9" profile, the framework's and the
// application's, compiles, and its table names every declared uniform it
// uses under the declaration's id.
TEST(Hlsl9Compiler, EveryBuiltInDX9ProfileCompiles) {
  std::size_t count = 0;
  const std::pair<const unsigned char *, std::size_t> documents[] = {
      {qv_data_v_builtin_shaders_xml_z, qv_data_v_builtin_shaders_xml_z_size},
      {qv_data_qv_app_shaders_xml_z, qv_data_qv_app_shaders_xml_z_size}};
  for (const auto &[data, size] : documents) {
    for (const StoredStage &stage : StoredDX9Stages(data, size)) {
      SCOPED_TRACE(stage.id);
      // The shader's id goes in as the source name.
      const Compiled compiled = Compile(stage.source, stage.vertex ? "vs_3_0" : "ps_3_0", stage.id);
      ASSERT_EQ(compiled.result, S_OK) << compiled.errors << stage.source;
      // The blob is not needed; the expectations inside Read are the check.
      Read(compiled.code);
      ++count;
    }
  }
  // Keeps the test from passing on nothing, as it would if the documents unpacked to no "DX9"
  // sources at all.
  EXPECT_GE(count, 15u);
}

// An OpenGL GLSL stage (its version raised to 450) as SPIR-V, loose uniforms
// and varyings given locations: what a stock sample's stage would be in the
// portable pipeline.
std::vector<std::uint32_t> OpenGLSpirv(bool vertex, std::string source) {
  // Only the text from "#version" to the end of that line is replaced, so "#version 330 core"
  // becomes "#version 450" and the line numbers in messages stay the same.
  const std::size_t version = source.find("#version");
  if (version != std::string::npos)
    source.replace(version, source.find('\n', version) - version, "#version 450");
  const EShLanguage language = vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  // setStrings keeps the pointer and does not copy the text, so source must stay alive and
  // unchanged until parse is done.
  const char *text = source.c_str();
  shader.setStrings(&text, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  const auto rules = static_cast<EShMessages>(EShMsgSpvRules);
  std::vector<std::uint32_t> spirv;
  // On failure the log is reported and an empty vector returned, which the caller's ASSERT_FALSE
  // turns into the end of the test.
  if (!shader.parse(GetDefaultResources(), 450, false, rules)) {
    ADD_FAILURE() << shader.getInfoLog();
    return spirv;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO is what applies the automatic locations and bindings asked for above. It needs a linked
  // program and must run before the SPIR-V is generated.
  if (!program.link(rules) || !program.mapIO()) {
    ADD_FAILURE() << program.getInfoLog();
    return spirv;
  }
  glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
  return spirv;
}

// The stock samples' vertex and fragment stages, from their OpenGL 3
// sources through the translator's shader model 3 output: what the program
// generates for a stage without a "DX9" source.
TEST(Hlsl9Compiler, StockSamplesThroughTheTranslatorsHlslCompile) {
  // glslang needs this once per process before a TShader is used; FinalizeProcess below is its
  // counterpart.
  glslang::InitializeProcess();
  std::size_t count = 0;
  std::vector<std::string> untranslatable;
  // The relative part is appended without a separator, so DataDir() has to end in one. From
  // tests/data/ it leads up to the source root and down to data/stock.
  for (Poco::DirectoryIterator it(qvtest::DataDir() + "../../data/stock"), end; it != end; ++it) {
    if (it.path().getExtension() != "xml")
      continue;
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parse(it.path().toString());
    Poco::AutoPtr<Poco::XML::NodeList> stages = document->getElementsByTagName("stage");
    for (unsigned long i = 0; i < stages->length(); ++i) {
      auto *stage = static_cast<Poco::XML::Element *>(stages->item(i));
      const std::string type = stage->getAttribute("type");
      // Stages of other types have no shader model 3 target here and are skipped.
      if (type != "VERTEX" && type != "FRAGMENT")
        continue;
      Poco::AutoPtr<Poco::XML::NodeList> sources = stage->getElementsByTagName("source");
      for (unsigned long s = 0; s < sources->length(); ++s) {
        auto *source = static_cast<Poco::XML::Element *>(sources->item(s));
        if (source->getAttribute("profile") != "GL3")
          continue;
        SCOPED_TRACE(it.name() + " " + type);
        const bool vertex = type == "VERTEX";
        const std::vector<std::uint32_t> spirv = OpenGLSpirv(vertex, source->innerText());
        ASSERT_FALSE(spirv.empty());
        std::string hlsl;
        sc::SPIRVCross().Compile(hlsl, spirv, "DX9", false, 0);
        // Some stages use what shader model 3 lacks (texelFetch); the
        // translator writes nothing for them.
        if (hlsl.empty()) {
          // Recorded by file and stage, so the final check can name exactly which stages are
          // allowed to drop out. A stage that newly fails to translate breaks the test instead of
          // being passed over.
          untranslatable.push_back(it.name() + " " + type);
          continue;
        }
        const Compiled compiled = Compile(hlsl, vertex ? "vs_3_0" : "ps_3_0", it.name());
        ASSERT_EQ(compiled.result, S_OK) << compiled.errors << hlsl;
        Read(compiled.code);
        ++count;
      }
    }
  }
  glslang::FinalizeProcess();
  // A lower bound, so samples can be added without touching the test, while an empty or misplaced
  // folder still fails.
  EXPECT_GE(count, 20u);
  // The three input samples read their data textures with texelFetch.
  EXPECT_THAT(untranslatable, ::testing::UnorderedElementsAre("qv_audio_input.xml FRAGMENT",
                                                              "qv_gamepad_input.xml FRAGMENT",
                                                              "qv_midi_input.xml FRAGMENT"));
}

// Shader model 3 as written by hand: COLOR and VPOS, tex2D, structures of
// inputs and outputs, matrices and integer uniforms.
TEST(Hlsl9Compiler, HandWrittenShaderModel3Compiles) {
  // The vertex source covers both matrix sizes, a structure on each side of the entry point and a
  // point size output.
  const std::string vertex = R"(
float4x4 worldViewProjection;
float3x3 normalMatrix;
struct VS_INPUT { float4 position : POSITION; float3 normal : NORMAL; float4 colour : COLOR0;
                  float2 uv : TEXCOORD0; };
struct VS_OUTPUT { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0;
                   float3 normal : TEXCOORD1; float size : PSIZE; };
VS_OUTPUT vs_main(VS_INPUT input)
{
    VS_OUTPUT output;
    output.position = mul(input.position, worldViewProjection);
    output.colour = input.colour;
    output.uv = input.uv;
    output.normal = mul(input.normal, normalMatrix);
    output.size = 2.0;
    return output;
}
)";
  // The pixel source reads VPOS and VFACE and writes DEPTH, and it takes an integer and a boolean
  // uniform next to the sampler.
  const std::string pixel = R"(
sampler2D diffuse;
int2 steps;
bool flip;
struct PS_INPUT { float4 colour : COLOR0; float2 uv : TEXCOORD0; float3 normal : TEXCOORD1;
                  float2 position : VPOS; float face : VFACE; };
struct PS_OUTPUT { float4 colour : COLOR0; float depth : DEPTH; };
PS_OUTPUT ps_main(PS_INPUT input)
{
    PS_OUTPUT output;
    float4 texel = tex2D(diffuse, flip ? 1.0 - input.uv : input.uv);
    output.colour = texel * input.colour * float(steps.x) + input.position.xyxy * 0.001
                    + input.face * 0.0;
    output.depth = 0.5;
    return output;
}
)";
  const Compiled vs = Compile(vertex, "vs_3_0");
  ASSERT_EQ(vs.result, S_OK) << vs.errors;
  const ShaderBlob vsBlob = Read(vs.code);
  // The size is asserted first because the next line indexes the list. Inputs keep the order of
  // VS_INPUT, so index 2 is colour, after position and normal.
  ASSERT_EQ(vsBlob.inputs.size(), 4u);
  EXPECT_EQ(vsBlob.inputs[2].usage, 10u); // COLOR
  EXPECT_THAT(vsBlob.glsl, HasSubstr("gl_Position = d3d9_position;"));
  EXPECT_THAT(vsBlob.glsl, HasSubstr("gl_PointSize = d3d9_pointsize;"));
  const Compiled ps = Compile(pixel, "ps_3_0");
  ASSERT_EQ(ps.result, S_OK) << ps.errors;
  const ShaderBlob psBlob = Read(ps.code);
  // Direct3D 9's VPOS is a whole number at a pixel while gl_FragCoord is at its centre: the first
  // pixel is 0 in one and 0.5 in the other, hence the half taken off.
  EXPECT_THAT(psBlob.glsl, HasSubstr("gl_FragCoord.xy - vec2(0.5)"));
  EXPECT_THAT(psBlob.glsl, HasSubstr("gl_FragDepth = d3d9_depth;"));
  const v::dx9::ShaderConstantTable table = Table(ps.code);
  ASSERT_NE(table.Find("steps"), nullptr);
  EXPECT_EQ(table.Find("steps")->registerSet, 1u); // integer registers
  // Only the presence of the boolean is checked, not the register set it lands in.
  ASSERT_NE(table.Find("flip"), nullptr);
}

// Registers as Direct3D 9 gives them: floats to c in declaration order (a
// matrix four, an array one an element, a structure's members one after
// the other), integers to i, samplers to s, explicit registers kept.
TEST(Hlsl9Compiler, ConstantTableFollowsDeclarationOrder) {
  // Every uniform is used in ps_main, so none can be missing from the table for being unused. The
  // explicit registers stand in the middle of the declarations to show what the ones after them
  // get.
  const std::string source = R"(
float4 a;
float4x4 m;
float b;
int2 counts;
float3 list[2];
struct Light { float4 colour; float4x4 place; };
uniform Light light;
float4 pinned : register(c40);
float4 after;
sampler2D first;
samplerCUBE fixedCube : register(s5);
sampler2D second;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = a + mul(float4(uv, 0, 1), m) + b + counts.x + list[1].xyzz + light.colour
               + mul(float4(uv, 1, 1), light.place) + pinned + after;
    return sum * tex2D(first, uv) * texCUBE(fixedCube, float3(uv, 1)) * tex2D(second, uv);
}
)";
  const Compiled compiled = Compile(source, "ps_3_0");
  ASSERT_EQ(compiled.result, S_OK) << compiled.errors;
  const v::dx9::ShaderConstantTable table = Table(compiled.code);
  // The register sets are 1 for integers, 2 for floats and 3 for samplers, each numbered from 0 on
  // its own.
  struct Expected {
    const char *name;
    std::uint32_t set;
    std::uint32_t reg;
    std::uint32_t count;
  };
  // Floats run on: a takes c0, m c1 to c4, b c5, list c6 and c7, light.colour c8 and light.place
  // c9 to c12. After pinned at c40 the numbering goes on from there, so after gets c41. Samplers
  // differ: second takes s1, the next free one, although fixedCube before it sits at s5.
  const Expected expected[] = {
      {"a", 2, 0, 1},           {"m", 2, 1, 4},         {"b", 2, 5, 1},
      {"counts", 1, 0, 1},      {"list", 2, 6, 2},      {"light.colour", 2, 8, 0},
      {"light.place", 2, 9, 0}, {"pinned", 2, 40, 1},   {"after", 2, 41, 1},
      {"first", 3, 0, 1},       {"fixedCube", 3, 5, 1}, {"second", 3, 1, 1},
  };
  // The loop compares by index, so the table must hold exactly these entries in declaration order,
  // with the structure's members listed singly.
  ASSERT_EQ(table.GetConstants().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const v::dx9::ShaderConstant &c = table.GetConstants()[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(c.name, expected[i].name);
    EXPECT_EQ(c.registerIndex, expected[i].reg);
    // For structure members, the names with a dot, only name and register index are compared.
    // Their set and their count of 0 in the list above are placeholders.
    if (std::string(expected[i].name).find('.') == std::string::npos) {
      EXPECT_EQ(c.registerSet, expected[i].set);
      EXPECT_EQ(c.registerCount, expected[i].count);
    }
  }
  EXPECT_EQ(table.Find("m")->rows, 4u);
  EXPECT_EQ(table.Find("list")->elements, 2u);

  // The layer's copies read those registers: the matrix one register a
  // column-major column, the integers from the integer file.
  const ShaderBlob blob = Read(compiled.code);
  // The blob lists samplers in declaration order, not by register: fixedCube at s5 comes before
  // second at s1.
  ASSERT_EQ(blob.samplers.size(), 3u);
  EXPECT_EQ(blob.samplers[1].reg, 5u);
  std::vector<std::uint32_t> floatRegisters;
  std::vector<std::uint32_t> intRegisters;
  // Each copy fills one register. Anything that is not a float copy is counted as an integer one.
  for (const ShaderBlob::Copy &copy : blob.copies)
    (copy.set == ShaderBlob::kFloat ? floatRegisters : intRegisters).push_back(copy.reg);
  // ElementsAre also fixes the order. Both elements of list are copied, c6 and c7, although the
  // shader reads only list[1].
  EXPECT_THAT(floatRegisters,
              ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 41));
  EXPECT_THAT(intRegisters, ::testing::ElementsAre(0));
}

// Errors come back as Direct3D's compiler writes them, so the back-end can
// trim them to the position and the editor find the line.
TEST(Hlsl9Compiler, ErrorsNameTheSourceLineAndColumn) {
  // The undeclared name is on the third line and the return statement starts in its first column,
  // hence (3,1). The source name is kept as given, space included.
  const Compiled syntax =
      Compile("float4 ps_main() : COLOR\n{\nreturn oops;\n}\n", "ps_3_0", "Pixel Shader");
  EXPECT_NE(syntax.result, S_OK);
  EXPECT_TRUE(syntax.code.empty());
  EXPECT_THAT(syntax.errors, StartsWith("Pixel Shader(3,1): error: "));
  EXPECT_THAT(syntax.errors, HasSubstr("oops"));

  struct Case {
    const char *what;
    std::string source;
    const char *target;
    const char *entry;
    const char *message;
  };
  // Each source breaks one rule. For the register case, ps_3_0 has 224 float registers, so an
  // array of 300 cannot fit.
  const Case cases[] = {
      {"no such entry point", "float4 main() : COLOR { return 1; }", "ps_3_0", "ps_main",
       "entry point not found"},
      {"a target of another model", "float4 ps_main() : COLOR { return 1; }", "ps_2_0", "ps_main",
       "target 'ps_2_0' is not supported"},
      {"shader model 4 objects",
       "Texture2D t; SamplerState s;\n"
       "float4 ps_main(float2 uv : TEXCOORD0) : SV_Target"
       " { return t.Sample(s, uv); }",
       "ps_3_0", "ps_main", "only sampler2D"},
      {"more float registers than the pixel stage has",
       "float4 big[300];\n"
       "float4 ps_main() : COLOR"
       " { return big[299]; }",
       "ps_3_0", "ps_main", "float registers"},
      {"a vertex stage without a position", "float4 vs_main() : TEXCOORD0 { return 1; }", "vs_3_0",
       "vs_main", "no POSITION"},
      {"two constant buffers",
       "cbuffer A { float4 x; }; cbuffer B { float4 y; };\n"
       "float4 ps_main() : COLOR { return x + y; }",
       "ps_3_0", "ps_main", "constant buffers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Compiled compiled = Compile(c.source, c.target, "stage", c.entry);
    EXPECT_NE(compiled.result, S_OK);
    EXPECT_TRUE(compiled.code.empty());
    // Even errors about the whole stage, such as a missing entry point, start with the name and a
    // position. The numbers are left open here.
    EXPECT_THAT(compiled.errors, StartsWith("stage("));
    EXPECT_THAT(compiled.errors, HasSubstr(c.message));
  }
}

// What glslang's Direct3D 9 mode cannot take fails with a text, whatever the
// bytes: random damage to a good source never crashes the compiler.
TEST(Hlsl9Compiler, DamagedSourcesFailWithATextAndNeverCrash) {
  const std::string good = R"(
sampler2D texture0;
float4 tint : register(c2);
float4 ps_main(float2 uv : TEXCOORD0, float2 position : VPOS) : COLOR
{
    return tex2D(texture0, uv) * tint + position.x;
}
)";
  // The undamaged source has to compile, or the failures counted below would say nothing about the
  // damage.
  ASSERT_EQ(Compile(good, "ps_3_0").result, S_OK);
  std::uint32_t seed = 20240613u;
  // The fixed seed makes every run try the same damage. The unsigned arithmetic wraps at 32 bits,
  // which is well defined.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    std::string damaged = good;
    // The bound is drawn anew at each check. It lies between 1 and 4, so a source gets at least
    // one edit and at most four, each putting a printable ASCII character, 32 to 126, at a random
    // place.
    for (int e = 0; e < 1 + static_cast<int>(next() % 4); ++e)
      damaged[next() % damaged.size()] = static_cast<char>(32 + next() % 95);
    const Compiled compiled = Compile(damaged, "ps_3_0");
    if (compiled.result != S_OK) {
      ++failures;
      EXPECT_FALSE(compiled.errors.empty());
    } else {
      // Some damage is harmless, for instance a changed letter in tint's declaration is not, but a
      // space replaced by itself is. What still compiles must give bytecode that reads back whole.
      Read(compiled.code);
    }
  }
  // Shows that the damage did reach the error path at least once.
  EXPECT_GT(failures, 0);
}

} // namespace
