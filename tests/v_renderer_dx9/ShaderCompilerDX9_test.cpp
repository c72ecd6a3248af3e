/*
 * Checks the path from HLSL text to bytecode: ShaderCompiler looks up a D3DCompile function on
 * demand, calls it and hands back the result, the code blob and any error text. Tests install the
 * recorder's compiler, the program's own or none before compiling, then read the recorded calls
 * and the loader's log lines. A lookup that succeeded is kept until the installed library changes,
 * while a failed one is tried again at the next compile.
 */
#include "v_renderer_dx9/v_ShaderCompiler_DX9.h"

#include "hlsl9/hlsl9_Compiler.h"

#include "DX9TestSupport.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace d3d9;
using v::dx9::ShaderCompiler;

// Pairs the recorder with the captured log, since the lookup shows itself only in log lines.
class ShaderCompilerDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    // The framework logger is global, so the level is set for each test to let the loader's lines
    // through to the capture.
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_INFORMATION);
    log.Clear();
  }
  void TearDown() override { EXPECT_THAT(recorder.Faults(), IsEmpty()); }

  // Keeps only the loader's lines, so unrelated log output cannot upset the exact comparisons. The
  // closing "... DONE!" line passes as well, because it also begins with "Loading the ".
  std::vector<std::string> LoaderLines() {
    std::vector<std::string> lines;
    for (const std::string &line : log.Lines()) {
      const std::string text = line.substr(line.rfind("] ") + 2); // after the prefix
      if (text.rfind("Loading the ", 0) == 0 || text == "Looking up its D3DCompile..." ||
          text == "FAILED!")
        lines.push_back(text);
    }
    return lines;
  }

  d3d9rec::Recorder recorder;
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
};

// Each compile tries the lookup again and says so; the caller's error text
// is left alone.
TEST_F(ShaderCompilerDX9, WithoutACompilerLibraryEveryCompileIsNotAvailable) {
  // Two rounds show that a failure is not remembered: each compile logs the whole lookup again,
  // which gives six lines in all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ID3DBlob *code = nullptr;
    std::string errors;
    EXPECT_EQ(ShaderCompiler::Compile("float4 ps_main() : COLOR { return 1; }", "s", "ps_main",
                                      "ps_3_0", &code, errors),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(errors, "");
  }
  EXPECT_THAT(LoaderLines(),
              ElementsAre("Loading the HLSL compiler...", "Looking up its D3DCompile...", "FAILED!",
                          "Loading the HLSL compiler...", "Looking up its D3DCompile...",
                          "FAILED!"));
  EXPECT_FALSE(ShaderCompiler::IsLoaded());
}

TEST_F(ShaderCompilerDX9, CompilePassesTheSourceWithItsNulAndNothingElse) {
  recorder.InstallCompiler();
  const std::string source = "float4 vs_main(float4 p : POSITION) : POSITION { return p; }";
  // The second round shows that a successful lookup is kept: two compiles, but a single set of
  // loader lines.
  for (int i = 0; i < 2; ++i) {
    ID3DBlob *code = nullptr;
    std::string errors;
    ASSERT_EQ(
        ShaderCompiler::Compile(source, "v.Shader.Vertex", "vs_main", "vs_3_0", &code, errors),
        S_OK);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetBufferSize(), 8u);
    // The code blob belongs to the caller, who has to release it; the check for live objects at
    // the end would reveal one left over.
    code->Release();
  }
  // The lookup happens once.
  EXPECT_THAT(LoaderLines(), ElementsAre("Loading the recording compiler (d3d9rec)...",
                                         "Looking up its D3DCompile...",
                                         "Loading the recording compiler (d3d9rec)... DONE!"));
  ASSERT_EQ(recorder.CompileCalls().size(), 2u);
  const d3d9rec::CompileCall &call = recorder.CompileCalls()[0];
  EXPECT_EQ(call.source, source);
  // The length passed on counts the terminating NUL, one more than the string's own size.
  EXPECT_EQ(call.length, source.size() + 1);
  EXPECT_EQ(call.sourceName, "v.Shader.Vertex");
  EXPECT_EQ(call.entryPoint, "vs_main");
  EXPECT_EQ(call.target, "vs_3_0");
  EXPECT_EQ(call.flags1, 0u);
  EXPECT_EQ(call.flags2, 0u);
  EXPECT_FALSE(call.defines);
  EXPECT_FALSE(call.include);
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
}

// The program's own compiler is what the log says was loaded: no system
// library of another platform's name.
TEST_F(ShaderCompilerDX9, TheLogNamesTheProgramsOwnCompiler) {
  // Installs the real compiler in place of a recording one, so the source here has to be valid
  // HLSL.
  v::hlsl9::Install();
  ID3DBlob *code = nullptr;
  std::string errors;
  ASSERT_EQ(ShaderCompiler::Compile("float4 ps_main() : COLOR { return 1; }", "s", "ps_main",
                                    "ps_3_0", &code, errors),
            S_OK)
      << errors;
  code->Release();
  EXPECT_THAT(LoaderLines(),
              ElementsAre("Loading the program's own HLSL compiler (hlsl9)...",
                          "Looking up its D3DCompile...",
                          "Loading the program's own HLSL compiler (hlsl9)... DONE!"));
  for (const std::string &line : log.Lines())
    EXPECT_EQ(line.find(".dll"), std::string::npos) << line;
}

TEST_F(ShaderCompilerDX9, FailureBringsBackTheResultAndTheCompilersText) {
  recorder.InstallCompiler(
      [](const d3d9rec::CompileCall &, std::vector<std::uint8_t> &, std::string &errors) {
        // The text must reach the caller unchanged, including the source name and the final
        // newline. Stripping the name is left to the device's stage check.
        errors = "s(3,1): error X3000: syntax error: unexpected token '}'\n";
        return E_FAIL;
      });
  ID3DBlob *code = nullptr;
  std::string errors;
  EXPECT_EQ(ShaderCompiler::Compile("}", "s", "ps_main", "ps_3_0", &code, errors), E_FAIL);
  // On failure the code pointer stays null, so the caller has nothing to release.
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(errors, "s(3,1): error X3000: syntax error: unexpected token '}'\n");
  // The message blob was given back.
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
}

// A compiler installed later (another library) is looked up afresh.
TEST_F(ShaderCompilerDX9, AnotherInstalledLibraryIsLookedUpAgain) {
  recorder.InstallCompiler();
  ID3DBlob *code = nullptr;
  std::string errors;
  ASSERT_EQ(ShaderCompiler::Compile("x", "s", "vs_main", "vs_3_0", &code, errors), S_OK);
  code->Release();
  // Taking the library away must invalidate the function that was looked up before. IsLoaded
  // reports this at once, without waiting for another compile.
  d3d9::InstallCompiler(nullptr);
  EXPECT_FALSE(ShaderCompiler::IsLoaded());
  EXPECT_EQ(ShaderCompiler::Compile("x", "s", "vs_main", "vs_3_0", &code, errors),
            D3DERR_NOTAVAILABLE);
}

} // namespace
