#pragma once

// Pixel checks of whole drawings through the framework's drawing interface on
// a real driver: the built-in checkerboard of the 2D renderer and a generated
// sphere, each drawn into a small render target and read back. Shared by the
// test files of the three back-ends; each includes its back-end's header
// first, which fixes VGL_NAMESPACE.

#include "GLObjectFixture.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Mesh.h"
#include "v/v_RenderState.h"
#include "v/v_RenderTarget.h"
#include "v/v_Texture.h"
#include "v/v_VertexFormat.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <Poco/Buffer.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream &operator<<(std::ostream &out, const Rgba &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Equal within one step in every channel: drivers may round a float colour
// such as 0.5 either way when they store it in eight bits.
inline bool Near(const Rgba &a, const Rgba &b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
         std::abs(a.a - b.a) <= 1;
}

// A width × height RGBA target that the context draws into, read back with
// the top row first.
class PixelTarget {
public:
  PixelTarget(const std::string &id, int width, int height)
      : width_(width), height_(height),
        resource_(MakeTexture(id, v::TextureFormat::RGBA8, width, height)), texture_(resource_) {
    target_.SetColorAttachment(0, &texture_, true);
  }

  void Use(vgl::PdrRenderContext &context) {
    context.renderTarget = &target_;
    context.viewport = {0, 0, width_, height_};
  }

  // Empty, with a failure, when the back-end gave no image of the target's
  // size. OpenGL ES 2 has no read-back of its own: the framebuffer that the
  // context left bound is read directly, bottom row first.
  std::vector<Rgba> Read([[maybe_unused]] vgl::PdrRenderContext &context) {
    const auto size = static_cast<std::size_t>(width_ * height_ * 4);
    std::vector<std::uint8_t> bytes(size);
#if VGL_ES2
    std::vector<std::uint8_t> bottomUp(size);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const auto row = static_cast<std::size_t>(width_ * 4);
    for (int y = 0; y < height_; ++y)
      std::memcpy(bytes.data() + static_cast<std::size_t>(y) * row,
                  bottomUp.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
#else
    std::unique_ptr<Poco::Buffer<std::uint8_t>> read(context.ReadPixels(resource_));
    if (!read || read->size() != size) {
      ADD_FAILURE() << "no read-back of " << size << " bytes";
      return {};
    }
    std::memcpy(bytes.data(), read->begin(), size);
#endif
    std::vector<Rgba> pixels;
    for (std::size_t i = 0; i < size; i += 4)
      pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
  }

  int Width() const {
    return width_;
  }
  int Height() const {
    return height_;
  }

private:
  int width_;
  int height_;
  v::TextureResource *resource_;
  v::Texture2D texture_;
  v::RenderTarget target_;
};

inline void ClearTarget(vgl::PdrRenderContext &context, const std::array<float, 4> &color) {
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR;
  clear.color = color;
  context.Clear(clear);
}

// --- checkerboard --------------------------------------------------------------

// The built-in checkerboard with the 2D renderer's vertex shader over a
// rectangle in pixel coordinates (top-left origin, as the 2D renderer lays
// out its quads): light squares are 0.5 and dark ones 0.4 in all four
// channels, alpha included, counted from the bottom-left corner in squares
// of the given size. Sizes whose square counts are even along y tell a
// flipped y, and unequal sides tell swapped axes.
void CheckCheckerBoard(vgl::PdrRenderContext &context) {
  v::LoadBuiltInResources();
  std::unique_ptr<v::ShaderParameters> vertex(
      R().CreateShaderParameters("v.Internal.G2D.Shader.Vertex"));
  std::unique_ptr<v::ShaderParameters> fragment(
      R().CreateShaderParameters("v.Internal.G2D.Shader.Fragment.CheckerBoard"));
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(fragment, nullptr);

  // One quad as the 2D renderer feeds it: position in pixels, colour as
  // four unnormalised bytes, texture coordinate with v down.
  struct Vertex {
    float x, y;
    std::uint8_t color[4];
    float u, v;
  };
  static_assert(sizeof(Vertex) == 20);
  v::VertexFormat format;
  format.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
  format.AddAttribute("a_color", v::VertexElementType::UBYTE4, v::VertexSemantic::COLOR);
  format.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
  ASSERT_EQ(format.GetStride(0), static_cast<std::int32_t>(sizeof(Vertex)));

  struct Case {
    int width, height;
    float square;
  } cases[] = {{8, 4, 2.0f}, {6, 6, 3.0f}, {5, 2, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " x " << c.height << ", squares of " << c.square);
    const auto w = static_cast<float>(c.width);
    const auto h = static_cast<float>(c.height);
    const Vertex quad[6] = {{0, 0, {255, 255, 255, 255}, 0, 0}, {w, 0, {255, 255, 255, 255}, 1, 0},
                            {w, h, {255, 255, 255, 255}, 1, 1}, {0, 0, {255, 255, 255, 255}, 0, 0},
                            {w, h, {255, 255, 255, 255}, 1, 1}, {0, h, {255, 255, 255, 255}, 0, 1}};
    v::VertexBuffer buffer(6, sizeof(Vertex), v::Buffer::STATIC, 1);
    std::memcpy(buffer.Lock(v::Buffer::WRITE), quad, sizeof quad);
    buffer.Unlock();

    const glm::mat4 mvp = glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    ASSERT_TRUE(vertex->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(mvp)));
    const float resSize[3] = {w, h, c.square};
    ASSERT_TRUE(fragment->SetFloat3("fs_pcs.res_size", resSize));

    v::RenderState record;
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &buffer;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();

    PixelTarget target("checker." + std::to_string(c.width) + "x" + std::to_string(c.height),
                       c.width, c.height);
    target.Use(context);
    ASSERT_TRUE(context.BeginFrame());
    ClearTarget(context, {1.0f, 0.0f, 1.0f, 1.0f});
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, record, 1);
    const std::vector<Rgba> pixels = target.Read(context);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width * c.height));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Square indices of the pixel's centre, rows counted from the bottom.
        const auto sx = static_cast<int>(std::floor((static_cast<float>(x) + 0.5f) / c.square));
        const auto sy = static_cast<int>(std::floor((h - static_cast<float>(y) - 0.5f) / c.square));
        const int grey = (sx + sy) % 2 == 0 ? 128 : 102;
        const Rgba expected{grey, grey, grey, grey};
        const Rgba &got = pixels[static_cast<std::size_t>(y * c.width + x)];
        EXPECT_TRUE(Near(got, expected))
            << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
      }
    }
    context.EndFrame();
    context.renderTarget = nullptr;
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- sphere --------------------------------------------------------------------

#if VGL_GL3
const char *const kMeshVertex = "#version 150\n"
                                "in vec3 a_position;\n"
                                "uniform mat4 mvp;\n"
                                "void main() { gl_Position = mvp * vec4(a_position, 1.0); }\n";
const char *const kMeshFragment = "#version 150\n"
                                  "uniform vec4 color;\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = color; }\n";
#else
const char *const kMeshVertex = "attribute vec3 a_position;\n"
                                "uniform mat4 mvp;\n"
                                "void main() { gl_Position = mvp * vec4(a_position, 1.0); }\n";
const char *const kMeshFragment = "#ifdef GL_ES\n"
                                  "precision mediump float;\n"
                                  "#endif\n"
                                  "uniform vec4 color;\n"
                                  "void main() { gl_FragColor = color; }\n";
#endif

// The project's sphere (radius 1, 32 rings, 48 sectors, with normals and
// texture coordinates, so the position is read from a 32-byte interleaved
// stride with 16-bit indices) in one solid colour, scaled to a disc of 6
// pixels radius in a 16 × 16 target, seen down its axis and from its side.
// Pixels well inside the disc have the sphere's colour, those well outside,
// the corners among them, keep the clear colour; a lost or misindexed
// triangle leaves a hole, a wrong stride or index size scatters the shape.
void CheckSphereSilhouette(vgl::PdrRenderContext &context) {
  std::unique_ptr<v::Mesh> sphere(v::Mesh::CreateSphere(1.0f, 32.0f, 48.0f, true, true));
  ASSERT_NE(sphere->vertexBuffer, nullptr);
  ASSERT_NE(sphere->indexBuffer, nullptr);
  ASSERT_EQ(sphere->indexBuffer->GetElementSize(), 2);

  MakeShader("sphere.vs", v::ShaderResourceType::Vertex, kMeshVertex,
             {{"mvp", "ModelViewProjection", v::ShaderParameterType::FloatMat44, 1}});
  MakeShader("sphere.fs", v::ShaderResourceType::Fragment, kMeshFragment,
             {{"color", "Color", v::ShaderParameterType::Float4, 1}});
  std::unique_ptr<v::ShaderParameters> vertex(R().CreateShaderParameters("sphere.vs"));
  std::unique_ptr<v::ShaderParameters> fragment(R().CreateShaderParameters("sphere.fs"));
  const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_TRUE(fragment->SetFloat4("color", orange));

  v::RenderState record;
  record.vertexFormat = sphere->vertexFormat;
  record.vertexBuffers[0] = sphere->vertexBuffer;
  record.indexBuffer = sphere->indexBuffer;
  record.parameters[v::ShaderStage::Vertex] = vertex.get();
  record.parameters[v::ShaderStage::Fragment] = fragment.get();

  const Rgba sphereColor{255, 128, 0, 255};
  const Rgba clearColor{0, 0, 51, 255};
  const float radius = 6.0f;
  const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(radius / 8.0f));
  struct View {
    const char *what;
    glm::mat4 mvp;
  } views[] = {
      {"down the axis", scale},
      {"from the side", glm::rotate(scale, glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f))},
  };
  PixelTarget target("sphere.target", 16, 16);
  for (const View &view : views) {
    SCOPED_TRACE(view.what);
    ASSERT_TRUE(vertex->SetFloatMat44("mvp", glm::value_ptr(view.mvp)));
    target.Use(context);
    ASSERT_TRUE(context.BeginFrame());
    ClearTarget(context, {0.0f, 0.0f, 0.2f, 1.0f});
    context.Draw(v::PrimitiveType::TRIANGLES, 0,
                 static_cast<std::uint32_t>(sphere->indexBuffer->GetElementCount()), record, 1);
    const std::vector<Rgba> pixels = target.Read(context);
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[8 * 16 + 8], sphereColor) << "centre";
    for (const std::size_t corner : {0u, 15u, 240u, 255u})
      EXPECT_EQ(pixels[corner], clearColor) << "corner " << corner;
    int inside = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const float d =
            std::hypot(static_cast<float>(x) + 0.5f - 8.0f, static_cast<float>(y) + 0.5f - 8.0f);
        const Rgba &got = pixels[static_cast<std::size_t>(y * 16 + x)];
        if (d < radius - 1.0f) {
          ++inside;
          EXPECT_EQ(got, sphereColor) << "pixel " << x << "," << y << " inside";
        } else if (d > radius + 1.0f) {
          EXPECT_EQ(got, clearColor) << "pixel " << x << "," << y << " outside";
        }
      }
    }
    EXPECT_GT(inside, 50);
    context.EndFrame();
  }
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- refilled static buffers -----------------------------------------------------

// A static buffer filled a second time is drawn with its new contents: first
// filled so that its triangle misses the 4 × 4 target, then so that it covers
// it. Where the first storage cannot be written again (OpenGL 3 with buffer
// storage) the buffer gets new storage, and every context that drew from the
// old one must point its attributes (or its index binding) at the new one:
// there the refill happens on one context and both draw afterwards. Where
// the storage is kept, GL does not promise that a context sees contents
// another context changed, so only the filling context draws again.
void CheckStaticBufferRefillDraws(vgl::PdrRenderDevice &device, vgl::PdrRenderContext &context) {
#if VGL_GL3
  const bool replaced = device.GetCaps().BUFFER_STORAGE;
#else
  const bool replaced = false;
#endif
  MakeShader("refill.vs", v::ShaderResourceType::Vertex, kMeshVertex,
             {{"mvp", "ModelViewProjection", v::ShaderParameterType::FloatMat44, 1}});
  MakeShader("refill.fs", v::ShaderResourceType::Fragment, kMeshFragment,
             {{"color", "Color", v::ShaderParameterType::Float4, 1}});
  std::unique_ptr<v::ShaderParameters> vertex(R().CreateShaderParameters("refill.vs"));
  std::unique_ptr<v::ShaderParameters> fragment(R().CreateShaderParameters("refill.fs"));
  const glm::mat4 identity(1.0f);
  ASSERT_TRUE(vertex->SetFloatMat44("mvp", glm::value_ptr(identity)));
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  ASSERT_TRUE(fragment->SetFloat4("color", green));
  v::VertexFormat format;
  format.AddAttribute("a_position", v::VertexElementType::FLOAT3, v::VertexSemantic::POSITION);

  std::unique_ptr<vgl::PdrRenderContext> other(
      static_cast<vgl::PdrRenderContext *>(device.CreateRenderContext({})));
  ASSERT_NE(other, nullptr);

  // A triangle over the whole target, then a point far outside it.
  const float covering[4][3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}, {5, 5, 0}};
  const float missing[4][3] = {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {5, 5, 0}};
  const std::uint16_t coveringIndices[3] = {0, 1, 2};
  const std::uint16_t missingIndices[3] = {3, 3, 3};

  struct Case {
    const char *what;
    bool indexed;
  } cases[] = {{"vertex buffer refilled", false}, {"index buffer refilled", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v::VertexBuffer vertices(4, sizeof covering[0], v::Buffer::STATIC, 1);
    v::IndexBuffer indices(3, 2, v::Buffer::STATIC, 1);
    std::memcpy(vertices.Lock(v::Buffer::WRITE), c.indexed ? covering : missing, sizeof covering);
    vertices.Unlock();
    std::memcpy(indices.Lock(v::Buffer::WRITE), missingIndices, sizeof missingIndices);
    indices.Unlock();

    v::RenderState record;
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &vertices;
    record.indexBuffer = c.indexed ? &indices : nullptr;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();

    PixelTarget first(std::string("refill.first.") + (c.indexed ? "i" : "v"), 4, 4);
    PixelTarget second(std::string("refill.second.") + (c.indexed ? "i" : "v"), 4, 4);
    // The number of green pixels of a draw of `drawing` into `target`.
    auto lit = [&](vgl::PdrRenderContext &drawing, PixelTarget &target) {
      target.Use(drawing);
      EXPECT_TRUE(drawing.BeginFrame());
      ClearTarget(drawing, {0.0f, 0.0f, 0.0f, 1.0f});
      drawing.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
      const std::vector<Rgba> pixels = target.Read(drawing);
      drawing.EndFrame();
      drawing.renderTarget = nullptr;
      return std::count(pixels.begin(), pixels.end(), Rgba{0, 255, 0, 255});
    };

    EXPECT_EQ(lit(context, first), 0) << "first fill, this context";
    EXPECT_EQ(lit(*other, second), 0) << "first fill, the other context";
    if (c.indexed) {
      std::memcpy(indices.Lock(v::Buffer::WRITE), coveringIndices, sizeof coveringIndices);
      indices.Unlock();
    } else {
      std::memcpy(vertices.Lock(v::Buffer::WRITE), covering, sizeof covering);
      vertices.Unlock();
    }
    EXPECT_EQ(lit(context, first), 16) << "refilled, this context (which uploads)";
    if (replaced)
      EXPECT_EQ(lit(*other, second), 16) << "refilled, the other context";
  }
  other.reset();
  EXPECT_TRUE(context.BeginFrame());
  context.EndFrame();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

} // namespace
