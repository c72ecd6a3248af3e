// Uniforms from the framework's parameters to the pixels: the DX9 back-end
// stages and sends them to Direct3D 9's registers, the layer copies the
// registers into the GLSL that the compiler shim made from HLSL.

#include "hlsl9/hlsl9_Compiler.h"

#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"

#include "qvtest_D3D9GL.h"
#include "qvtest_Env.h"
#include "qvtest_RenderToPixels.h"

#include <Poco/Buffer.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kSize = 4;

const char *const kVertex = R"(
float4 vs_main(float2 position : POSITION) : POSITION
{
    return float4(position, 0.0, 1.0);
}
)";

struct Case {
  const char *what;
  const char *pixel;
  std::vector<std::pair<std::string, v::ShaderParameterType>> declarations;
  std::function<void(v::ShaderParameters &)> set;
  std::array<float, 4> expected;
};

// GL's product of a column-major n × n matrix and a vector.
std::array<float, 4> Times(const float *m, int n, const std::array<float, 4> &v) {
  std::array<float, 4> out{0, 0, 0, 1};
  for (int r = 0; r < n; ++r) {
    out[r] = 0;
    for (int c = 0; c < n; ++c)
      out[r] += m[c * n + r] * v[c];
  }
  return out;
}

class Hlsl9Registers : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    layer_ = std::make_unique<qvtest::D3D9GLInstallation>();
    v::hlsl9::Install();
    ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice(true));
    ASSERT_NE(v::RenderDevice::CreateDefaultRenderDevice("DX9"), nullptr);
    context_.reset(v::RenderDevice::GetDefaultRenderDevice(false)->CreateRenderContext({}));
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(context_->BeginFrame());
  }
  void TearDown() override {
    if (context_)
      context_->EndFrame();
    context_.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    d3d9::InstallCompiler(nullptr);
    layer_.reset();
  }

  // The centre pixel of a small target after a full-target quad with the
  // pixel stage.
  std::array<int, 4> Draw(const Case &c) {
    v::Resources &r = v::Resources::GetInstance();
    auto *vertex = r.CreateShaderResource("test.registers.vs", v::ShaderResourceType::Vertex);
    vertex->SetSource(kVertex, "DX9");
    auto *fragment = r.CreateShaderResource("test.registers.fs", v::ShaderResourceType::Fragment);
    for (const auto &[id, type] : c.declarations)
      fragment->AddParameter(id, "", type, 1);
    fragment->SetSource(c.pixel, "DX9");
    std::unique_ptr<v::ShaderParameters> vp(r.CreateShaderParameters("test.registers.vs"));
    std::unique_ptr<v::ShaderParameters> fp(r.CreateShaderParameters("test.registers.fs"));
    c.set(*fp);

    std::vector<std::uint8_t> pixels;
    {
      qvtest::FullTargetQuad quad(vp.get(), fp.get(), false);
      pixels = qvtest::RenderToPixels(*context_, kSize, kSize, [&] { quad.Draw(*context_); });
    }
    std::array<int, 4> centre{-1, -1, -1, -1};
    if (pixels.size() == kSize * kSize * 4) {
      const std::uint8_t *p = pixels.data() + ((kSize / 2) * kSize + kSize / 2) * 4;
      centre = {p[0], p[1], p[2], p[3]};
    }
    vp.reset();
    fp.reset();
    r.RemoveResource("test.registers.vs");
    r.RemoveResource("test.registers.fs");
    return centre;
  }

  std::unique_ptr<qvtest::D3D9GLInstallation> layer_;
  std::unique_ptr<v::RenderContext> context_;
};

TEST_F(Hlsl9Registers, EveryKindOfUniformReachesItsHlslVariable) {
  using T = v::ShaderParameterType;
  // A matrix with a different value in every element, in GL's column-major
  // order, and a vector it scales into range.
  float m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = 0.02f * static_cast<float>(i + 1);
  const std::array<float, 4> v = {0.5f, 0.25f, 0.75f, 1.0f};
  float n[9];
  for (int i = 0; i < 9; ++i)
    n[i] = 0.05f * static_cast<float>(i + 1);
  const std::vector<Case> cases = {
      {"a vector",
       "float4 u_colour;\nfloat4 ps_main() : COLOR { return u_colour; }",
       {{"u_colour", T::Float4}},
       [](v::ShaderParameters &p) {
         const float c[4] = {0.2f, 0.4f, 0.6f, 0.8f};
         p.SetFloat4("u_colour", c);
       },
       {0.2f, 0.4f, 0.6f, 0.8f}},
      {"a 4 × 4 matrix: mul(v, m) is GL's m * v",
       "float4x4 u_m;\nfloat4 ps_main() : COLOR { return mul(float4(0.5, 0.25, 0.75, 1.0), u_m); }",
       {{"u_m", T::FloatMat44}},
       [&m](v::ShaderParameters &p) { p.SetFloatMat44("u_m", m); },
       Times(m, 4, v)},
      {"a 3 × 3 matrix",
       "float3x3 u_n;\nfloat4 ps_main() : COLOR { return float4(mul(float3(0.5, 0.25, 0.75), u_n), "
       "1.0); }",
       {{"u_n", T::FloatMat33}},
       [&n](v::ShaderParameters &p) { p.SetFloatMat33("u_n", n); },
       Times(n, 3, v)},
      {"integers",
       "int2 u_count;\nfloat4 ps_main() : COLOR { return float4(u_count.x / 255.0, u_count.y / "
       "255.0, 0.0, 1.0); }",
       {{"u_count", T::Int2}},
       [](v::ShaderParameters &p) {
         const std::int32_t c[2] = {51, 204};
         p.SetInt2("u_count", c);
       },
       {0.2f, 0.8f, 0.0f, 1.0f}},
      {"a scalar packed behind a three-vector",
       "float3 u_dir;\nfloat u_gain;\nfloat4 ps_main() : COLOR { return float4(u_dir, u_gain); }",
       {{"u_dir", T::Float3}, {"u_gain", T::Float1}},
       [](v::ShaderParameters &p) {
         const float d[3] = {0.4f, 0.2f, 0.6f};
         p.SetFloat3("u_dir", d);
         p.SetFloat("u_gain", 0.8f);
       },
       {0.4f, 0.2f, 0.6f, 0.8f}},
      {"a structure's member by its dotted name",
       "struct Light { float4 ambient; float4 colour; };\nuniform Light light;\n"
       "float4 ps_main() : COLOR { return light.colour + light.ambient * 0.0; }",
       {{"light.ambient", T::Float4}, {"light.colour", T::Float4}},
       [](v::ShaderParameters &p) {
         const float a[4] = {1, 1, 1, 1};
         const float c[4] = {0.6f, 0.4f, 0.2f, 1.0f};
         p.SetFloat4("light.ambient", a);
         p.SetFloat4("light.colour", c);
       },
       {0.6f, 0.4f, 0.2f, 1.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::array<int, 4> got = Draw(c);
    for (int i = 0; i < 4; ++i) {
      const int expected =
          static_cast<int>(std::lround(std::clamp(c.expected[i], 0.0f, 1.0f) * 255));
      EXPECT_NEAR(got[i], expected, 1) << "channel " << i;
    }
  }
}

// The editor's check of a stage: the compiler's message, trimmed by the
// device to the position, names the line in its first number.
TEST_F(Hlsl9Registers, StageCheckTrimsAnErrorToItsPosition) {
  v::RenderDevice &device = *v::RenderDevice::GetDefaultRenderDevice(false);
  std::string log;
  EXPECT_FALSE(device.CheckShaderStage(v::ShaderStage::Fragment,
                                       "float4 ps_main() : COLOR\n{\nwrong;\n}\n", log));
  EXPECT_EQ(log.rfind("(3,1): error: ", 0), 0u) << log;
  log.clear();
  EXPECT_TRUE(device.CheckShaderStage(v::ShaderStage::Vertex, kVertex, log)) << log;
  EXPECT_TRUE(log.empty());
}

} // namespace
