// The DX9 back-end drawing through the Direct3D 9 layer on OpenGL into a
// visible window, checked from outside the program: the X server's picture
// of the window against the OpenGL 3 back-end's picture of the same frame.

#include "v_renderer_gl3/v_GL3.h"

#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_VertexFormat.h"

#include "d3d9rec_Bytecode.h"
#include "qvtest_D3D9GL.h"
#include "qvtest_Env.h"
#include "qvtest_Screenshot.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace d3d9;
using v::d3d9gl::ShaderBlob;

constexpr int kWidth = 256;
constexpr int kHeight = 192;

const char *const kVertexGL3 = R"(#version 150
uniform mat4 u_mvp;
in vec2 a_position;
in vec4 a_color;
out vec4 v_color;
void main()
{
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
}
)";
const char *const kFragmentGL3 = R"(#version 150
in vec4 v_color;
out vec4 fragColor;
void main()
{
    fragColor = v_color;
}
)";
// The "DX9" sources stand for HLSL; the stand-in compiler knows them.
const char *const kVertexDX9 = "float4x4 u_mvp; /* vertex-coloured quad */";
const char *const kFragmentDX9 = "/* vertex-coloured quad, pixel stage */";

// The register files as Direct3D 9 fills them: u_mvp in c0 to c3, one row of
// the matrix a register.
std::vector<std::uint8_t> VertexBytecode() {
  ShaderBlob blob;
  blob.stage = ShaderBlob::kVertex;
  blob.glsl = R"(#version 410
layout(std140) uniform VertexConstants { vec4 c[4]; };
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void main()
{
    vec4 p = vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    gl_Position = vec4(dot(c[0], p), dot(c[1], p), dot(c[2], p), dot(c[3], p));
}
)";
  blob.block = "VertexConstants";
  blob.blockSize = 64;
  for (std::uint32_t r = 0; r < 4; ++r)
    blob.copies.push_back({ShaderBlob::kFloat, r, r * 16, 16});
  blob.inputs = {{D3DDECLUSAGE_POSITION, 0, 0}, {D3DDECLUSAGE_COLOR, 0, 1}};
  d3d9rec::CtabType matrix;
  matrix.typeClass = 3;
  matrix.rows = 4;
  matrix.columns = 4;
  return qvtest::GLSLBytecode(blob, d3d9rec::BuildConstantTable({{"u_mvp", 2, 0, 4, matrix}}));
}

std::vector<std::uint8_t> PixelBytecode() {
  ShaderBlob blob;
  blob.stage = ShaderBlob::kPixel;
  blob.glsl = R"(#version 410
in vec4 v_color;
layout(location = 0) out vec4 color;
void main()
{
    color = v_color;
}
)";
  return qvtest::GLSLBytecode(blob, d3d9rec::BuildConstantTable({}));
}

// One quad in window pixels (top-left origin) with a colour in each corner,
// drawn the same way through whichever back-end is the default device.
class ColouredQuad {
public:
  ColouredQuad() {
    v::Resources &r = v::Resources::GetInstance();
    vertexStage_ = r.CreateShaderResource("test.present.vs", v::ShaderResourceType::Vertex);
    vertexStage_->AddParameter("u_mvp", "", v::ShaderParameterType::FloatMat44, 1);
    vertexStage_->SetSource(kVertexGL3, "GL3");
    vertexStage_->SetSource(kVertexDX9, "DX9");
    fragmentStage_ = r.CreateShaderResource("test.present.fs", v::ShaderResourceType::Fragment);
    fragmentStage_->SetSource(kFragmentGL3, "GL3");
    fragmentStage_->SetSource(kFragmentDX9, "DX9");
    vertexParameters_.reset(r.CreateShaderParameters("test.present.vs"));
    fragmentParameters_.reset(r.CreateShaderParameters("test.present.fs"));
    const glm::mat4 projection = glm::ortho(0.0f, float(kWidth), float(kHeight), 0.0f);
    vertexParameters_->SetFloatMat44("u_mvp", glm::value_ptr(projection));

    format_.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    format_.AddAttribute("a_color", v::VertexElementType::UBYTE4, v::VertexSemantic::COLOR, 0,
                         true);
    struct Vertex {
      float x, y;
      std::uint8_t rgba[4];
    };
    const Vertex quad[4] = {{32, 24, {255, 0, 0, 255}},
                            {224, 24, {0, 255, 0, 255}},
                            {224, 168, {255, 255, 255, 255}},
                            {32, 168, {0, 0, 255, 255}}};
    std::memcpy(vertices_.Lock(v::Buffer::WRITE), quad, sizeof quad);
    vertices_.Unlock();
    const std::uint16_t list[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices_.Lock(v::Buffer::WRITE), list, sizeof list);
    indices_.Unlock();
    state_.vertexFormat = &format_;
    state_.indexBuffer = &indices_;
    state_.vertexBuffers[0] = &vertices_;
    state_.parameters[v::ShaderStage::Vertex] = vertexParameters_.get();
    state_.parameters[v::ShaderStage::Fragment] = fragmentParameters_.get();
  }
  ~ColouredQuad() {
    vertexParameters_.reset();
    fragmentParameters_.reset();
    for (const char *id : {"test.present.vs", "test.present.fs"})
      v::Resources::GetInstance().RemoveResource(id);
  }

  // A few frames of the quad over a dark grey clear in the context's
  // window, shown at (x, y); the X window's id.
  std::string Show(v::RenderContext &context, int x, int y) {
    auto *window = reinterpret_cast<GLFWwindow *>(context.GetProperties().GetPointer("window", 0));
    glfwSetWindowSize(window, kWidth, kHeight);
    glfwSetWindowPos(window, x, y);
    glfwShowWindow(window);
    for (int frame = 0; frame < 4; ++frame) {
      glfwPollEvents();
      if (context.BeginFrame()) {
        context.viewport = {0, 0, kWidth, kHeight};
        v::ClearState clear;
        clear.flags = v::ClearState::COLOR;
        clear.color = {0.1f, 0.1f, 0.1f, 1.0f};
        context.Clear(clear);
        context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, state_, 1);
      }
      context.EndFrame();
      context.SwapBuffers();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::to_string(glfwGetX11Window(window));
  }

private:
  v::ShaderResource *vertexStage_ = nullptr;
  v::ShaderResource *fragmentStage_ = nullptr;
  std::unique_ptr<v::ShaderParameters> vertexParameters_;
  std::unique_ptr<v::ShaderParameters> fragmentParameters_;
  v::VertexFormat format_;
  v::VertexBuffer vertices_{4, 12, v::Buffer::STATIC, 1};
  v::IndexBuffer indices_{6, 2, v::Buffer::STATIC, 1};
  v::RenderState state_;
};

qvtest::Screenshot Grab(v::RenderContext &context, ColouredQuad &quad, int x, int y) {
  const std::string window = quad.Show(context, x, y);
  qvtest::Screenshot shot;
  EXPECT_TRUE(shot.Take(window));
  EXPECT_EQ(shot.width, kWidth);
  EXPECT_EQ(shot.height, kHeight);
  return shot;
}

// The OpenGL 3 back-end's frame and the DX9 back-end's (through the layer)
// look the same on the screen: the quad where OpenGL puts it, right side up,
// its corners' colours where they belong.
TEST(PresentDX9, VertexColouredQuadShowsWhereOpenGL3ShowsIt) {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  ColouredQuad quad;

  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  ASSERT_NE(v::RenderDevice::CreateDefaultRenderDevice("GL3"), nullptr);
  qvtest::Screenshot reference;
  {
    std::unique_ptr<v::RenderContext> context(
        v::RenderDevice::GetDefaultRenderDevice(false)->CreateRenderContext({}));
    ASSERT_NE(context, nullptr);
    reference = Grab(*context, quad, 40, 40);
  }
  v::RenderDevice::DestroyDefaultRenderDevice();

  qvtest::D3D9GLInstallation layer;
  qvtest::BytecodeCompiler compiler(
      {{kVertexDX9, VertexBytecode()}, {kFragmentDX9, PixelBytecode()}});
  ASSERT_TRUE(v::dx9::RegisterRenderDeviceFactory());
  ASSERT_NE(v::RenderDevice::CreateDefaultRenderDevice("DX9"), nullptr);
  qvtest::Screenshot shot;
  {
    std::unique_ptr<v::RenderContext> context(
        v::RenderDevice::GetDefaultRenderDevice(false)->CreateRenderContext({}));
    ASSERT_NE(context, nullptr);
    shot = Grab(*context, quad, 340, 40);
  }
  v::RenderDevice::DestroyDefaultRenderDevice();
  EXPECT_EQ(compiler.Compiles(), 2);
  reference.SavePng("present_dx9_reference_gl3");
  shot.SavePng("present_dx9_layer");

  ASSERT_EQ(shot.bytes.size(), reference.bytes.size());
  // Inside the quad (away from its edges, which may fall half a pixel apart)
  // and on the cleared ground around it.
  for (const int y : {6, 32, 60, 96, 130, 160, 186}) {
    for (const int x : {6, 40, 80, 128, 170, 216, 250}) {
      EXPECT_TRUE(qvtest::Near(shot.At(x, y), reference.At(x, y), 2))
          << "at " << x << ", " << y << ": " << shot.At(x, y) << " against " << reference.At(x, y);
    }
  }
  // The corners' colours are where they belong: red at the top left.
  EXPECT_GT(shot.At(40, 32).r, 200);
  EXPECT_LT(shot.At(40, 32).b, 60);
  EXPECT_GT(shot.At(40, 160).b, 200);
}

} // namespace
