// The DX9 back-end drawing through the Direct3D 9 layer on OpenGL, checked
// from outside: the X server's picture of a visible window and the
// back-end's own read-back of a render target, each against the OpenGL 3
// back-end's result for the same frame; and what shaders read from the
// framework's texture formats.

#include "v_renderer_gl3/v_GL3.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "hlsl9/hlsl9_Compiler.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_BuiltInResources.h"

#include "v/v_Buffer.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"

#include "d3d9rec_Bytecode.h"
#include "qvtest_D3D9GL.h"
#include "qvtest_Env.h"
#include "qvtest_RenderToPixels.h"
#include "qvtest_Screenshot.h"
#include "qvtest_XServer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <Poco/Buffer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace d3d9;
using v::d3d9gl::ShaderBlob;

constexpr int kWidth = 256;
constexpr int kHeight = 192;

// --- the two quads: sources and bytecode ----------------------------------------------

const char *const kColouredVertexGL3 = R"(#version 150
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
const char *const kColouredFragmentGL3 = R"(#version 150
in vec4 v_color;
out vec4 fragColor;
void main()
{
    fragColor = v_color;
}
)";
const char *const kTexturedVertexGL3 = R"(#version 150
uniform mat4 u_mvp;
in vec2 a_position;
in vec2 a_texcoord;
out vec2 v_texcoord;
void main()
{
    v_texcoord = a_texcoord;
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
}
)";
const char *const kTexturedFragmentGL3 = R"(#version 150
uniform sampler2D texture0;
uniform vec4 u_tint;
in vec2 v_texcoord;
out vec4 fragColor;
void main()
{
    fragColor = texture(texture0, v_texcoord) * u_tint;
}
)";

// The "DX9" sources stand for HLSL; the stand-in compiler knows them.
const char *const kColouredVertexDX9 = "/* coloured quad, vertex stage */";
const char *const kColouredFragmentDX9 = "/* coloured quad, pixel stage */";
const char *const kTexturedVertexDX9 = "/* textured quad, vertex stage */";
const char *const kTexturedFragmentDX9 = "/* textured quad, pixel stage */";

d3d9rec::CtabType Matrix() {
  d3d9rec::CtabType matrix;
  matrix.typeClass = 3;
  matrix.rows = 4;
  matrix.columns = 4;
  return matrix;
}

// The register files as Direct3D 9 fills them: u_mvp in c0 to c3, one row
// of the matrix a register; the second input is COLOR0 or TEXCOORD0.
std::vector<std::uint8_t> VertexBytecode(bool textured) {
  ShaderBlob blob;
  blob.stage = ShaderBlob::kVertex;
  blob.glsl = std::string(R"(#version 410
layout(std140) uniform VertexConstants { vec4 c[4]; };
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_second;
out vec4 v_second;
void main()
{
    vec4 p = vec4(a_position, 0.0, 1.0);
    v_second = a_second;
    gl_Position = vec4(dot(c[0], p), dot(c[1], p), dot(c[2], p), dot(c[3], p));
}
)");
  blob.block = "VertexConstants";
  blob.blockSize = 64;
  for (std::uint32_t r = 0; r < 4; ++r)
    blob.copies.push_back({ShaderBlob::kFloat, r, r * 16, 16});
  blob.inputs = {{D3DDECLUSAGE_POSITION, 0, 0},
                 {textured ? D3DDECLUSAGE_TEXCOORD : D3DDECLUSAGE_COLOR, 0, 1}};
  return qvtest::GLSLBytecode(blob, d3d9rec::BuildConstantTable({{"u_mvp", 2, 0, 4, Matrix()}}));
}

// The coloured quad's pixel stage passes the colour on; the textured one's
// samples texture0 (sampler 2) times u_tint (c1).
std::vector<std::uint8_t> PixelBytecode(bool textured) {
  ShaderBlob blob;
  blob.stage = ShaderBlob::kPixel;
  if (!textured) {
    blob.glsl = R"(#version 410
in vec4 v_second;
layout(location = 0) out vec4 color;
void main()
{
    color = v_second;
}
)";
    return qvtest::GLSLBytecode(blob, d3d9rec::BuildConstantTable({}));
  }
  blob.glsl = R"(#version 410
layout(std140) uniform PixelConstants { vec4 u_tint; };
uniform sampler2D texture0;
in vec4 v_second;
layout(location = 0) out vec4 color;
void main()
{
    color = texture(texture0, v_second.xy) * u_tint;
}
)";
  blob.block = "PixelConstants";
  blob.blockSize = 16;
  blob.copies = {{ShaderBlob::kFloat, 1, 0, 16}};
  blob.samplers = {{"texture0", 2}};
  d3d9rec::CtabType sampler;
  sampler.typeClass = 4;
  sampler.type = 12;
  sampler.columns = 1;
  d3d9rec::CtabType v4;
  return qvtest::GLSLBytecode(
      blob, d3d9rec::BuildConstantTable({{"texture0", 3, 2, 1, sampler}, {"u_tint", 2, 1, 1, v4}}));
}

std::map<std::string, std::vector<std::uint8_t>> Bytecodes() {
  return {{kColouredVertexDX9, VertexBytecode(false)},
          {kColouredFragmentDX9, PixelBytecode(false)},
          {kTexturedVertexDX9, VertexBytecode(true)},
          {kTexturedFragmentDX9, PixelBytecode(true)}};
}

// --- the scene -------------------------------------------------------------------------

struct Image {
  v::TextureFormat format = v::TextureFormat::RGBA8;
  int depth = 4;
  int width = 2;
  int height = 2;
  std::vector<std::uint8_t> pixels;
};

// One quad at (32, 24) to (224, 168) of a 256 × 192 image (top-left origin),
// with a colour in each corner or a texture of nearest texels times a tint,
// drawn the same way by whichever back-end is the default device.
class Quad {
public:
  explicit Quad(const Image *image) : textured_(image != nullptr) {
    v::Resources &r = v::Resources::GetInstance();
    auto *vertex = r.CreateShaderResource("test.quad.vs", v::ShaderResourceType::Vertex);
    vertex->AddParameter("u_mvp", "", v::ShaderParameterType::FloatMat44, 1);
    vertex->SetSource(textured_ ? kTexturedVertexGL3 : kColouredVertexGL3, "GL3");
    vertex->SetSource(textured_ ? kTexturedVertexDX9 : kColouredVertexDX9, "DX9");
    auto *fragment = r.CreateShaderResource("test.quad.fs", v::ShaderResourceType::Fragment);
    if (textured_) {
      fragment->AddParameter("texture0", "", v::ShaderParameterType::Sampler, 1);
      fragment->AddParameter("u_tint", "", v::ShaderParameterType::Float4, 1);
    }
    fragment->SetSource(textured_ ? kTexturedFragmentGL3 : kColouredFragmentGL3, "GL3");
    fragment->SetSource(textured_ ? kTexturedFragmentDX9 : kColouredFragmentDX9, "DX9");
    vertexParameters_.reset(r.CreateShaderParameters("test.quad.vs"));
    fragmentParameters_.reset(r.CreateShaderParameters("test.quad.fs"));
    const glm::mat4 projection = glm::ortho(0.0f, float(kWidth), float(kHeight), 0.0f);
    vertexParameters_->SetFloatMat44("u_mvp", glm::value_ptr(projection));

    format_.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    struct Vertex {
      float x, y;
      union {
        std::uint8_t rgba[4];
        float uv[2];
      };
    };
    Vertex quad[4] = {{32, 24, {}}, {224, 24, {}}, {224, 168, {}}, {32, 168, {}}};
    if (textured_) {
      format_.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int i = 0; i < 4; ++i)
        std::memcpy(quad[i].uv, uv[i], sizeof uv[i]);
      resource_ = std::make_unique<v::TextureResource>("test.quad.image", image->format,
                                                       image->width, image->height, image->depth,
                                                       false, 0, true, 0, false);
      resource_->SetData(image->pixels.data(), image->pixels.size(), true);
      texture_ = std::make_unique<v::Texture2D>(resource_.get());
      v::SamplerState nearest;
      nearest.minFilter = 0;
      nearest.magFilter = 0;
      texture_->SetSamplerState(nearest);
      fragmentParameters_->SetTexture("texture0", texture_.get());
      const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
      fragmentParameters_->SetFloat4("u_tint", tint);
    } else {
      format_.AddAttribute("a_color", v::VertexElementType::UBYTE4, v::VertexSemantic::COLOR, 0,
                           true);
      const std::uint8_t colours[4][4] = {
          {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}};
      for (int i = 0; i < 4; ++i)
        std::memcpy(quad[i].rgba, colours[i], 4);
    }
    const std::size_t stride = textured_ ? 16 : 12;
    vertices_ =
        std::make_unique<v::VertexBuffer>(4, static_cast<int>(stride), v::Buffer::STATIC, 1);
    auto *bytes = static_cast<std::uint8_t *>(vertices_->Lock(v::Buffer::WRITE));
    for (int i = 0; i < 4; ++i)
      std::memcpy(bytes + i * stride, &quad[i], stride);
    vertices_->Unlock();
    const std::uint16_t list[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices_.Lock(v::Buffer::WRITE), list, sizeof list);
    indices_.Unlock();
    state_.vertexFormat = &format_;
    state_.indexBuffer = &indices_;
    state_.vertexBuffers[0] = vertices_.get();
    state_.parameters[v::ShaderStage::Vertex] = vertexParameters_.get();
    state_.parameters[v::ShaderStage::Fragment] = fragmentParameters_.get();
  }
  ~Quad() {
    vertexParameters_.reset();
    fragmentParameters_.reset();
    for (const char *id : {"test.quad.vs", "test.quad.fs"})
      v::Resources::GetInstance().RemoveResource(id);
  }

  // The quad over a dark grey clear, in the context's current target.
  void Draw(v::RenderContext &context) {
    context.viewport = {0, 0, kWidth, kHeight};
    v::ClearState clear;
    clear.flags = v::ClearState::COLOR;
    clear.color = {0.1f, 0.1f, 0.1f, 1.0f};
    context.Clear(clear);
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, state_, 1);
  }

  // A few frames in the context's window, shown at (x, y); the X window's
  // picture.
  qvtest::Screenshot Show(v::RenderContext &context, int x, int y) {
    auto *window = reinterpret_cast<GLFWwindow *>(context.GetProperties().GetPointer("window", 0));
    glfwSetWindowSize(window, kWidth, kHeight);
    glfwSetWindowPos(window, x, y);
    glfwShowWindow(window);
    for (int frame = 0; frame < 4; ++frame) {
      glfwPollEvents();
      if (context.BeginFrame())
        Draw(context);
      context.EndFrame();
      context.SwapBuffers();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    qvtest::Screenshot shot;
    EXPECT_TRUE(shot.Take(std::to_string(glfwGetX11Window(window))));
    EXPECT_EQ(shot.width, kWidth);
    EXPECT_EQ(shot.height, kHeight);
    return shot;
  }

  // Drawn into a render target of the scene's size; its read-back.
  std::vector<std::uint8_t> Render(v::RenderContext &context) {
    std::vector<std::uint8_t> pixels;
    if (context.BeginFrame())
      pixels = qvtest::RenderToPixels(context, kWidth, kHeight, [&] { Draw(context); });
    context.EndFrame();
    return pixels;
  }

private:
  bool textured_;
  std::unique_ptr<v::ShaderParameters> vertexParameters_;
  std::unique_ptr<v::ShaderParameters> fragmentParameters_;
  v::VertexFormat format_;
  std::unique_ptr<v::VertexBuffer> vertices_;
  v::IndexBuffer indices_{6, 2, v::Buffer::STATIC, 1};
  std::unique_ptr<v::TextureResource> resource_;
  std::unique_ptr<v::Texture2D> texture_;
  v::RenderState state_;
};

// Runs `work` with a context of the named back-end as the default device;
// DX9 through the layer, its shaders from the stand-in compiler or (for the
// built-in shaders' HLSL) the compiler shim.
void WithBackEnd(const std::string &name, const std::function<void(v::RenderContext &)> &work,
                 bool shim = false) {
  std::unique_ptr<qvtest::D3D9GLInstallation> layer;
  std::unique_ptr<qvtest::BytecodeCompiler> compiler;
  if (name == "DX9") {
    layer = std::make_unique<qvtest::D3D9GLInstallation>();
    if (shim)
      v::hlsl9::Install();
    else
      compiler = std::make_unique<qvtest::BytecodeCompiler>(Bytecodes());
    ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice(true));
  } else {
    ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  }
  ASSERT_NE(v::RenderDevice::CreateDefaultRenderDevice(name), nullptr);
  {
    std::unique_ptr<v::RenderContext> context(
        v::RenderDevice::GetDefaultRenderDevice(false)->CreateRenderContext({}));
    ASSERT_NE(context, nullptr);
    work(*context);
  }
  v::RenderDevice::DestroyDefaultRenderDevice();
  if (shim)
    d3d9::InstallCompiler(nullptr);
}

// Probes inside the quad and on the cleared ground around it, away from the
// quad's edges and from the middle lines where its texels meet: Direct3D 9
// puts pixel centres half a pixel from where GL puts them, so a pixel on such
// a line may take either side.
void ExpectSamePicture(const std::function<qvtest::Rgb(int, int)> &shot,
                       const std::function<qvtest::Rgb(int, int)> &reference) {
  for (const int y : {6, 32, 60, 88, 104, 130, 160, 186}) {
    for (const int x : {6, 40, 80, 120, 136, 170, 216, 250}) {
      EXPECT_TRUE(qvtest::Near(shot(x, y), reference(x, y), 2))
          << "at " << x << ", " << y << ": " << shot(x, y) << " against " << reference(x, y);
    }
  }
}

Image Checker() {
  // Red, green / blue, white: the first row at the top.
  return {v::TextureFormat::RGBA8,
          4,
          2,
          2,
          {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
}

// On an X server of the test's own: the pictures are taken from the screen,
// where other tests' windows must not show. The window library starts on it
// and ends with it.
class PresentDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    glfwTerminate();
    server_ = std::make_unique<qvtest::PrivateXServer>(std::vector<std::string>{}, "");
    ASSERT_TRUE(server_->IsRunning());
    ASSERT_TRUE(qvtest::InitWindowLibrary());
  }
  void TearDown() override {
    glfwTerminate();
    server_.reset();
  }

private:
  std::unique_ptr<qvtest::PrivateXServer> server_;
};

// The OpenGL 3 back-end's frame and the DX9 back-end's look the same on the
// screen: the quad where OpenGL puts it, right side up, its corners' colours
// where they belong.
TEST_F(PresentDX9, VertexColouredQuadShowsWhereOpenGL3ShowsIt) {
  Quad quad(nullptr);
  qvtest::Screenshot reference;
  qvtest::Screenshot shot;
  WithBackEnd("GL3", [&](v::RenderContext &context) { reference = quad.Show(context, 40, 40); });
  WithBackEnd("DX9", [&](v::RenderContext &context) { shot = quad.Show(context, 340, 40); });
  reference.SavePng("present_dx9_coloured_gl3");
  shot.SavePng("present_dx9_coloured");
  ASSERT_EQ(shot.bytes.size(), reference.bytes.size());
  ExpectSamePicture([&](int x, int y) { return shot.At(x, y); },
                    [&](int x, int y) { return reference.At(x, y); });
  EXPECT_GT(shot.At(40, 32).r, 200); // red at the top left
  EXPECT_LT(shot.At(40, 32).b, 60);
  EXPECT_GT(shot.At(40, 160).b, 200); // blue at the bottom left
}

TEST_F(PresentDX9, TexturedQuadShowsWhatOpenGL3Shows) {
  const Image image = Checker();
  Quad quad(&image);
  qvtest::Screenshot reference;
  qvtest::Screenshot shot;
  WithBackEnd("GL3", [&](v::RenderContext &context) { reference = quad.Show(context, 40, 340); });
  WithBackEnd("DX9", [&](v::RenderContext &context) { shot = quad.Show(context, 340, 340); });
  reference.SavePng("present_dx9_textured_gl3");
  shot.SavePng("present_dx9_textured");
  ASSERT_EQ(shot.bytes.size(), reference.bytes.size());
  ExpectSamePicture([&](int x, int y) { return shot.At(x, y); },
                    [&](int x, int y) { return reference.At(x, y); });
  // Red tinted at the top left, white tinted at the bottom right.
  EXPECT_TRUE(qvtest::Near(shot.At(60, 50), {255, 0, 0}, 2)) << shot.At(60, 50);
  EXPECT_TRUE(qvtest::Near(shot.At(200, 150), {255, 128, 64}, 2)) << shot.At(200, 150);
}

// The render target's read-back starts with its top row, as OpenGL 3's does.
TEST_F(PresentDX9, RenderTargetReadsBackAsOpenGL3ReadsItBack) {
  const Image image = Checker();
  Quad quad(&image);
  std::vector<std::uint8_t> reference;
  std::vector<std::uint8_t> pixels;
  WithBackEnd("GL3", [&](v::RenderContext &context) { reference = quad.Render(context); });
  WithBackEnd("DX9", [&](v::RenderContext &context) { pixels = quad.Render(context); });
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
  ASSERT_EQ(reference.size(), pixels.size());
  const auto at = [](const std::vector<std::uint8_t> &p, int x, int y) {
    const std::uint8_t *c = p.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return qvtest::Rgb{c[0], c[1], c[2]};
  };
  ExpectSamePicture([&](int x, int y) { return at(pixels, x, y); },
                    [&](int x, int y) { return at(reference, x, y); });
  EXPECT_TRUE(qvtest::Near(at(pixels, 60, 50), {255, 0, 0}, 2)) << at(pixels, 60, 50);
}

// Through the back-end: the one- and two-channel formats as Direct3D 9 shows
// them, and an RGB image whose alpha reads 1.
TEST_F(PresentDX9, FrameworkFormatsSampleAsDirect3DShowsThem) {
  struct Case {
    const char *what;
    Image image;
    qvtest::Rgb colour; // the tint is (1, 0.5, 0.25, 1)
    int alpha;
  };
  const std::vector<Case> cases = {
      {"A8: alpha the byte, no colour",
       {v::TextureFormat::A8, 1, 2, 2, {200, 200, 200, 200}},
       {0, 0, 0},
       200},
      {"L8A8: red the luminance, alpha the alpha",
       {v::TextureFormat::L8A8, 2, 2, 2, {100, 60, 100, 60, 100, 60, 100, 60}},
       {100, 50, 25},
       60},
      {"RGB8: alpha 1",
       {v::TextureFormat::RGB8, 3, 2, 2, {40, 80, 120, 40, 80, 120, 40, 80, 120, 40, 80, 120}},
       {40, 40, 30},
       255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Quad quad(&c.image);
    std::vector<std::uint8_t> pixels;
    WithBackEnd("DX9", [&](v::RenderContext &context) { pixels = quad.Render(context); });
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    const std::uint8_t *p = pixels.data() + (96 * kWidth + 128) * 4;
    EXPECT_TRUE(qvtest::Near({p[0], p[1], p[2]}, c.colour, 1))
        << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
    EXPECT_NEAR(p[3], c.alpha, 1);
  }
}

// One NV12 frame as the video and camera uploads keep it: luma in a
// one-channel texture (format A8), chroma (u, v) of each 2 × 2 block in a
// two-channel one (L8A8). The built-in YUV to RGB shader turns it into the
// same pixels on both back-ends, each reading the textures as it shows them.
TEST_F(PresentDX9, NV12FrameConvertsAsOpenGL3ConvertsIt) {
  v::LoadBuiltInResources();
  constexpr int kW = 8;
  constexpr int kH = 4;
  std::vector<std::uint8_t> luma(kW * kH);
  for (int i = 0; i < kW * kH; ++i)
    luma[i] = static_cast<std::uint8_t>(16 + i * 7);
  const std::vector<std::uint8_t> chroma = {90,  240, 54, 34,  240, 110, 128, 128,
                                            200, 60,  16, 160, 128, 20,  230, 200};
  const auto render = [&](v::RenderContext &context) {
    v::Resources &r = v::Resources::GetInstance();
    std::unique_ptr<v::ShaderParameters> vp(
        r.CreateShaderParameters("v.Internal.TextureUtil.Shader.Vertex.Copy"));
    std::unique_ptr<v::ShaderParameters> fp(
        r.CreateShaderParameters("v.Internal.AVPlayer.Shader.Fragment.YUV2RGB"));
    const glm::mat4 identity(1.0f);
    vp->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(identity));
    v::TextureResource lumaResource("test.nv12.y", v::TextureFormat::A8, kW, kH, 1, false, 0, true,
                                    0, false);
    lumaResource.SetData(luma.data(), luma.size(), true);
    v::TextureResource chromaResource("test.nv12.uv", v::TextureFormat::L8A8, kW / 2, kH / 2, 2,
                                      false, 0, true, 0, false);
    chromaResource.SetData(chroma.data(), chroma.size(), true);
    v::Texture2D lumaTexture(&lumaResource);
    v::Texture2D chromaTexture(&chromaResource);
    v::SamplerState nearest;
    nearest.minFilter = 0;
    nearest.magFilter = 0;
    lumaTexture.SetSamplerState(nearest);
    chromaTexture.SetSamplerState(nearest);
    fp->SetTexture("texture0", &lumaTexture);
    fp->SetTexture("texture1", &chromaTexture);

    std::vector<std::uint8_t> pixels;
    {
      qvtest::FullTargetQuad quad(vp.get(), fp.get(), true);
      if (context.BeginFrame())
        pixels = qvtest::RenderToPixels(context, kW, kH, [&] { quad.Draw(context); });
      context.EndFrame();
    }
    for (v::TextureResource *resource : {&lumaResource, &chromaResource})
      context.GetDevice()->ReleaseTexture(resource);
    return pixels;
  };
  std::vector<std::uint8_t> reference;
  std::vector<std::uint8_t> pixels;
  WithBackEnd("GL3", [&](v::RenderContext &context) { reference = render(context); });
  WithBackEnd(
      "DX9", [&](v::RenderContext &context) { pixels = render(context); }, true);
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(kW * kH * 4));
  ASSERT_EQ(pixels.size(), reference.size());
  for (std::size_t i = 0; i < pixels.size(); ++i)
    EXPECT_NEAR(pixels[i], reference[i], 2) << "pixel " << i / 4 << " channel " << i % 4;
  // Not one grey field: the frame's colours differ from pixel to pixel.
  EXPECT_NE(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4),
            std::vector<std::uint8_t>(pixels.end() - 4, pixels.end()));
}

} // namespace
