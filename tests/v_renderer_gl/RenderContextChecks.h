#pragma once

// Checks of a GL back-end's render context through the framework's drawing
// interface on a real driver (clears, draws, dispatches, read-back, texture
// updates, state shadows), shared by the test files of the GL back-ends.
// Each file includes its back-end's header first, which fixes VGL_NAMESPACE.

#include "v/v_App.h"
#include "v/v_Buffer.h"
#include "v/v_Display.h"
#include "v/v_Log.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_ShaderProgram_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"

#include "GLObjectFixture.h"
#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"
#include "qvtest_ReadBack.h"

#include <gtest/gtest.h>

#include <Poco/Message.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vgl = v::VGL_NAMESPACE;
namespace gl = v::VGL_NAMESPACE::gl;

using Pixel = std::array<std::uint8_t, 4>;

// The back-end's device as the default device with one window's context
// current and its debug lines captured.
class RenderContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    qvtest::LogCapture::Get();
    v::Log::GetLogger(std::string("v.") + vgl::kBackend.space + ".PdrRenderContext")
        .setLevel(Poco::Message::PRIO_DEBUG);
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ASSERT_TRUE(vgl::CheckAndRegisterRenderDevice(true));
    device_ = static_cast<vgl::PdrRenderDevice *>(
        v::RenderDevice::CreateDefaultRenderDevice(vgl::kBackend.deviceName));
    ASSERT_NE(device_, nullptr);
    context_.reset(static_cast<vgl::PdrRenderContext *>(device_->CreateRenderContext({})));
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(context_->BeginGPUFrame());
    TakeErrors();
    qvtest::LogCapture::Get().Clear();
  }
  void TearDown() override {
    v::RenderingDisplay = nullptr;
    if (context_)
      context_->renderTarget = nullptr;
    R().ReleaseAll();
    context_.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    glfwTerminate();
  }

  vgl::PdrRenderDevice *device_ = nullptr;
  std::unique_ptr<vgl::PdrRenderContext> context_;
};

// --- scene helpers -------------------------------------------------------------

#if VGL_GL3
const char *const kSolidVertex = "#version 150\n"
                                 "in vec2 position;\n"
                                 "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char *const kSolidFragment = "#version 150\n"
                                   "uniform vec4 color;\n"
                                   "out vec4 fragColor;\n"
                                   "void main() { fragColor = color; }\n";
const char *const kTwoSamplerFragment =
    "#version 150\n"
    "uniform sampler2D first;\n"
    "uniform sampler2D second;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "  fragColor = texture(first, vec2(0.5)) + texture(second, vec2(0.5));\n"
    "}\n";
#elif VGL_ES3
const char *const kSolidVertex = "#version 300 es\n"
                                 "in vec2 position;\n"
                                 "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char *const kSolidFragment = "#version 300 es\n"
                                   "precision mediump float;\n"
                                   "uniform vec4 color;\n"
                                   "out vec4 fragColor;\n"
                                   "void main() { fragColor = color; }\n";
const char *const kTwoSamplerFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform sampler2D first;\n"
    "uniform sampler2D second;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "  fragColor = texture(first, vec2(0.5)) + texture(second, vec2(0.5));\n"
    "}\n";
#else
const char *const kSolidVertex = "attribute vec2 position;\n"
                                 "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char *const kSolidFragment = "#ifdef GL_ES\n"
                                   "precision mediump float;\n"
                                   "#endif\n"
                                   "uniform vec4 color;\n"
                                   "void main() { gl_FragColor = color; }\n";
const char *const kTwoSamplerFragment =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D first;\n"
    "uniform sampler2D second;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(first, vec2(0.5)) + texture2D(second, vec2(0.5));\n"
    "}\n";
#endif

// A texture whose depth (components per pixel) differs from its format's.
inline v::TextureResource *MakeTextureWithDepth(const std::string &id, v::TextureFormat format,
                                                int width, int height,
                                                const std::vector<std::uint8_t> &pixels,
                                                int depth) {
  v::TextureResource *resource =
      R().CreateTextureResource(id, 0, format, width, height, depth, 0, !pixels.empty(), 0);
  if (resource != nullptr && !pixels.empty())
    resource->SetData(pixels.data(), pixels.size(), true);
  return resource;
}

// A draw record with one triangle that covers the whole target, a vertex
// stage and the given fragment stage.
struct TriangleScene {
  TriangleScene(const std::string &fragmentSource,
                const std::vector<v::ShaderParameterInfo> &fragmentParameters,
                const std::string &vertexSource = kSolidVertex,
                const std::vector<v::ShaderParameterInfo> &vertexParameters = {})
      : buffer(3, 8, v::Buffer::STATIC, 1) {
    format.AddAttribute("position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    const float corners[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    std::memcpy(buffer.Lock(v::Buffer::WRITE), corners, sizeof corners);
    buffer.Unlock();
    MakeShader("scene.vs", v::ShaderResourceType::Vertex, vertexSource, vertexParameters);
    MakeShader("scene.fs", v::ShaderResourceType::Fragment, fragmentSource, fragmentParameters);
    vertex.reset(R().CreateShaderParameters("scene.vs"));
    fragment.reset(R().CreateShaderParameters("scene.fs"));
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &buffer;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();
  }

  v::VertexFormat format;
  v::VertexBuffer buffer;
  std::unique_ptr<v::ShaderParameters> vertex;
  std::unique_ptr<v::ShaderParameters> fragment;
  v::RenderState record;
};

// The triangle in the solid colour of the fragment stage's "color", green.
struct GreenScene : TriangleScene {
  GreenScene()
      : TriangleScene(kSolidFragment, {{"color", "Color", v::ShaderParameterType::Float4, 1}}) {
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(fragment->SetFloat4("color", green));
  }
};

// A 4 × 4 RGBA target that the context draws into.
struct SmallTarget {
  SmallTarget()
      : resource(MakeTexture("target", v::TextureFormat::RGBA8, 4, 4)), texture(resource) {
    target.SetColorAttachment(0, &texture, true);
  }
  void Use(vgl::PdrRenderContext &context) {
    context.renderTarget = &target;
    context.viewport = {0, 0, 4, 4};
  }

  v::TextureResource *resource;
  v::Texture2D texture;
  v::RenderTarget target;
};

// The target's pixels, top row first: read back through the context where
// the back-end reads back, through a framebuffer of the test's own on OpenGL
// ES 3, and (OpenGL ES 2) from the framebuffer the context left bound.
std::vector<Pixel> ReadTarget([[maybe_unused]] vgl::PdrRenderContext &context,
                              [[maybe_unused]] SmallTarget &target) {
  std::vector<Pixel> pixels(16);
#if VGL_ES2
  std::array<std::uint8_t, 64> bytes{};
  gl::ReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  for (int y = 0; y < 4; ++y)
    std::memcpy(pixels[static_cast<std::size_t>(y * 4)].data(), bytes.data() + (3 - y) * 16, 16);
#else
  const std::vector<std::uint8_t> bytes = qvtest::ReadTextureRGBA(context, target.resource);
  if (bytes.size() != 64) {
    ADD_FAILURE() << "no 64-byte read-back";
    return pixels;
  }
  std::memcpy(pixels.data(), bytes.data(), 64);
#endif
  return pixels;
}

// --- clear, draw, read back ----------------------------------------------------

// A clear fills the target, a triangle covers it in the uniform's colour;
// both count as calls, the draw its vertices. A second identical draw
// sends only what a render-target binding always sends and the draw call.
void CheckClearDrawReadBack(vgl::PdrRenderContext &context,
                            const std::vector<std::string> &repeat) {
  SmallTarget target;
  target.Use(context);
  GreenScene scene;

  ASSERT_TRUE(context.BeginFrame());
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  clear.color = {1.0f, 0.0f, 0.0f, 1.0f};
  context.Clear(clear);
  for (const Pixel &p : ReadTarget(context, target))
    ASSERT_EQ(p, (Pixel{255, 0, 0, 255}));

  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  for (const Pixel &p : ReadTarget(context, target))
    ASSERT_EQ(p, (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(context.GetCallsThisFrame(), 2u);
  EXPECT_EQ(context.GetElementsThisFrame(), 3u);

  {
    gl::CallCounter calls(true);
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    EXPECT_EQ(calls.TraceNames(), repeat);
  }
  // A changed colour is the one extra call.
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  scene.fragment->SetFloat4("color", blue);
  {
    gl::CallCounter calls;
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    EXPECT_EQ(calls.Total(), repeat.size() + 1);
    EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform4fv), 1u);
  }
  for (const Pixel &p : ReadTarget(context, target))
    ASSERT_EQ(p, (Pixel{0, 0, 255, 255}));
  context.EndFrame();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Records that break the draw's preconditions are refused with a debug line
// before anything is bound or counted.
void CheckRefusedDraws(vgl::PdrRenderContext &context) {
  TriangleScene scene(kSolidFragment, {{"color", "Color", v::ShaderParameterType::Float4, 1}});
  v::VertexFormat twoStreams;
  twoStreams.AddAttribute("position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION, 0);
  twoStreams.AddAttribute("normal", v::VertexElementType::FLOAT3, v::VertexSemantic::NORMAL, 1);

  struct Case {
    const char *what;
    std::function<void(v::RenderState &)> change;
    const char *line;
  } cases[] = {
      {"no fragment set",
       [](v::RenderState &r) { r.parameters[v::ShaderStage::Fragment] = nullptr; },
       "Draw: No vertex/fragment shader set. Bailing!"},
      {"no vertex format", [](v::RenderState &r) { r.vertexFormat = nullptr; },
       "Draw: No vertex format set. Bailing!"},
      {"stream without buffer", [&](v::RenderState &r) { r.vertexFormat = &twoStreams; },
       "Draw: No vertex buffer for stream 1"},
  };
  for (const Case &c : cases) {
    v::RenderState record = scene.record;
    c.change(record);
    qvtest::LogCapture::Get().Clear();
    ASSERT_TRUE(context.BeginFrame());
    gl::CallCounter calls;
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
    EXPECT_EQ(calls.Total(), 0u) << c.what;
    EXPECT_EQ(context.GetCallsThisFrame(), 0u) << c.what;
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(c.line)) << c.what;
  }
}

// --- texture units -------------------------------------------------------------

GLint UniformUnit(const vgl::PdrShaderProgram &program, const char *name) {
  return UniformInt(program, name);
}

// Two samplers on one texture share a unit while their sampling codes are
// equal and take a unit each once they differ.
void CheckSamplerUnits(vgl::PdrRenderContext &context) {
  SmallTarget target;
  target.Use(context);
  TriangleScene scene(kTwoSamplerFragment,
                      {{"first", "First", v::ShaderParameterType::Sampler, 1},
                       {"second", "Second", v::ShaderParameterType::Sampler, 1}});
  v::TextureResource *image =
      MakeTexture("image", v::TextureFormat::RGBA8, 1, 1, {10, 20, 30, 255});
  v::Texture2D first(image);
  v::Texture2D second(image);
  ASSERT_TRUE(scene.fragment->SetTexture("first", &first));
  ASSERT_TRUE(scene.fragment->SetTexture("second", &second));

  ASSERT_TRUE(context.BeginFrame());
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  vgl::PdrShaderProgram *program = context.GetCurrentProgram();
  ASSERT_NE(program, nullptr);
  vgl::PdrTexture *native = context.GetDevice()->GetPdrTexture2D(image);
  EXPECT_EQ(UniformUnit(*program, "first"), 0);
  EXPECT_EQ(UniformUnit(*program, "second"), 0);
  EXPECT_EQ(context.GetUnitTexture(0), native);
  EXPECT_EQ(context.GetUnitTexture(1), nullptr);
  EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{20, 40, 60, 255}));

  v::SamplerState nearest = second.GetSamplerState();
  nearest.minFilter = 0;
  second.SetSamplerState(nearest);
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  EXPECT_NE(UniformUnit(*program, "first"), UniformUnit(*program, "second"));
  EXPECT_EQ(context.GetUnitTexture(0), native);
  EXPECT_EQ(context.GetUnitTexture(1), native);
  context.EndFrame();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- read-back and updates -----------------------------------------------------

#if !VGL_ES
// Rows come back top first, with as many bytes a pixel as GL writes for the
// format, whatever depth the resource claims.
void CheckReadBackRows(vgl::PdrRenderContext &context) {
  std::vector<std::uint8_t> rgba(32);
  for (std::size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = static_cast<std::uint8_t>(i);
  std::vector<float> floats(32, 1.0f);
  std::vector<std::uint8_t> floatBytes(floats.size() * 4);
  std::memcpy(floatBytes.data(), floats.data(), floatBytes.size());

  struct Case {
    const char *id;
    v::TextureFormat format;
    int depth;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> expected; // 4 × 2, top row first
  } cases[] = {
      {"rgba8", v::TextureFormat::RGBA8, 4, rgba,
       [&] {
         std::vector<std::uint8_t> e(rgba.begin() + 16, rgba.end());
         e.insert(e.end(), rgba.begin(), rgba.begin() + 16);
         return e;
       }()},
      {"rgba32f", v::TextureFormat::RGBA32F, 4, floatBytes, std::vector<std::uint8_t>(32, 255)},
      // Claims three components (a buffer sized from them would hold 24
      // bytes); GL writes the four of its layout.
      {"rgb8", v::TextureFormat::RGB8, 3, rgba,
       [&] {
         std::vector<std::uint8_t> e(rgba.begin() + 16, rgba.end());
         e.insert(e.end(), rgba.begin(), rgba.begin() + 16);
         return e;
       }()},
  };
  for (const Case &c : cases) {
    v::TextureResource *resource = MakeTextureWithDepth(c.id, c.format, 4, 2, c.pixels, c.depth);
    ASSERT_NE(resource, nullptr) << c.id;
    std::unique_ptr<Poco::Buffer<std::uint8_t>> bytes(context.ReadPixels(resource));
    ASSERT_TRUE(bytes) << c.id;
    ASSERT_EQ(bytes->size(), c.expected.size()) << c.id;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), c.expected) << c.id;
  }
  // Read again, the last texture read is found on its unit and not rebound.
  v::TextureResource *again = R().GetTextureResource("rgb8");
  gl::CallCounter calls;
  std::unique_ptr<Poco::Buffer<std::uint8_t>> bytes(context.ReadPixels(again));
  EXPECT_EQ(calls.Count(gl::Id::BindTexture), 0u);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}
#endif

// A region of a one-byte image reaches exactly its rectangle and leaves the
// unpack state as the context keeps it; a rectangle outside the image is
// refused.
void CheckUpdateRegion(vgl::PdrRenderContext &context, std::uint64_t expectedUploads) {
  v::TextureResource *resource =
      MakeTexture("region", v::TextureFormat::L8, 4, 4, std::vector<std::uint8_t>(16, 0));
  ASSERT_NE(resource, nullptr);
  std::vector<std::uint8_t> image(16);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(100 + i);
  // The first update also gives the texture its image (on ES 3 through
  // immutable storage and one more sub-image upload); count the next one.
  context.UpdateTextureRegion(resource, 0, 1, 2, 3, 2, v::TextureFormat::L8, image.data());
  {
    gl::CallCounter calls;
    context.UpdateTextureRegion(resource, 0, 1, 2, 3, 2, v::TextureFormat::L8, image.data());
    EXPECT_EQ(calls.Count(gl::Id::TexSubImage2D), expectedUploads);
  }
#if !VGL_ES2
  for (GLenum name : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS}) {
    GLint value = -1;
    gl::GetIntegerv(name, &value);
    EXPECT_EQ(value, 0) << name;
  }
  // The one channel, top row first: the context's own read-back where it
  // has one, else the red channel of an RGBA read of a framebuffer.
#if VGL_ES3
  const std::vector<std::uint8_t> rgba = qvtest::ReadTextureRGBA(context, resource);
  ASSERT_EQ(rgba.size(), 64u);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    bytes.push_back(rgba[i]);
#else
  std::unique_ptr<Poco::Buffer<std::uint8_t>> read(context.ReadPixels(resource));
  ASSERT_TRUE(read);
  const std::vector<std::uint8_t> bytes(read->begin(), read->end());
#endif
  ASSERT_EQ(bytes.size(), 16u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
      const std::uint8_t expected = inside ? image[static_cast<std::size_t>(y * 4 + x)] : 0;
      EXPECT_EQ(bytes[static_cast<std::size_t>((3 - y) * 4 + x)], expected) << x << "," << y;
    }
  }
#endif
  GLint alignment = 0;
  gl::GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);

  qvtest::LogCapture::Get().Clear();
  gl::CallCounter calls;
  context.UpdateTextureRegion(resource, 0, 2, 2, 3, 2, v::TextureFormat::L8, image.data());
  EXPECT_EQ(calls.Count(gl::Id::TexSubImage2D), 0u);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("outside the 4 x 4 image"));
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- state shadows -------------------------------------------------------------

// Each record applied a second time sends nothing; a record with blending
// off leaves the factors, so switching it on again sends only the switch.
void CheckRenderStateShadow(vgl::PdrRenderContext &context) {
  std::vector<v::RenderState> records(9);
  records[1].blend = {true,
                      v::SrcBlendFactor::ONE,
                      v::DstBlendFactor::ZERO,
                      v::SrcBlendFactor::ONE,
                      v::DstBlendFactor::ONE,
                      v::BlendEquation::SUBTRACT,
                      v::BlendEquation::MAX};
  records[2].depthTest = true;
  records[2].depthFunc = v::CompareFunc::LESS_EQUAL;
  records[2].depthWrite = true;
  records[3].cull = {true, false};
  records[4].scissor = {true, 1, 1, 2, 2};
  records[5].polygonOffset = true;
  records[5].polygonOffsetFactor = 1.0f;
  records[5].polygonOffsetUnits = 2.0f;
  records[6].stencilTest = true;
  records[6].stencilFront.pass = v::StencilOp::REPLACE;
  records[6].stencilBack.reference = 3;
  records[7].colorWrite = {true, false, true, false};
  records[8].depthRangeNear = 0.25;
  records[8].depthRangeFar = 0.75;
  for (std::size_t i = 0; i < records.size(); ++i) {
    context.ApplyRenderState(records[i]);
    gl::CallCounter calls(true);
    context.ApplyRenderState(records[i]);
    EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{}) << "record " << i;
  }

  context.ApplyRenderState(records[1]);
  context.ApplyRenderState(records[0]);
  {
    gl::CallCounter calls(true);
    context.ApplyRenderState(records[1]);
    EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{"glEnable"});
  }
  GLint source = 0;
  gl::GetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(source, GL_ONE);

  // Only the back face's function values change: one call for that face.
  context.ApplyRenderState(records[6]);
  v::RenderState back = records[6];
  back.stencilBack.reference = 7;
  back.stencilBack.mask = 0x0F;
  {
    gl::CallCounter calls(true);
    context.ApplyRenderState(back);
    EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{"glStencilFuncSeparate"});
  }
  GLint mask = 0;
  gl::GetIntegerv(GL_STENCIL_BACK_VALUE_MASK, &mask);
  EXPECT_EQ(mask, 0x0F);
  gl::GetIntegerv(GL_STENCIL_VALUE_MASK, &mask);
  EXPECT_EQ(mask, 255);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- scissor and viewport ------------------------------------------------------

class TestDisplay : public v::Display {
public:
  TestDisplay(int height, float scale) : Display(1280, height), scale_(scale) {}
  bool Open() override { return true; }
  float GetContentScale() const override { return scale_; }

private:
  float scale_;
};

// The top-left rectangle (10, 20, 100, 50) in GL window coordinates, for
// scissor and viewport alike, against the display's height (times its
// scale), a target's height, and without either the window's own height.
void CheckScissorHeights(vgl::PdrRenderContext &context) {
  int width = 0;
  int windowHeight = 0;
  glfwGetFramebufferSize(context.GetNativeContext().GetWindow(), &width, &windowHeight);

  TestDisplay display720(720, 1.0f);
  TestDisplay display2x(720, 2.0f);
  v::TextureResource *wide = MakeTexture("wide", v::TextureFormat::RGBA8, 256, 128);
  v::Texture2D wideTexture(wide);
  v::RenderTarget sized;
  sized.SetColorAttachment(0, &wideTexture, true);
  v::RenderTarget empty;

  struct Case {
    const char *what;
    v::Display *display;
    v::RenderTarget *target;
    std::array<GLint, 4> expected;
  } cases[] = {
      {"display", &display720, nullptr, {10, 650, 100, 50}},
      {"scaled display", &display2x, nullptr, {20, 1300, 200, 100}},
      {"target over display", &display720, &sized, {10, 58, 100, 50}},
      {"target without attachments", nullptr, &empty, {10, -70, 100, 50}},
      {"window", nullptr, nullptr, {10, windowHeight - 70, 100, 50}},
  };
  const v::ScissorState scissor{true, 10, 20, 100, 50};
  for (const Case &c : cases) {
    v::RenderingDisplay = c.display;
    context.renderTarget = c.target;
    context.viewport = {10, 20, 100, 50};
    context.ApplyScissor(scissor);
    context.ApplyViewport();
    EXPECT_EQ(context.GetScissorShadow(), c.expected) << c.what;
    EXPECT_EQ(context.GetViewportShadow(), c.expected) << c.what;
    std::array<GLint, 4> box{};
    gl::GetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, c.expected) << c.what;
    gl::GetIntegerv(GL_VIEWPORT, box.data());
    EXPECT_EQ(box, c.expected) << c.what;
    // The same rectangle again sends nothing.
    gl::CallCounter calls;
    context.ApplyScissor(scissor);
    context.ApplyViewport();
    EXPECT_EQ(calls.Total(), 0u) << c.what;
  }
  v::RenderingDisplay = nullptr;
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- release hooks -------------------------------------------------------------

// Releasing a render target drops the context's framebuffer object and
// binds the window's framebuffer when it was bound.
void CheckReleaseRenderTarget(vgl::PdrRenderContext &context) {
  auto target = std::make_unique<SmallTarget>();
  target->Use(context);
  context.BindRenderTarget();
  EXPECT_EQ(context.GetFramebufferCount(), 1u);
  context.renderTarget = nullptr;
  context.ReleaseRenderTarget(&target->target);
  EXPECT_EQ(context.GetFramebufferCount(), 0u);
  GLint bound = -1;
  gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(context.GetDefaultFramebuffer()));
  // Unknown to the context: nothing happens.
  gl::CallCounter calls;
  context.ReleaseRenderTarget(&target->target);
  EXPECT_EQ(calls.Total(), 0u);
}

// --- indexed draws -------------------------------------------------------------

// Indices start at first × element size bytes into the index buffer: of nine
// 16-bit indices the first six make nothing visible and the last three the
// covering triangle, so only a draw from index 6 (byte 12) fills the target.
// Indices of a size GL cannot draw are refused with an error line, nothing
// drawn and nothing counted.
void CheckIndexedDraws(vgl::PdrRenderContext &context) {
  SmallTarget target;
  target.Use(context);
  GreenScene scene;
  v::IndexBuffer indices(9, 2, v::Buffer::STATIC, 1);
  const std::uint16_t values[9] = {0, 0, 0, 1, 1, 1, 0, 1, 2};
  std::memcpy(indices.Lock(v::Buffer::WRITE), values, sizeof values);
  indices.Unlock();
  scene.record.indexBuffer = &indices;

  ASSERT_TRUE(context.BeginFrame());
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  context.Clear(clear);
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, scene.record, 1);
  for (const Pixel &p : ReadTarget(context, target))
    ASSERT_EQ(p, (Pixel{0, 0, 0, 255})) << "the first six indices draw nothing";
  context.Draw(v::PrimitiveType::TRIANGLES, 6, 3, scene.record, 1);
  for (const Pixel &p : ReadTarget(context, target))
    ASSERT_EQ(p, (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(context.GetCallsThisFrame(), 3u);

  v::IndexBuffer odd(3, 3, v::Buffer::STATIC, 1);
  std::memset(odd.Lock(v::Buffer::WRITE), 0, 9);
  odd.Unlock();
  scene.record.indexBuffer = &odd;
  qvtest::LogCapture::Get().Clear();
  {
    gl::CallCounter calls(true);
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    for (const std::string &name : calls.TraceNames()) {
      EXPECT_NE(name.rfind("glDrawArrays", 0), 0u) << name;
      EXPECT_NE(name.rfind("glDrawElements", 0), 0u) << name;
    }
  }
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Index buffer elements of unsupported size!"));
  EXPECT_EQ(context.GetCallsThisFrame(), 3u);
  context.EndFrame();
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- releases through the device -------------------------------------------------

// The device's releases reach the context's shadows: a released shader takes
// the current program along, a released texture leaves no unit showing it,
// and the next draw binds both again and draws right. Releasing a program
// that is not current sends nothing.
void CheckDeviceReleasesReachTheContext(vgl::PdrRenderContext &context) {
  SmallTarget target;
  target.Use(context);
  TriangleScene scene(kTwoSamplerFragment,
                      {{"first", "First", v::ShaderParameterType::Sampler, 1},
                       {"second", "Second", v::ShaderParameterType::Sampler, 1}});
  v::TextureResource *image =
      MakeTexture("release.image", v::TextureFormat::RGBA8, 1, 1, {10, 20, 30, 255});
  v::Texture2D texture(image);
  ASSERT_TRUE(scene.fragment->SetTexture("first", &texture));
  ASSERT_TRUE(scene.fragment->SetTexture("second", &texture));
  vgl::PdrRenderDevice &device = *context.GetDevice();

  ASSERT_TRUE(context.BeginFrame());
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  vgl::PdrShaderProgram *program = context.GetCurrentProgram();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(context.GetUnitTexture(0), nullptr);
  MakeShader("release.other.fs", v::ShaderResourceType::Fragment, kSolidFragment,
             {{"color", "Color", v::ShaderParameterType::Float4, 1}});
  vgl::PdrShaderProgram::Slots slots{};
  slots[v::ShaderStage::Vertex] = device.GetPdrShader(R().GetShaderResource("scene.vs"));
  slots[v::ShaderStage::Fragment] = device.GetPdrShader(R().GetShaderResource("release.other.fs"));
  vgl::PdrShaderProgram *other = device.GetPdrShaderProgram(slots);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, program);
  {
    gl::CallCounter calls;
    context.ReleaseProgram(other);
    context.ReleaseProgram(nullptr);
    EXPECT_EQ(calls.Total(), 0u);
    EXPECT_EQ(context.GetCurrentProgram(), program);
  }

  device.ReleaseTexture(image);
  EXPECT_EQ(context.GetUnitTexture(0), nullptr);
  device.ReleaseShader(R().GetShaderResource("scene.fs"));
  EXPECT_EQ(context.GetCurrentProgram(), nullptr);

  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  EXPECT_NE(context.GetCurrentProgram(), nullptr);
  EXPECT_EQ(context.GetUnitTexture(0), device.GetPdrTexture2D(image));
  EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{20, 40, 60, 255}));
  context.EndFrame();
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- released attachments ------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime (no header of GCC's declares it).
extern "C" void __sanitizer_purge_allocator();
#endif

// AddressSanitizer holds freed memory back (its quarantine) so that a late
// use of it is caught, and would never hand a released texture's memory to
// the next one; handed back here, the next allocations may land on it as
// they do without the sanitizer. Nothing to do in other builds.
void HandFreedMemoryBack() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#endif
}

// A texture released while a target's framebuffer has it attached leaves no
// record there: a new texture that takes its place in memory, sampled once
// before it is drawn into, is still attached and receives the clear. Forty
// rounds of clear into A, release A, make B, sample B, clear into B, read
// B: memory is reused on the way, and every clear must arrive. Whether B's
// native texture lands on A's memory depends on what else allocates that
// size in between, which differs from process to process; blocks of that
// size freed right after A (none to three, by round) are taken first by
// such allocations, so some round reuses A's memory whatever they are.
[[maybe_unused]] void CheckReleasedAttachmentIsForgotten(vgl::PdrRenderContext &context) {
  SmallTarget sampled;
  TriangleScene scene(kTwoSamplerFragment,
                      {{"first", "First", v::ShaderParameterType::Sampler, 1},
                       {"second", "Second", v::ShaderParameterType::Sampler, 1}});
  vgl::PdrRenderDevice &device = *context.GetDevice();
  v::RenderTarget target;
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  int reused = 0, lost = 0;
  ASSERT_TRUE(context.BeginFrame());
  for (int round = 0; round < 40; ++round) {
    std::vector<std::unique_ptr<char[]>> spacers;
    for (int i = 0; i < round % 4; ++i)
      spacers.emplace_back(new char[sizeof(vgl::PdrTexture2D)]);
    auto a = std::make_unique<v::Texture2D>(MakeTexture("reuse", v::TextureFormat::RGBA8, 4, 4));
    target.SetColorAttachment(0, a.get(), true);
    context.renderTarget = &target;
    context.viewport = {0, 0, 4, 4};
    clear.color = {1.0f, 0.0f, 0.0f, 1.0f};
    context.Clear(clear);
    const vgl::PdrTexture *nativeA = device.GetPdrTexture2D(a->GetResource());
    target.SetColorAttachment(0, nullptr, false);
    a.reset();
    R().RemoveResource("reuse");
    spacers.clear();
    HandFreedMemoryBack();

    v::TextureResource *resourceB = MakeTexture("reuse", v::TextureFormat::RGBA8, 4, 4);
    v::Texture2D b(resourceB);
    ASSERT_TRUE(scene.fragment->SetTexture("first", &b));
    ASSERT_TRUE(scene.fragment->SetTexture("second", &b));
    sampled.Use(context);
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    reused += device.GetPdrTexture2D(resourceB) == nativeA ? 1 : 0;

    target.SetColorAttachment(0, &b, true);
    context.renderTarget = &target;
    clear.color = {0.0f, 1.0f, 0.0f, 1.0f};
    context.Clear(clear);
    const std::vector<std::uint8_t> bytes = qvtest::ReadTextureRGBA(context, resourceB);
    const bool green =
        bytes.size() == 64 && bytes[0] == 0 && bytes[1] == 255 && bytes[2] == 0 && bytes[3] == 255;
    lost += green ? 0 : 1;
    target.SetColorAttachment(0, nullptr, false);
    context.renderTarget = nullptr;
    scene.fragment->SetTexture("first", nullptr);
    scene.fragment->SetTexture("second", nullptr);
    R().RemoveResource("reuse");
  }
  context.EndFrame();
  EXPECT_EQ(lost, 0) << "clears lost of 40, " << reused << " rounds reused memory";
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#if defined(__SANITIZE_ADDRESS__)
  if (reused == 0)
    GTEST_SKIP() << "AddressSanitizer handed none of the released textures' memory back, even "
                    "with its quarantine purged: the reuse was not reached";
#endif
  EXPECT_GT(reused, 0) << "no round reused the released texture's memory";
}

// --- texture copies ----------------------------------------------------------------

// A copy between two colour textures of one size and format fills the
// target with the source's pixels (where the back-end copies at all), with
// the scissor test on, and leaves the context's target bound; other sizes
// or formats are refused with nothing done.
[[maybe_unused]] void CheckCopyTexture(vgl::PdrRenderContext &context, bool copies) {
  SmallTarget source;
  v::Texture2D target(MakeTexture("copy.target", v::TextureFormat::RGBA8, 4, 4));
  v::Texture2D wide(MakeTexture("copy.wide", v::TextureFormat::RGBA8, 8, 4));
  v::Texture2D deep(MakeTexture("copy.deep", v::TextureFormat::RGBA16F, 4, 4));
  source.Use(context);
  ASSERT_TRUE(context.BeginFrame());
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  clear.color = {1.0f, 0.0f, 0.0f, 1.0f};
  context.Clear(clear);
  // A scissored clear of the target elsewhere: the scissor test is left on.
  clear.scissor = {true, 0, 0, 1, 1};
  context.Clear(clear);

  EXPECT_FALSE(context.CopyTexture(&source.texture, &wide));
  EXPECT_FALSE(context.CopyTexture(&source.texture, &deep));
  EXPECT_FALSE(context.CopyTexture(nullptr, &target));
  EXPECT_EQ(context.CopyTexture(&source.texture, &target), copies);
  if (copies) {
    const std::vector<std::uint8_t> bytes = qvtest::ReadTextureRGBA(context, target.GetResource());
    ASSERT_EQ(bytes.size(), 64u);
    for (std::size_t i = 0; i < bytes.size(); i += 4)
      EXPECT_EQ((Pixel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}),
                (Pixel{255, 0, 0, 255}))
          << "pixel " << i / 4;
  }
  // The source's framebuffer is still the one bound: a clear reaches it.
  clear.scissor = {};
  clear.color = {0.0f, 0.0f, 1.0f, 1.0f};
  context.Clear(clear);
  EXPECT_EQ(ReadTarget(context, source)[5], (Pixel{0, 0, 255, 255}));
  context.EndFrame();
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- attachments -----------------------------------------------------------------

// A target's texture that gets its image when it is attached is bound on the
// last unit for that, and the unit's shadow says so: GL and the shadow agree
// on that unit afterwards, so a later sampling of another texture there is
// not taken as already bound.
void CheckAttachmentBindIsRecorded(vgl::PdrRenderContext &context) {
  SmallTarget target;
  target.Use(context);
  context.BindRenderTarget();
  const auto last = static_cast<std::size_t>(context.GetCaps().MAX_TEXTURE_UNITS - 1);
  vgl::PdrTexture *native = context.GetDevice()->GetPdrTexture2D(target.resource);
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->IsUploaded());
  EXPECT_EQ(context.GetUnitTexture(last), native);
  GLint active = 0;
  gl::GetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, static_cast<GLint>(GL_TEXTURE0 + last));
  GLint bound = 0;
  gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(native->GetName()));
  // Bound again, the attached texture is neither bound nor attached anew.
  gl::CallCounter calls;
  context.BindRenderTarget();
  EXPECT_EQ(calls.Count(gl::Id::BindTexture), 0u);
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- repeated clears -----------------------------------------------------------

// A clear repeated with the same request sends only the clear itself, apart
// from what binding a render target always sends: into the window's
// framebuffer and into a target. The request clears colour and stencil.
void CheckRepeatedClear(vgl::PdrRenderContext &context, const std::vector<std::string> &window,
                        const std::vector<std::string> &target) {
  SmallTarget small;
  struct Case {
    const char *what;
    v::RenderTarget *target;
    const std::vector<std::string> &repeat;
  } cases[] = {{"window", nullptr, window}, {"target", &small.target, target}};
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR | v::ClearState::STENCIL;
  clear.color = {0.25f, 0.5f, 0.75f, 1.0f};
  clear.depth = 0.5;
  clear.stencil = 3;
  clear.scissor = {true, 0, 0, 2, 2};
  for (const Case &c : cases) {
    context.renderTarget = c.target;
    context.viewport = {0, 0, 4, 4};
    ASSERT_TRUE(context.BeginFrame());
    context.Clear(clear);
    gl::CallCounter calls(true);
    context.Clear(clear);
    EXPECT_EQ(calls.TraceNames(), c.repeat) << c.what;
    context.EndFrame();
  }
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- compute -------------------------------------------------------------------

#if VGL_API3
#if VGL_ES3
// OpenGL ES fixes image units in the shader, in declaration order.
const char *const kComputeImages =
    "#version 310 es\n"
    "layout(local_size_x = 2, local_size_y = 2) in;\n"
    "layout(rgba8, binding = 0) uniform readonly highp image2D src;\n"
    "layout(rgba8, binding = 1) uniform writeonly highp image2D dst;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  imageStore(dst, p, imageLoad(src, p) + vec4(p.x, p.y, p.x + 4 * p.y, 0.0) / 255.0);\n"
    "}\n";
const char *const kFetchFragment = "#version 300 es\n"
                                   "precision mediump float;\n"
                                   "uniform mediump sampler2D image;\n"
                                   "out vec4 fragColor;\n"
                                   "void main() {\n"
                                   "  fragColor = texelFetch(image, ivec2(gl_FragCoord.xy), 0);\n"
                                   "}\n";
#else
const char *const kComputeImages =
    "#version 430\n"
    "layout(local_size_x = 2, local_size_y = 2) in;\n"
    "layout(rgba8) uniform readonly image2D src;\n"
    "layout(rgba8) uniform writeonly image2D dst;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  imageStore(dst, p, imageLoad(src, p) + vec4(p.x, p.y, p.x + 4 * p.y, 0.0) / 255.0);\n"
    "}\n";
const char *const kFetchFragment = "#version 150\n"
                                   "uniform sampler2D image;\n"
                                   "out vec4 fragColor;\n"
                                   "void main() {\n"
                                   "  fragColor = texelFetch(image, ivec2(gl_FragCoord.xy), 0);\n"
                                   "}\n";
#endif

// A dispatch reads one image and writes another, bound to image units 0 and
// 1 in declaration order, and a draw right after it samples what it wrote:
// the barrier after the dispatch makes the writes visible to the draw and
// to read-backs. Texel (x, y) of the result is the source's plus (x, y,
// x + 4y) steps; rows are read back top first.
void CheckComputeImagesThenDraw(vgl::PdrRenderContext &context) {
  if (!context.GetCaps().SHADER_COMPUTE || !context.GetCaps().TEXTURE_SHADER_STORE)
    GTEST_SKIP() << "no compute shaders with images";
  MakeShader("images.cs", v::ShaderResourceType::Compute, kComputeImages,
             {{"src", "Source", v::ShaderParameterType::Image, 1},
              {"dst", "Destination", v::ShaderParameterType::Image, 1}});
  std::unique_ptr<v::ShaderParameters> parameters(R().CreateShaderParameters("images.cs"));
  std::vector<std::uint8_t> source;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      source.insert(source.end(),
                    {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * y), 7, 255});
  // OpenGL ES binds only immutable storage as an image, which the storage
  // flag asks for.
  const std::uint32_t immutable = 4;
  v::TextureResource *input =
      MakeTexture("images.src", v::TextureFormat::RGBA8, 4, 4, source, immutable);
  v::TextureResource *output =
      MakeTexture("images.dst", v::TextureFormat::RGBA8, 4, 4, {}, immutable);
  v::Texture2D src(input);
  v::Texture2D dst(output);
  src.SetImageBinding(0, 0);
  dst.SetImageBinding(0, 1);
  v::SamplerState nearest;
  nearest.minFilter = 0;
  nearest.magFilter = 0;
  dst.SetSamplerState(nearest);
  ASSERT_TRUE(parameters->SetTexture("src", &src));
  ASSERT_TRUE(parameters->SetTexture("dst", &dst));

  v::DispatchState dispatch;
  dispatch.groups = {2, 2, 1};
  dispatch.parameters = parameters.get();
  {
    gl::CallCounter calls;
    context.Dispatch(dispatch);
    EXPECT_EQ(calls.Count(gl::Id::DispatchCompute), 1u);
    EXPECT_EQ(calls.Count(gl::Id::BindImageTexture), 2u);
    EXPECT_EQ(calls.Count(gl::Id::MemoryBarrier), 1u);
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  auto expected = [](int x, int y) {
    return Pixel{static_cast<std::uint8_t>(11 * x), static_cast<std::uint8_t>(11 * y),
                 static_cast<std::uint8_t>(7 + x + 4 * y), 255};
  };
  const std::vector<std::uint8_t> written = qvtest::ReadTextureRGBA(context, output);
  ASSERT_EQ(written.size(), 64u);
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t *p = written.data() + (row * 4 + x) * 4;
      EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected(x, 3 - row)) << x << "," << 3 - row;
    }

  SmallTarget target;
  target.Use(context);
  TriangleScene scene(kFetchFragment, {{"image", "Image", v::ShaderParameterType::Sampler, 1}});
  ASSERT_TRUE(scene.fragment->SetTexture("image", &dst));
  ASSERT_TRUE(context.BeginFrame());
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  const std::vector<Pixel> drawn = ReadTarget(context, target);
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(drawn[static_cast<std::size_t>(row * 4 + x)], expected(x, 3 - row))
          << x << "," << 3 - row;
  context.EndFrame();
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}
#endif

// --- separable stage programs ----------------------------------------------------

#if VGL_API3
#if VGL_GL3
#define VGL_STAGE_VERSION "#version 150\n"
#define VGL_HIGHP ""
#define VGL_MEDIUMP ""
#else
#define VGL_STAGE_VERSION "#version 300 es\n"
#define VGL_HIGHP "precision highp float;\n"
#define VGL_MEDIUMP "precision mediump float;\n"
#endif

// The GL program a context's bound pipeline runs for one stage.
GLuint PipelineStage(const vgl::PdrRenderContext &context, GLenum stage) {
  GLint name = 0;
  gl::GetProgramPipelineiv(context.GetBoundPipeline(), stage, &name);
  return static_cast<GLuint>(name);
}

// An edit of the fragment stage builds a program for that stage alone: the
// vertex stage's program, and so the driver's machine code for it, stays.
// The evaluation's check compiled the new text, so nothing is compiled;
// one shader is attached and one program linked. The new stage takes the
// parameter values of the draw.
void CheckFragmentEditKeepsTheVertexProgram(vgl::PdrRenderContext &context) {
  vgl::PdrRenderDevice &device = *context.GetDevice();
  ASSERT_TRUE(device.UsesSeparablePrograms());
  SmallTarget target;
  target.Use(context);
  GreenScene scene;
  ASSERT_TRUE(context.BeginFrame());
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  vgl::PdrShaderProgram *before = context.GetCurrentProgram();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->IsPipeline());
  const GLuint vertex = before->GetStages()[v::ShaderStage::Vertex]->GetName();
  EXPECT_EQ(PipelineStage(context, GL_VERTEX_SHADER), vertex);
  EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{0, 255, 0, 255}));

  // The colour's channels turned round: blue where green was.
  const std::string edited =
      VGL_STAGE_VERSION VGL_MEDIUMP "uniform vec4 color;\n"
                                    "out vec4 fragColor;\n"
                                    "void main() { fragColor = color.rbga; }\n";
  std::string log;
  ASSERT_TRUE(device.CheckShaderStage(v::ShaderStage::Fragment, edited, log)) << log;
  R().GetShaderResource("scene.fs")->SetSource(edited, vgl::kBackend.deviceName);
  {
    gl::CallCounter calls;
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    EXPECT_EQ(calls.Count(gl::Id::CompileShader), 0u);
    EXPECT_EQ(calls.Count(gl::Id::CreateProgram), 1u);
    EXPECT_EQ(calls.Count(gl::Id::AttachShader), 1u);
    EXPECT_EQ(calls.Count(gl::Id::LinkProgram), 1u);
  }
  vgl::PdrShaderProgram *after = context.GetCurrentProgram();
  ASSERT_NE(after, nullptr);
  ASSERT_TRUE(after->IsPipeline());
  EXPECT_EQ(after->GetStages()[v::ShaderStage::Vertex]->GetName(), vertex);
  EXPECT_EQ(PipelineStage(context, GL_VERTEX_SHADER), vertex);
  EXPECT_EQ(PipelineStage(context, GL_FRAGMENT_SHADER),
            after->GetStages()[v::ShaderStage::Fragment]->GetName());
  EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{0, 0, 255, 255}));
  context.EndFrame();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Both stages declare "level"; the vertex stage hands its copy on through
// "v_level". As in one linked program, the value of the last set that
// carries the id (the fragment stage's) reaches both stages: red is the
// vertex stage's copy, green the fragment stage's. Linked and pipeline
// programs give the same pixel.
void CheckValuesReachEveryStage(vgl::PdrRenderContext &context) {
  vgl::PdrRenderDevice &device = *context.GetDevice();
  SmallTarget target;
  target.Use(context);
  const char *const vertexSource = VGL_STAGE_VERSION "in vec2 position;\n"
                                                     "uniform float level;\n"
                                                     "out float v_level;\n"
                                                     "void main() {\n"
                                                     "  v_level = level;\n"
                                                     "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                                     "}\n";
  const char *const fragmentSource =
      VGL_STAGE_VERSION VGL_HIGHP "uniform float level;\n"
                                  "in float v_level;\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(v_level, level, 0.0, 1.0); }\n";
  const std::vector<v::ShaderParameterInfo> level = {
      {"level", "Level", v::ShaderParameterType::Float1, 1}};
  TriangleScene scene(fragmentSource, level, vertexSource, level);
  ASSERT_TRUE(scene.vertex->SetFloat("level", 0.25f));
  ASSERT_TRUE(scene.fragment->SetFloat("level", 0.5f));
  for (const bool separable : {true, false}) {
    SCOPED_TRACE(separable ? "pipeline" : "linked");
    device.ReleaseAll();
    device.SetSeparablePrograms(separable);
    ASSERT_TRUE(context.BeginFrame());
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    ASSERT_NE(context.GetCurrentProgram(), nullptr);
    EXPECT_EQ(context.GetCurrentProgram()->IsPipeline(), separable);
    EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{128, 128, 0, 255}));
    context.EndFrame();
  }
  device.SetSeparablePrograms(true);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// A pass's parameter is one uniform of the pass, as one linked program makes
// it: a value or texture attached to one stage reaches the uniform of its
// name in every other stage, which need not declare the parameter. Each
// stage that reads a uniform hands on "ok" (1 when it read the expected
// value); the fragment stage draws green when every reader was right, red
// otherwise. The textures come after another texture of the same stage, so
// a sampler left at unit 0 reads that one (red) instead. Pipeline and linked
// program must both draw green, and the draw must count as reading the
// textures. A uniform that no parameter sets reads its initial zero; one
// whose type the parameter cannot set keeps it too, with the warning one
// linked program gives.
void CheckParametersReachEveryStage(vgl::PdrRenderContext &context) {
  vgl::PdrRenderDevice &device = *context.GetDevice();
  SmallTarget target;
  // What the previous pass drew: green all over.
  v::TextureResource *previousImage = MakeTexture("previous", v::TextureFormat::RGBA8, 4, 4);
  v::Texture2D previous(previousImage);
  v::RenderTarget previousTarget;
  previousTarget.SetColorAttachment(0, &previous, true);
  v::Texture2D red(MakeTexture("red", v::TextureFormat::RGBA8, 1, 1, {255, 0, 0, 255}));
  v::Texture2D green(MakeTexture("green", v::TextureFormat::RGBA8, 1, 1, {0, 255, 0, 255}));

  const std::string version = VGL_STAGE_VERSION;
#if VGL_GL3
  const std::string geometryVersion = "#version 150\n";
#else
  const std::string geometryVersion = "#version 320 es\n";
#endif
  const std::string readFloat = "uniform float xv;\n";
  const std::string floatRight = "(abs(xv - 0.25) < 0.01)";
  const std::string readTexture = "uniform sampler2D tex;\n";
  const std::string textureRight = "(textureLod(tex, vec2(0.5), 0.0).g > 0.5)";
  // The other texture, red, sampled first; its blue is 0.
  const std::string readOther = "uniform sampler2D other;\n";
  const std::string otherBlue = "textureLod(other, vec2(0.5), 0.0).b";
  auto vertex = [](const std::string &v, const std::string &declarations, const std::string &ok) {
    return v + "in vec2 position;\n" + declarations + "out float ok;\n" +
           "void main() {\n  ok = " + ok + ";\n  gl_Position = vec4(position, 0.0, 1.0);\n}\n";
  };
  auto fragment = [](const std::string &v, const std::string &declarations, const std::string &ok,
                     const std::string &blue) {
    return v + VGL_HIGHP "in float ok;\n" + declarations + "out vec4 fragColor;\n" +
           "void main() {\n  float good = " + ok + ";\n  fragColor = vec4(1.0 - good, good, " +
           blue + ", 1.0);\n}\n";
  };
  const std::string geometryReadsFloat =
      geometryVersion + "layout(triangles) in;\n"
                        "layout(triangle_strip, max_vertices = 3) out;\n" +
      readFloat + "out float ok;\n" +
      "void main() {\n"
      "  for (int i = 0; i < 3; ++i) {\n"
      "    ok = " + floatRight + " ? 1.0 : 0.0;\n"
      "    gl_Position = gl_in[i].gl_Position;\n"
      "    EmitVertex();\n"
      "  }\n"
      "  EndPrimitive();\n"
      "}\n";

  using Info = std::vector<v::ShaderParameterInfo>;
  const Info floatParameter = {{"xv", "X", v::ShaderParameterType::Float1, 1}};
  const Info textureParameters = {{"other", "Other", v::ShaderParameterType::Sampler, 1},
                                  {"tex", "Tex", v::ShaderParameterType::Sampler, 1}};
  auto setFloat = [](v::ShaderParameters &set) { return set.SetFloat("xv", 0.25f); };
  auto setTextures = [&](v::Texture2D &texture) {
    return [&red, &texture](v::ShaderParameters &set) {
      return set.SetTexture("other", &red) && set.SetTexture("tex", &texture);
    };
  };
  auto setNothing = [](v::ShaderParameters &) { return true; };

  struct Case {
    const char *what;
    std::string vertex, geometry, fragment;
    Info vertexParameters, geometryParameters, fragmentParameters;
    // Sets the values on the set of the stage they are attached to.
    std::function<bool(v::ShaderParameters &)> set;
    v::ShaderStage::Type attachedTo;
    // A texture the draw reads, or null.
    v::Texture2D *reads;
    // The warning of a parameter the uniform of its name cannot take, or
    // null when none is due.
    const char *warning = nullptr;
  };
  const Case cases[] = {
      {"a float attached to the fragment stage, read by the vertex stage",
       vertex(version, readFloat, floatRight + " ? 1.0 : 0.0"), "",
       fragment(version, "", "ok", "0.0"), {}, {}, floatParameter, setFloat,
       v::ShaderStage::Fragment, nullptr},
      {"a texture attached to the fragment stage, read by the vertex stage",
       vertex(version, readTexture, textureRight + " ? 1.0 : 0.0"), "",
       fragment(version, readOther, "ok", otherBlue), {}, {}, textureParameters,
       setTextures(green), v::ShaderStage::Fragment, &green},
      {"a float attached to the vertex stage, read by the fragment stage",
       vertex(version, "", "1.0"), "",
       fragment(version, readFloat, "ok * (" + floatRight + " ? 1.0 : 0.0)", "0.0"),
       floatParameter, {}, {}, setFloat, v::ShaderStage::Vertex, nullptr},
      {"a texture attached to the vertex stage, read by the fragment stage",
       vertex(version, readOther, otherBlue + " < 0.5 ? 1.0 : 0.0"), "",
       fragment(version, readTexture, "ok * (" + textureRight + " ? 1.0 : 0.0)", "0.0"),
       textureParameters, {}, {}, setTextures(green), v::ShaderStage::Vertex, &green},
      {"the previous pass's output attached to the fragment stage, read by the vertex stage",
       vertex(version, readTexture, textureRight + " ? 1.0 : 0.0"), "",
       fragment(version, readOther, "ok", otherBlue), {}, {}, textureParameters,
       setTextures(previous), v::ShaderStage::Fragment, &previous},
      {"a float attached to the fragment stage, read by the geometry stage",
       geometryVersion + "in vec2 position;\n"
                         "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
       geometryReadsFloat, fragment(geometryVersion, "", "ok", "0.0"), {}, {}, floatParameter,
       setFloat, v::ShaderStage::Fragment, nullptr},
      {"a uniform that no parameter sets reads zero",
       vertex(version, "uniform float unset;\n", "unset == 0.0 ? 1.0 : 0.0"), "",
       fragment(version, "", "ok", "0.0"), {}, {}, {}, setNothing, v::ShaderStage::Fragment,
       nullptr},
      {"a float attached to the fragment stage, read as a vec2 by the vertex stage",
       vertex(version, "uniform vec2 xv;\n", "xv == vec2(0.0) ? 1.0 : 0.0"), "",
       fragment(version, "", "ok", "0.0"), {}, {}, floatParameter, setFloat,
       v::ShaderStage::Fragment, nullptr,
       "Parameter 'xv' is float, but the shader declares it as vec2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool geometry = !c.geometry.empty();
    if (geometry && !context.GetCaps().SHADER_GEOMETRY) {
      ADD_FAILURE() << "the context has no geometry stage";
      continue;
    }
    // The scene's resources outlive it: an earlier case's declarations
    // would stay, and their zero values reach the uniforms too.
    for (const char *id : {"scene.vs", "scene.gs", "scene.fs"}) {
      if (v::ShaderResource *resource = R().GetShaderResource(id))
        resource->ClearParameters();
    }
    TriangleScene scene(c.fragment, c.fragmentParameters, c.vertex, c.vertexParameters);
    std::unique_ptr<v::ShaderParameters> geometrySet;
    if (geometry) {
      MakeShader("scene.gs", v::ShaderResourceType::Geometry, c.geometry, c.geometryParameters);
      geometrySet.reset(R().CreateShaderParameters("scene.gs"));
      scene.record.parameters[v::ShaderStage::Geometry] = geometrySet.get();
    }
    v::ShaderParameters *attached = scene.record.parameters[c.attachedTo];
    ASSERT_NE(attached, nullptr);
    ASSERT_TRUE(c.set(*attached));
    std::vector<Pixel> drawn[2];
    for (const bool separable : {true, false}) {
      SCOPED_TRACE(separable ? "pipeline" : "linked");
      device.ReleaseAll();
      device.SetSeparablePrograms(separable);
      qvtest::LogCapture::Get().Clear();
      ASSERT_TRUE(context.BeginFrame());
      context.renderTarget = &previousTarget;
      context.viewport = {0, 0, 4, 4};
      v::ClearState clear;
      clear.flags = v::ClearState::COLOR;
      clear.color = {0.0f, 1.0f, 0.0f, 1.0f};
      context.Clear(clear);
      target.Use(context);
      context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
      ASSERT_NE(context.GetCurrentProgram(), nullptr);
      EXPECT_EQ(context.GetCurrentProgram()->IsPipeline(), separable);
      EXPECT_EQ(LinkStatus(*context.GetCurrentProgram()), "GL_TRUE");
      drawn[separable ? 0 : 1] = ReadTarget(context, target);
      EXPECT_EQ(drawn[separable ? 0 : 1], std::vector<Pixel>(16, Pixel{0, 255, 0, 255}));
      if (c.reads != nullptr) {
        EXPECT_TRUE(context.ReadsTexture(scene.record, *c.reads));
      }
      if (c.warning != nullptr) {
        EXPECT_TRUE(qvtest::LogCapture::Get().Contains(c.warning));
      } else {
        EXPECT_FALSE(qvtest::LogCapture::Get().Contains("does not reach the shader"));
      }
      context.EndFrame();
      // GL refuses the value a mismatched uniform is sent.
      const std::vector<GLenum> errors = TakeErrors();
      if (c.warning == nullptr) {
        EXPECT_EQ(errors, std::vector<GLenum>{});
      }
    }
    EXPECT_EQ(drawn[0], drawn[1]);
  }
  device.SetSeparablePrograms(true);
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Passes whose stages cannot run as separate programs link whole and draw
// what one linked program draws, without a GL error. `precisionsMayDiffer`
// tells whether the driver runs separate stages whose interface precisions
// differ (desktop GL ignores precision; OpenGL ES refuses them at
// validation, logged once).
void CheckPassesThatLinkWhole(vgl::PdrRenderContext &context, bool precisionsMayDiffer) {
  SmallTarget target;
  target.Use(context);
  const char *const twoOutputs = VGL_STAGE_VERSION "in vec2 position;\n"
                                                   "out vec4 v_color;\n"
                                                   "out vec2 v_texcoord;\n"
                                                   "void main() {\n"
                                                   "  v_color = vec4(1.0, 0.0, 0.0, 1.0);\n"
                                                   "  v_texcoord = vec2(0.0, 1.0);\n"
                                                   "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                                   "}\n";
  // Reads one of the two: matched by name in a linked program, by nothing
  // in particular between separable ones.
  const char *const readsTexcoord =
      VGL_STAGE_VERSION VGL_HIGHP "in vec2 v_texcoord;\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(v_texcoord, 0.0, 1.0); }\n";
  const char *const oneOutput = VGL_STAGE_VERSION "in vec2 position;\n"
                                                  "out vec2 v_texcoord;\n"
                                                  "void main() {\n"
                                                  "  v_texcoord = vec2(0.0, 1.0);\n"
                                                  "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                                  "}\n";
  const char *const mediumTexcoord =
      VGL_STAGE_VERSION VGL_MEDIUMP "in vec2 v_texcoord;\n"
                                    "out vec4 fragColor;\n"
                                    "void main() { fragColor = vec4(v_texcoord, 0.0, 1.0); }\n";
  const struct {
    const char *what;
    const char *vertex;
    const char *fragment;
    bool pipeline;
    bool logged;
  } cases[] = {
      {"an output the next stage does not read", twoOutputs, readsTexcoord, false, false},
      {"the same interface", oneOutput, readsTexcoord, true, false},
      {"precisions that differ", oneOutput, mediumTexcoord, precisionsMayDiffer,
       !precisionsMayDiffer},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    context.GetDevice()->ReleaseAll();
    qvtest::LogCapture::Get().Clear();
    TriangleScene scene(c.fragment, {}, c.vertex);
    ASSERT_TRUE(context.BeginFrame());
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    ASSERT_NE(context.GetCurrentProgram(), nullptr);
    EXPECT_EQ(context.GetCurrentProgram()->IsPipeline(), c.pipeline);
    EXPECT_EQ(LinkStatus(*context.GetCurrentProgram()), "GL_TRUE");
    EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{0, 255, 0, 255}));
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    EXPECT_EQ(qvtest::LogCapture::Get().Contains("do not validate as separate programs"), c.logged);
    context.EndFrame();
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Pipeline objects are each context's own; a released stage takes every
// pipeline that uses it out of every context, and its own program with
// it, while the other stage's program stays for the next pass. ReleaseAll
// leaves no pipeline and no stage program.
void CheckPipelinesAreReleasedEverywhere(vgl::PdrRenderContext &context) {
  vgl::PdrRenderDevice &device = *context.GetDevice();
  std::unique_ptr<vgl::PdrRenderContext> second(
      static_cast<vgl::PdrRenderContext *>(device.CreateRenderContext({})));
  ASSERT_NE(second, nullptr);
  SmallTarget target;
  GreenScene scene;
  for (vgl::PdrRenderContext *c : {second.get(), &context}) {
    target.Use(*c);
    ASSERT_TRUE(c->BeginFrame());
    c->Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
    EXPECT_EQ(ReadTarget(*c, target)[0], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(c->GetPipelineCount(), 1u);
    EXPECT_NE(c->GetBoundPipeline(), 0u);
    c->EndFrame();
    c->renderTarget = nullptr;
  }
  vgl::PdrShaderProgram *program = context.GetCurrentProgram();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->IsPipeline());
  const GLuint vertex = program->GetStages()[v::ShaderStage::Vertex]->GetName();
  const GLuint fragment = program->GetStages()[v::ShaderStage::Fragment]->GetName();
  const GLuint pipeline = context.GetBoundPipeline();
  EXPECT_EQ(device.CountObjects().stagePrograms, 2u);

  device.ReleaseShader(R().GetShaderResource("scene.vs"));
  for (vgl::PdrRenderContext *c : {second.get(), &context}) {
    EXPECT_EQ(c->GetPipelineCount(), 0u);
    EXPECT_EQ(c->GetBoundPipeline(), 0u);
    EXPECT_EQ(c->GetCurrentProgram(), nullptr);
  }
  EXPECT_EQ(gl::IsProgramPipeline(pipeline), GL_FALSE);
  EXPECT_EQ(gl::IsProgram(vertex), GL_FALSE);
  EXPECT_EQ(gl::IsProgram(fragment), GL_TRUE);
  EXPECT_EQ(device.CountObjects().stagePrograms, 1u);

  target.Use(context);
  ASSERT_TRUE(context.BeginFrame());
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, scene.record, 1);
  EXPECT_EQ(context.GetCurrentProgram()->GetStages()[v::ShaderStage::Fragment]->GetName(),
            fragment);
  EXPECT_EQ(ReadTarget(context, target)[0], (Pixel{0, 255, 0, 255}));
  context.EndFrame();

  device.ReleaseAll();
  EXPECT_EQ(context.GetPipelineCount(), 0u);
  EXPECT_EQ(device.CountObjects(), vgl::PdrRenderDevice::ObjectCounts{});
  EXPECT_EQ(gl::IsProgram(fragment), GL_FALSE);
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}
#endif

} // namespace
