// The default document's picture through the render back-ends: its first
// pass (the built-in vertex template and the first pass's fragment template,
// with the uniforms the pass sends) drawn through the framework's render
// context into a target on OpenGL 3 and on OpenGL ES 3, each back-end with
// the sources it is given, must read back the same pixels.

#include "QVBuiltInResources.h"

#include "qvtest_Env.h"
#include "qvtest_ReadBack.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Buffer.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;
constexpr float kTime = 1.25f;

// The first pass drawn once through the named back-end: RGBA bytes, top row
// first; empty (with a failure) when something on the way failed.
std::vector<std::uint8_t> DrawFirstPass(const char *backend) {
  SCOPED_TRACE(backend);
  v::RenderDevice *device = v::RenderDevice::CreateDefaultRenderDevice(backend);
  if (device == nullptr) {
    ADD_FAILURE() << "no device";
    return {};
  }
  std::vector<std::uint8_t> pixels;
  {
    std::unique_ptr<v::RenderContext> context(device->CreateRenderContext({}));
    if (context == nullptr || !context->BeginGPUFrame()) {
      ADD_FAILURE() << "no context";
      v::RenderDevice::DestroyDefaultRenderDevice();
      return {};
    }
    v::LoadBuiltInResources();
    QVBuiltInResources::Load();
    v::Resources &r = v::Resources::GetInstance();
    std::unique_ptr<v::ShaderParameters> vertex(
        r.CreateShaderParameters(QVBuiltInResources::kVertex));
    std::unique_ptr<v::ShaderParameters> fragment(
        r.CreateShaderParameters(QVBuiltInResources::kFragment));
    EXPECT_NE(vertex, nullptr);
    EXPECT_NE(fragment, nullptr);
    if (vertex == nullptr || fragment == nullptr)
      return {};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float resolution[2] = {kSize, kSize};
    const float spectrum[3] = {0.004f, 0.5f, 0.5f};
    EXPECT_TRUE(vertex->SetFloatMat44("mvp", identity));
    // Both stages declare the pass's uniforms and get the same values.
    for (v::ShaderParameters *set : {vertex.get(), fragment.get()}) {
      EXPECT_TRUE(set->SetFloat("time", kTime));
      EXPECT_TRUE(set->SetFloat2("resolution", resolution));
      EXPECT_TRUE(set->SetFloat3("spectrum", spectrum));
    }

    // A quad over the whole target: clip-space position, texture coordinate.
    const float quad[6][6] = {{-1, -1, 0, 1, 0, 0}, {1, -1, 0, 1, 1, 0}, {-1, 1, 0, 1, 0, 1},
                              {-1, 1, 0, 1, 0, 1},  {1, -1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 1}};
    v::VertexFormat format;
    format.AddAttribute("a_position", v::VertexElementType::FLOAT4, v::VertexSemantic::POSITION);
    format.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
    v::VertexBuffer buffer(6, sizeof quad[0], v::Buffer::STATIC, 1);
    std::memcpy(buffer.Lock(v::Buffer::WRITE), quad, sizeof quad);
    buffer.Unlock();

    v::RenderState record;
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &buffer;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();

    v::TextureResource *image = r.CreateTextureResource("pass.output", 0, v::TextureFormat::RGBA8,
                                                        kSize, kSize, 4, 0, false, 0);
    v::Texture2D texture(image);
    v::RenderTarget target;
    target.SetColorAttachment(0, &texture, true);
    context->renderTarget = &target;
    context->viewport = {0, 0, kSize, kSize};
    EXPECT_TRUE(context->BeginFrame());
    v::ClearState clear;
    clear.flags = v::ClearState::COLOR;
    context->Clear(clear);
    context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, record, 1);
    EXPECT_EQ(context->GetCallsThisFrame(), 2u);
    pixels = qvtest::ReadTextureRGBA(*context, image);
    context->EndFrame();
    context->renderTarget = nullptr;
    r.ReleaseAll();
  }
  v::RenderDevice::DestroyDefaultRenderDevice();
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
  return pixels;
}

TEST(QVBuiltInTemplateThroughBackEnds, FirstPassReadsBackTheSameOnES3AsOnGL3) {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  ASSERT_TRUE(v::es3::CheckAndRegisterRenderDevice(true));
  const std::vector<std::uint8_t> gl3 = DrawFirstPass("GL3");
  const std::vector<std::uint8_t> es3 = DrawFirstPass("ES3");
  glfwTerminate();
  ASSERT_EQ(gl3.size(), static_cast<std::size_t>(kSize * kSize * 4));
  ASSERT_EQ(es3.size(), gl3.size());

  // Both show the pattern (so a blank or uniform picture on both cannot
  // pass), and agree within a step of rounding everywhere.
  for (int row = 0; row < kSize; ++row) {
    for (int x = 0; x < kSize; ++x) {
      const auto at = static_cast<std::size_t>((row * kSize + x) * 4);
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(row));
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(es3[at + static_cast<std::size_t>(c)], gl3[at + static_cast<std::size_t>(c)], 2)
            << "channel " << c;
      // Top row first: texture coordinate v grows upwards.
      const float u = 2 * (static_cast<float>(x) + 0.5f) / kSize - 1;
      const float v = 2 * (static_cast<float>(kSize - 1 - row) + 0.5f) / kSize - 1;
      const float red = std::fabs(std::sin(std::cos(kTime + 3 * v) * 2 * u + kTime));
      const float green = std::fabs(std::cos(std::sin(kTime + 2 * u) * 3 * v + kTime));
      EXPECT_NEAR(gl3[at] / 255.0f, red, 0.02f);
      EXPECT_NEAR(gl3[at + 1] / 255.0f, green, 0.02f);
      EXPECT_NEAR(gl3[at + 2] / 255.0f, 0.4f, 0.02f);
      EXPECT_EQ(gl3[at + 3], 255);
    }
  }
}

} // namespace
