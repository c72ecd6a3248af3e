/*
 * Builds and tears down what a drawing test needs, for fixtures that derive from ContextFixture. A
 * test first calls MakeContext, or fills device and context itself, then calls MakeQuad if it
 * draws, and passes state to the draw call. MakeQuad also installs a compiler in the recorder, so
 * it has to run before the first draw needs the shaders. The render state refers to other members
 * of the fixture, which therefore have to stay alive while it is in use.
 */
#pragma once

// A DX9 render device with one render context on the recording fake, and
// the draw resources of a textured quad: what the context tests draw with.

#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"

#include "DX9TestSupport.h"
#include "d3d9rec_Bytecode.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>

namespace dx9test {

// Position (x, y) and texture coordinate (u, v) of a unit quad, and its two
// triangles.
constexpr float kQuadVertices[16] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
// Both triangles share the diagonal from corner 0 to corner 2: 0, 1, 2 is the lower right half and
// 0, 2, 3 the upper left.
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

class ContextFixture : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    log.Clear();
  }
  // The context goes before the device that created it, and both go before the faults are read, so
  // that misuse during their destruction counts too. The shader resources sit in a global registry
  // under fixed ids and would otherwise outlive the test.
  void TearDown() override {
    context.reset();
    device.reset();
    for (const char *id : {"test.dx9.quad.vs", "test.dx9.quad.fs"})
      v::Resources::GetInstance().RemoveResource(id);
    EXPECT_THAT(recorder.Faults(), ::testing::IsEmpty());
  }

  // The device and its context; the calls of their creation are dropped
  // from the log.
  void MakeContext(const v::VarMap &options = {}) {
    device = std::make_unique<v::dx9::PdrRenderDevice>();
    // The device returns the base type and the fixture takes ownership. A failed assertion below
    // leaves only this helper, not the test that called it.
    context.reset(static_cast<v::dx9::PdrRenderContext *>(device->CreateRenderContext(options)));
    ASSERT_NE(context, nullptr);
    context->viewport = {0, 0, 1024, 768};
    recorder.ClearCalls();
  }
  // Usable only once a context has been made, since that is what creates the device on the
  // recorder.
  d3d9rec::DeviceState &Fake() { return recorder.GetDevice()->state; }

  // A textured quad pass: vertex stage with a matrix, fragment stage with a
  // sampler and a colour; the compiler hands out bytecode whose tables put
  // u_mvp at c0, u_tint at c1 and texture0 at s2.
  void MakeQuad() {
    v::Resources &resources = v::Resources::GetInstance();
    vertexStage = resources.CreateShaderResource("test.dx9.quad.vs", v::ShaderResourceType::Vertex);
    vertexStage->AddParameter("u_mvp", "", v::ShaderParameterType::FloatMat44, 1);
    vertexStage->SetSource("float4x4 u_mvp; float4 vs_main(...) : POSITION", "DX9");
    fragmentStage =
        resources.CreateShaderResource("test.dx9.quad.fs", v::ShaderResourceType::Fragment);
    fragmentStage->AddParameter("texture0", "", v::ShaderParameterType::Sampler, 1);
    fragmentStage->AddParameter("u_tint", "", v::ShaderParameterType::Float4, 1);
    fragmentStage->SetSource("sampler2D texture0; float4 u_tint; float4 ps_main(...) : COLOR",
                             "DX9");
    d3d9rec::CtabType m4;
    m4.typeClass = 3;
    m4.rows = 4;
    m4.columns = 4;
    d3d9rec::CtabType v4;
    d3d9rec::CtabType sampler;
    sampler.typeClass = 4;
    sampler.type = 12;
    sampler.columns = 1;
    // After the name, an entry gives the register set (2 for constants, 3 for samplers), the first
    // register and the register count: the matrix takes four constants from c0. The sampler sits
    // at s2 although it is the only one, so code that counted samplers instead of reading the
    // table would bind the wrong slot.
    const auto vs = d3d9rec::BuildShader(0xFFFE0300u, {{"u_mvp", 2, 0, 4, m4}});
    const auto ps = d3d9rec::BuildShader(0xFFFF0300u,
                                         {{"texture0", 3, 2, 1, sampler}, {"u_tint", 2, 1, 1, v4}});
    // The choice depends on the target alone and the source text is ignored. Both byte arrays are
    // captured by value because the callback is called after this function has returned.
    recorder.InstallCompiler(
        [vs, ps](const d3d9rec::CompileCall &call, std::vector<std::uint8_t> &code, std::string &) {
          code = call.target == "vs_3_0" ? vs : ps;
          return d3d9::S_OK;
        });
    vertexParameters.reset(resources.CreateShaderParameters("test.dx9.quad.vs"));
    fragmentParameters.reset(resources.CreateShaderParameters("test.dx9.quad.fs"));
    float identity[16] = {};
    // Steps of five hit elements 0, 5, 10 and 15, the diagonal of the 4 by 4 matrix.
    for (int i = 0; i < 4; ++i)
      identity[i * 5] = 1.0f;
    vertexParameters->SetFloatMat44("u_mvp", identity);
    const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    fragmentParameters->SetFloat4("u_tint", tint);

    // Two FLOAT2 attributes make 16 bytes, which must equal the vertex size that the vertices
    // member is built with.
    format.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    format.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
    std::memcpy(vertices.Lock(v::Buffer::WRITE), kQuadVertices, sizeof kQuadVertices);
    vertices.Unlock();
    std::memcpy(indices.Lock(v::Buffer::WRITE), kQuadIndices, sizeof kQuadIndices);
    indices.Unlock();

    // Four RGBA pixels: red and green in the first row, blue and white in the second.
    const std::uint8_t pixels[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                     0,   0, 255, 255, 255, 255, 255, 255};
    image.SetData(pixels, sizeof pixels, true);
    v::SamplerState nearest;
    nearest.minFilter = 0;
    nearest.magFilter = 0;
    nearest.wrapS = 0;
    texture.SetSamplerState(nearest);
    fragmentParameters->SetTexture("texture0", &texture);

    state.vertexFormat = &format;
    state.indexBuffer = &indices;
    state.vertexBuffers[0] = &vertices;
    state.parameters[v::ShaderStage::Vertex] = vertexParameters.get();
    state.parameters[v::ShaderStage::Fragment] = fragmentParameters.get();
  }

  dx9test::DebugLogs debug{"v.dx9.PdrRenderContext", "v.dx9.PdrRenderDevice"};
  // Declared ahead of device and context so that it is destroyed after them and can still record
  // their last calls.
  d3d9rec::Recorder recorder;
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  std::unique_ptr<v::dx9::PdrRenderDevice> device;
  std::unique_ptr<v::dx9::PdrRenderContext> context;

  // The quad (MakeQuad).
  v::ShaderResource *vertexStage = nullptr;
  v::ShaderResource *fragmentStage = nullptr;
  std::unique_ptr<v::ShaderParameters> vertexParameters;
  std::unique_ptr<v::ShaderParameters> fragmentParameters;
  v::VertexFormat format;
  v::VertexBuffer vertices{4, 16, v::Buffer::STATIC, 1};
  v::IndexBuffer indices{6, 2, v::Buffer::STATIC, 1};
  // Has to stand before texture, which is built with its address.
  v::TextureResource image{
      "test.dx9.quad.image", v::TextureFormat::RGBA8, 2, 2, 4, false, 0, true, 0, false};
  v::Texture2D texture{&image};
  v::RenderState state;
};

} // namespace dx9test
