/*
 * Drives the Direct3D 9 vertex and fragment shader wrappers against a recording device, so that
 * what reaches the API can be compared as text. The fixture registers two stages with declared
 * parameters and installs a compiler stub that returns hand-built bytecode; a wrapper's
 * constructor compiles or decodes the source, reads the constant table and creates the native
 * shader. Values then travel from a ShaderParameters object through CopyFrom into the wrapper's
 * own record, and UploadParameter sends that record to the registers the table named. A dirty mark
 * joins the two steps: the copy sets it, a sent upload clears it.
 */
#include "v_renderer_dx9/v_FragmentShader_DX9.h"
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"

#include "DX9TestSupport.h"
#include "d3d9rec_Bytecode.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <Poco/Base64Encoder.h>

#include <memory>
#include <sstream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace d3d9;
using v::ShaderParameterType;
using v::dx9::PdrFragmentShader;
using v::dx9::PdrVertexShader;

// The high word tells a vertex shader (FFFE) from a pixel shader (FFFF); the low word is the
// version, 3.0. Stored little-endian, the vertex token starts the bytecode with the bytes 00 03
// FE, on which the Base64 test below relies.
constexpr DWORD kVS30 = 0xFFFE0300u;
constexpr DWORD kPS30 = 0xFFFF0300u;

d3d9rec::CtabType Type(std::uint16_t rows, std::uint16_t columns) {
  d3d9rec::CtabType type;
  type.rows = rows;
  type.columns = columns;
  return type;
}

std::string Base64(const std::vector<std::uint8_t> &bytes) {
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.rdbuf()->setLineLength(0);
  encoder.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
  // Writes out a last group of fewer than three bytes with its padding, so the string must not be
  // read before this.
  encoder.close();
  return out.str();
}

// A vertex and a fragment stage in the resource manager, with the
// parameters a textured pass declares, and the bytecode the compiler gives
// for them (its constant table places the uniforms).
class ShadersDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_INFORMATION);
    log.Clear();
    v::Resources &resources = v::Resources::GetInstance();
    vertex = resources.CreateShaderResource("test.dx9.vs", v::ShaderResourceType::Vertex);
    vertex->AddParameter("vs_pcs.mvp", "", ShaderParameterType::FloatMat44, 1);
    vertex->AddParameter("u_normal", "", ShaderParameterType::FloatMat33, 1);
    // Declared with two elements while the table below gives it one register, so an upload has to
    // be cut to one element.
    vertex->AddParameter("u_offset", "", ShaderParameterType::Float3, 2);
    vertex->AddParameter("u_unused", "", ShaderParameterType::Float1, 1);
    vertex->SetSource("float4 vs_main() : POSITION { return 0; }", "DX9");
    fragment = resources.CreateShaderResource("test.dx9.fs", v::ShaderResourceType::Fragment);
    fragment->AddParameter("u_count", "", ShaderParameterType::Int2, 1);
    fragment->AddParameter("u_scale", "", ShaderParameterType::FloatMat22, 1);
    fragment->AddParameter("texture0", "", ShaderParameterType::Sampler, 1);
    fragment->SetSource("float4 ps_main() : COLOR { return 1; }", "DX9");

    // mvp takes four registers and time one, which makes the count of 5 given for vs_pcs: starting
    // at 4, mvp fills 4 to 7 and time sits at 8.
    d3d9rec::CtabType pcs;
    pcs.members = {{"mvp", Type(4, 4)}, {"time", Type(1, 1)}};
    // An entry gives the name, the register set (2 float, 3 sampler), the first register, the
    // register count and the type.
    vertexCode = d3d9rec::BuildShader(kVS30, {{"u_offset", 2, 2, 1, Type(1, 3)},
                                              {"vs_pcs", 2, 4, 5, pcs},
                                              {"u_normal", 2, 10, 3, Type(3, 3)}});
    // The integer uniform is listed among the float registers on purpose:
    // its type decides where it goes.
    fragmentCode = d3d9rec::BuildShader(kPS30, {{"texture0", 3, 5, 1, Type(1, 1)},
                                                {"u_count", 2, 3, 1, Type(1, 2)},
                                                {"u_scale", 2, 6, 2, Type(2, 2)}});
    recorder.InstallCompiler(
        [this](const d3d9rec::CompileCall &call, std::vector<std::uint8_t> &code, std::string &) {
          code = call.target == "vs_3_0" ? vertexCode : fragmentCode;
          return S_OK;
        });
  }
  // The resource manager outlives the test, so both names are removed before another SetUp creates
  // them again.
  void TearDown() override {
    v::Resources::GetInstance().RemoveResource("test.dx9.vs");
    v::Resources::GetInstance().RemoveResource("test.dx9.fs");
    EXPECT_THAT(recorder.Faults(), IsEmpty());
  }

  // Must stay ahead of device and stub: members are initialised in declaration order, and device
  // is made from the recorder, stub from the device.
  d3d9rec::Recorder recorder;
  d3d9rec::Device *device = dx9test::MakeDevice(recorder);
  dx9test::DeviceStub stub{device};
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  v::ShaderResource *vertex = nullptr;
  v::ShaderResource *fragment = nullptr;
  std::vector<std::uint8_t> vertexCode;
  std::vector<std::uint8_t> fragmentCode;
};

TEST_F(ShadersDX9, CompilesTheStageAndReadsItsConstantTable) {
  PdrVertexShader vs(stub, vertex);
  ASSERT_NE(vs.GetNative(), nullptr);
  ASSERT_EQ(recorder.CompileCalls().size(), 1u);
  EXPECT_EQ(recorder.CompileCalls()[0].sourceName, "test.dx9.vs");
  EXPECT_EQ(recorder.CompileCalls()[0].entryPoint, "vs_main");
  EXPECT_EQ(recorder.CompileCalls()[0].target, "vs_3_0");
  EXPECT_EQ(vs.GetRegisterIndex("vs_pcs.mvp"), 4u);
  EXPECT_EQ(vs.GetRegisterIndex("u_normal"), 10u);
  // An unknown name gives 0, which is a valid register too, so the result alone does not tell that
  // a name is absent.
  EXPECT_EQ(vs.GetRegisterIndex("missing"), 0u);
  const auto *made = static_cast<d3d9rec::VertexShader *>(vs.GetNative());
  EXPECT_EQ(made->tokens.size() * 4, vertexCode.size());

  PdrFragmentShader fs(stub, fragment);
  ASSERT_NE(fs.GetNative(), nullptr);
  EXPECT_EQ(recorder.CompileCalls()[1].entryPoint, "ps_main");
  EXPECT_EQ(recorder.CompileCalls()[1].target, "ps_3_0");
  EXPECT_EQ(fs.GetRegisterIndex("texture0"), 5u);
  // The code blob was given back.
  EXPECT_THAT(recorder.LiveObjects(), ElementsAre("vs#1", "ps#1"));
}

// A register holds four components, so shorter rows are padded with zeros. Matrices go out
// transposed: a register takes one column of the caller's row-by-row array.
TEST_F(ShadersDX9, ParametersAreStagedInRegisterLayoutAndSentToTheirRegisters) {
  PdrVertexShader vs(stub, vertex);
  PdrFragmentShader fs(stub, fragment);
  std::unique_ptr<v::ShaderParameters> vp(
      v::Resources::GetInstance().CreateShaderParameters("test.dx9.vs"));
  std::unique_ptr<v::ShaderParameters> fp(
      v::Resources::GetInstance().CreateShaderParameters("test.dx9.fs"));
  const float mat33[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  vp->SetFloatMat33("u_normal", mat33);
  float mat44[16];
  for (int i = 0; i < 16; ++i)
    mat44[i] = static_cast<float>(i);
  vp->SetFloatMat44("vs_pcs.mvp", mat44);
  const float offsets[6] = {0.5f, 1.5f, 2.5f, 9, 9, 9}; // two elements; the first is sent
  vp->GetParameter("u_offset")->SetData(offsets);
  const std::int32_t count[2] = {7, -3};
  fp->SetInt2("u_count", count);
  const float mat22[4] = {1, 2, 3, 4};
  // Read as rows, {1, 2, 3, 4} becomes 1 3 0 0 in register 6 and 2 4 0 0 in register 7.
  fp->SetFloatMat22("u_scale", mat22);

  recorder.ClearCalls();
  for (const char *id : {"u_normal", "vs_pcs.mvp", "u_offset"}) {
    v::dx9::PdrShaderParameter *record = vs.GetParameter(id);
    record->CopyFrom(*vp->GetParameter(id));
    vs.UploadParameter(*record);
    EXPECT_FALSE(record->IsDirty()) << id;
  }
  for (const char *id : {"u_count", "u_scale"}) {
    v::dx9::PdrShaderParameter *record = fs.GetParameter(id);
    record->CopyFrom(*fp->GetParameter(id));
    fs.UploadParameter(*record);
  }
  EXPECT_THAT(
      recorder.Calls(),
      ElementsAre("device#1.SetVertexShaderConstantF(10, [ 1 4 7 0 | 2 5 8 0 | 3 6 9 0 ], 3)",
                  "device#1.SetVertexShaderConstantF(4, [ 0 4 8 12 | 1 5 9 13 | 2 6 10 "
                  "14 | 3 7 11 15 ], 4)",
                  "device#1.SetVertexShaderConstantF(2, [ 0.5 1.5 2.5 0 ], 1)",
                  "device#1.SetPixelShaderConstantI(3, [ 7 -3 0 0 ], 1)",
                  "device#1.SetPixelShaderConstantF(6, [ 1 3 0 0 | 2 4 0 0 ], 2)"));

  // Clean: nothing is sent again until the next copy.
  recorder.ClearCalls();
  vs.UploadParameter(*vs.GetParameter("u_normal"));
  EXPECT_THAT(recorder.Calls(), IsEmpty());
  // The value is the same as before, yet the copy marks the record dirty again: the mark follows
  // copies, not changes of value.
  vs.GetParameter("u_normal")->CopyFrom(*vp->GetParameter("u_normal"));
  vs.UploadParameter(*vs.GetParameter("u_normal"));
  EXPECT_EQ(recorder.Calls().size(), 1u);
}

TEST_F(ShadersDX9, ANameMissingFromTheTableIsNeverSentAndStaysDirty) {
  PdrVertexShader vs(stub, vertex);
  std::unique_ptr<v::ShaderParameters> vp(
      v::Resources::GetInstance().CreateShaderParameters("test.dx9.vs"));
  vp->SetFloat("u_unused", 3.0f);
  // The record comes from the declared parameters, so it exists even for a name the table does not
  // hold.
  v::dx9::PdrShaderParameter *record = vs.GetParameter("u_unused");
  record->CopyFrom(*vp->GetParameter("u_unused"));
  recorder.ClearCalls();
  vs.UploadParameter(*record);
  EXPECT_THAT(recorder.Calls(), IsEmpty());
  EXPECT_TRUE(record->IsDirty());
  // A parameter of another type is not staged.
  const float before = record->GetFloats()[0];
  record->CopyFrom(*vp->GetParameter("u_normal"));
  EXPECT_EQ(record->GetFloats()[0], before);
}

TEST_F(ShadersDX9, PrecompiledBase64BytecodeIsNeverCompiled) {
  // This equals Base64(vertexCode) as long as that begins with AAP, which the next line asserts:
  // the bytes 00 03 FE start with the six-bit groups 0, 0 and 15, which encode as A, A and P.
  vertex->SetSource("AAP" + Base64(vertexCode).substr(3), "DX9");
  ASSERT_EQ(Base64(vertexCode).substr(0, 3), "AAP") << "the version token encodes as AAP";
  PdrVertexShader vs(stub, vertex);
  EXPECT_THAT(recorder.CompileCalls(), IsEmpty());
  EXPECT_EQ(recorder.Count("D3DCompile"), 0u);
  ASSERT_NE(vs.GetNative(), nullptr);
  EXPECT_EQ(vs.GetRegisterIndex("u_normal"), 10u);
}

// Bytecode from a project is untrusted: without its end token inside the
// decoded bytes it never reaches the device.
TEST_F(ShadersDX9, BytecodeWithoutItsEndIsRefusedBeforeTheDevice) {
  std::vector<std::uint8_t> cut = vertexCode;
  // Takes off one 32-bit token, the end token. The version token at the front stays, so the text
  // still begins with AAP.
  cut.resize(cut.size() - 4);
  for (const std::string &source : {Base64(cut), std::string("AAP!!not base64!!")}) {
    SCOPED_TRACE(source);
    log.Clear();
    recorder.ClearCalls();
    vertex->SetSource(source, "DX9");
    PdrVertexShader vs(stub, vertex);
    EXPECT_EQ(vs.GetNative(), nullptr);
    EXPECT_EQ(recorder.Count("CreateVertexShader"), 0u);
    // The message is the one for a failed device call, although the count above shows that the
    // device was not called.
    EXPECT_TRUE(log.Contains("v.dx9.PdrVertexShader: CreateVertexShader failed!"));
  }
}

TEST_F(ShadersDX9, CompileFailureIsLoggedAndLeavesNoShader) {
  recorder.InstallCompiler(
      [](const d3d9rec::CompileCall &, std::vector<std::uint8_t> &, std::string &errors) {
        errors = "test.dx9.fs(2,5): error X3004: undeclared identifier 'x'";
        return E_FAIL;
      });
  PdrFragmentShader fs(stub, fragment);
  EXPECT_EQ(fs.GetNative(), nullptr);
  EXPECT_TRUE(log.Contains("v.dx9.PdrFragmentShader <'test.dx9.fs'>: Compile failed: "
                           "test.dx9.fs(2,5): error X3004: undeclared identifier 'x'"));
  // Without bytecode there are no constants, but the parameter records remain, since they come
  // from the resource.
  EXPECT_THAT(fs.GetConstantTable().GetConstants(), IsEmpty());
  EXPECT_NE(fs.GetParameter("u_count"), nullptr);
  EXPECT_EQ(recorder.Count("CreatePixelShader"), 0u);
}

TEST_F(ShadersDX9, DeviceRefusingTheShaderLeavesItNullButReadsTheTable) {
  // Fails the next matching call, so it has to be armed before the constructor makes that call.
  recorder.FailNext("CreatePixelShader");
  PdrFragmentShader fs(stub, fragment);
  EXPECT_EQ(fs.GetNative(), nullptr);
  EXPECT_TRUE(log.Contains("v.dx9.PdrFragmentShader: CreatePixelShader failed!"));
  // The table is read from the bytecode, not from the native shader, so the registers are known
  // even here.
  EXPECT_EQ(fs.GetRegisterIndex("u_scale"), 6u);
}

TEST(TransposeMatrixDX9, SwapsRowsAndColumns) {
  const float source[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  float result[9];
  // The element at row r and column c moves to row c and column r: the 2 at index 1 lands at index
  // 3. Source and result are separate arrays.
  v::dx9::TransposeMatrix(source, result, 3);
  EXPECT_THAT(result, ElementsAre(1, 4, 7, 2, 5, 8, 3, 6, 9));
}

} // namespace
