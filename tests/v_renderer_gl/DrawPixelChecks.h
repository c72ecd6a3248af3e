#pragma once

// Pixel checks of whole drawings through the framework's drawing interface on
// a real driver: the built-in checkerboard of the 2D renderer and a generated
// sphere, each drawn into a small render target and read back. Shared by the
// test files of the back-ends; each includes its back-end's header
// first, which fixes VGL_NAMESPACE.

#include "GLObjectFixture.h"
#include "qvtest_ReadBack.h"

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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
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
    bytes = qvtest::ReadTextureRGBA(context, resource_);
    if (bytes.size() != size) {
      ADD_FAILURE() << "no read-back of " << size << " bytes";
      return {};
    }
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

// --- other built-in shaders ---------------------------------------------------

// A channel value as the target stores it.
inline int ToByte(float value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

inline Rgba ToRgba(float r, float g, float b, float a) {
  return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

// GLSL's mod: the result takes the divisor's sign.
inline float GlslMod(float a, float b) {
  return a - b * std::floor(a / b);
}

// One drawing of a built-in fragment shader (with the 2D renderer's vertex
// shader) over a whole width × height target: its uniforms, its textures
// (RGBA rows of the target's size, bound as "texture0", "texture1") and the
// quad's vertex colour, and what each pixel must become. Pixel (x, y), the
// top row first, is drawn with the texture coordinate ((x + 0.5) / width,
// (y + 0.5) / height), as the checkerboard above shows; textured drawings are
// one row high, so only x matters for their texels.
struct BuiltInShaderCase {
  const char *what;
  std::string fragment;
  int width, height;
  std::function<void(v::ShaderParameters &)> uniforms;
  std::vector<std::vector<std::uint8_t>> textures;
  std::array<std::uint8_t, 4> color;
  std::function<Rgba(float u, float v, int x)> expected;
};

// The textures are sampled without filtering unless `sampling` says how.
inline void CheckBuiltInShaderCase(vgl::PdrRenderContext &context, const BuiltInShaderCase &c,
                                   const v::SamplerState *sampling = nullptr) {
  SCOPED_TRACE(c.what);
  std::unique_ptr<v::ShaderParameters> vertex(
      R().CreateShaderParameters("v.Internal.G2D.Shader.Vertex"));
  std::unique_ptr<v::ShaderParameters> fragment(R().CreateShaderParameters(c.fragment));
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(fragment, nullptr);
  if (c.uniforms)
    c.uniforms(*fragment);

  std::vector<std::unique_ptr<v::Texture2D>> textures;
  for (std::size_t i = 0; i < c.textures.size(); ++i) {
    const std::string id = std::string("builtin.") + c.what + ".texture" + std::to_string(i);
    v::TextureResource *resource =
        MakeTexture(id, v::TextureFormat::RGBA8, c.width, c.height, c.textures[i]);
    ASSERT_NE(resource, nullptr);
    textures.push_back(std::make_unique<v::Texture2D>(resource));
    v::SamplerState nearest;
    nearest.minFilter = 0;
    nearest.magFilter = 0;
    textures.back()->SetSamplerState(sampling != nullptr ? *sampling : nearest);
    ASSERT_TRUE(fragment->SetTexture("texture" + std::to_string(i), textures.back().get()));
  }

  struct Vertex {
    float x, y;
    std::uint8_t color[4];
    float u, v;
  };
  v::VertexFormat format;
  format.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
  format.AddAttribute("a_color", v::VertexElementType::UBYTE4, v::VertexSemantic::COLOR);
  format.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
  const auto w = static_cast<float>(c.width);
  const auto h = static_cast<float>(c.height);
  const auto [r, g, b, a] = c.color;
  const Vertex quad[6] = {{0, 0, {r, g, b, a}, 0, 0}, {w, 0, {r, g, b, a}, 1, 0},
                          {w, h, {r, g, b, a}, 1, 1}, {0, 0, {r, g, b, a}, 0, 0},
                          {w, h, {r, g, b, a}, 1, 1}, {0, h, {r, g, b, a}, 0, 1}};
  v::VertexBuffer buffer(6, sizeof(Vertex), v::Buffer::STATIC, 1);
  std::memcpy(buffer.Lock(v::Buffer::WRITE), quad, sizeof quad);
  buffer.Unlock();
  const glm::mat4 mvp = glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
  ASSERT_TRUE(vertex->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(mvp)));

  v::RenderState record;
  record.vertexFormat = &format;
  record.vertexBuffers[0] = &buffer;
  record.parameters[v::ShaderStage::Vertex] = vertex.get();
  record.parameters[v::ShaderStage::Fragment] = fragment.get();

  PixelTarget target(std::string("builtin.") + c.what, c.width, c.height);
  target.Use(context);
  ASSERT_TRUE(context.BeginFrame());
  ClearTarget(context, {1.0f, 0.0f, 1.0f, 1.0f});
  context.Draw(v::PrimitiveType::TRIANGLES, 0, 6, record, 1);
  const std::vector<Rgba> pixels = target.Read(context);
  context.EndFrame();
  context.renderTarget = nullptr;
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width * c.height));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / w;
      const float v = (static_cast<float>(y) + 0.5f) / h;
      const Rgba expected = c.expected(u, v, x);
      const Rgba &got = pixels[static_cast<std::size_t>(y * c.width + x)];
      EXPECT_TRUE(Near(got, expected))
          << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
    }
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// The built-in fragment shaders other than the checkerboard, each drawn and
// read back against its computation: the grid (a pixel on both kinds of line
// takes the major colour), YUV to RGB, the colour chooser's field, the depth
// view and the 2D renderer's coverage of text, from the atlas's alpha (the
// source generated for the back-end; on OpenGL ES 3 that source reads the red
// channel) and, on OpenGL 3, from its red channel (the stored "#version 150"
// source, for atlases of one red channel).
// A texture without a mipmap chain (nothing asked for one) sampled with each
// of the mipmap filters shows its one level, as it does where the storage
// holds exactly that level, and not the black of a texture the driver takes
// as incomplete.
void CheckMipmapFiltersWithoutMipmaps(vgl::PdrRenderContext &context) {
  v::LoadBuiltInResources();
  const std::vector<std::uint8_t> texels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
  auto texel = [&](float, float, int x) {
    const auto i = static_cast<std::size_t>(x) * 4;
    return Rgba{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
  };
  const char *const filters[] = {"NEAREST_NEAREST", "NEAREST_LINEAR", "LINEAR_NEAREST",
                                 "LINEAR_LINEAR"};
  for (int code = 2; code <= 5; ++code) {
    v::SamplerState sampling;
    sampling.minFilter = code;
    sampling.magFilter = 0;
    const BuiltInShaderCase c{filters[code - 2],
                              "v.Internal.G2D.Shader.Fragment.Image",
                              4,
                              1,
                              {},
                              {texels},
                              {255, 255, 255, 255},
                              texel};
    CheckBuiltInShaderCase(context, c, &sampling);
  }
}

void CheckBuiltInShaderPixels(vgl::PdrRenderContext &context) {
  v::LoadBuiltInResources();

  // Grid on 8 x 8 pixels: minor lines every 2 pixels, major lines every 4,
  // both 1 pixel wide, no offset.
  const float gridResOffset[4] = {8, 8, 0, 0};
  const float minorSizeSpace[4] = {1, 1, 2, 2};
  const float majorSizeSpace[4] = {1, 1, 4, 4};
  const float minorColor[4] = {0, 1, 0, 1};
  const float majorColor[4] = {1, 0, 0, 0.5f};
  auto gridUniforms = [&](v::ShaderParameters &p) {
    ASSERT_TRUE(p.SetFloat4("fs_pcs.res_offset", gridResOffset));
    ASSERT_TRUE(p.SetFloat4("fs_pcs.minor_size_space", minorSizeSpace));
    ASSERT_TRUE(p.SetFloat4("fs_pcs.minor_color", minorColor));
    ASSERT_TRUE(p.SetFloat4("fs_pcs.major_size_space", majorSizeSpace));
    ASSERT_TRUE(p.SetFloat4("fs_pcs.major_color", majorColor));
  };
  auto onLine = [](float px, float py, const float *sizeSpace) {
    return GlslMod(std::ceil(px) + sizeSpace[0] / 2, sizeSpace[2]) < sizeSpace[0] ||
           GlslMod(std::ceil(py) + sizeSpace[1] / 2, sizeSpace[3]) < sizeSpace[1];
  };
  // How many pixels are expected on both kinds of line, on minor lines
  // only and on none.
  int both = 0;
  int minorOnly = 0;
  int none = 0;
  auto grid = [&](float u, float v, int) {
    const float px = u * gridResOffset[0] - gridResOffset[2];
    const float py = (1 - v) * gridResOffset[1] - gridResOffset[3];
    const bool minor = onLine(px, py, minorSizeSpace);
    if (onLine(px, py, majorSizeSpace)) {
      both += minor ? 1 : 0;
      return ToRgba(majorColor[0], majorColor[1], majorColor[2], majorColor[3]);
    }
    if (minor) {
      ++minorOnly;
      return ToRgba(minorColor[0], minorColor[1], minorColor[2], minorColor[3]);
    }
    ++none;
    return Rgba{0, 0, 0, 0};
  };

  // Colour chooser: hue across, lightness down the rows, full saturation.
  auto colorSpace = [](float u, float v, int) {
    const float h = u * 3.0f / 3.14159274f;
    const float l = v;
    float rgb[3];
    const float offsets[3] = {0, 4, 2};
    for (int i = 0; i < 3; ++i) {
      const float k = std::clamp(std::fabs(GlslMod(h * 6 + offsets[i], 6) - 3) - 1, 0.0f, 1.0f);
      rgb[i] = l + (k - 0.5f) * (1 - std::fabs(2 * l - 1));
    }
    return ToRgba(rgb[0], rgb[1], rgb[2], 1);
  };

  // Depth view: red to the power 70 as grey.
  const std::uint8_t depths[4] = {255, 250, 245, 0};
  std::vector<std::uint8_t> depthTexels;
  for (std::uint8_t d : depths)
    depthTexels.insert(depthTexels.end(), {d, 7, 7, 7});
  auto depth = [&](float, float, int x) {
    const float d = std::pow(static_cast<float>(depths[x]) / 255, 70.0f);
    return ToRgba(d, d, d, 1);
  };

  // YUV to RGB. Luma sits in red and alpha, chroma (u, v) in red and in both
  // green and alpha, so the one-channel and the luminance-alpha reading of
  // the two back-end families see the same values.
  const std::uint8_t yuv[4][3] = {{128, 128, 128}, {76, 85, 255}, {150, 44, 21}, {29, 255, 107}};
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  for (const auto &p : yuv) {
    luma.insert(luma.end(), {p[0], 0, 0, p[0]});
    chroma.insert(chroma.end(), {p[1], p[2], 0, p[2]});
  }
  auto yuvToRgb = [&](float, float, int x) {
    const float y = static_cast<float>(yuv[x][0]) / 255;
    const float cu = static_cast<float>(yuv[x][1]) / 255 - 0.5f;
    const float cv = static_cast<float>(yuv[x][2]) / 255 - 0.5f;
    return ToRgba(y + 1.13983f * cv, y - 0.39465f * cu - 0.58060f * cv, y + 2.03211f * cu, 1);
  };

  // Text: the coverage channel scales the vertex colour's alpha. Red and
  // alpha differ in every texel, so the channel read shows.
  const std::uint8_t reds[4] = {0, 64, 128, 255};
  const std::uint8_t alphas[4] = {255, 128, 0, 64};
  std::vector<std::uint8_t> atlas;
  for (int i = 0; i < 4; ++i)
    atlas.insert(atlas.end(), {reds[i], 0, 0, alphas[i]});
  const std::array<std::uint8_t, 4> textColor = {255, 128, 0, 200};
  auto coverage = [&](const std::uint8_t *channel) {
    return [&textColor, channel](float, float, int x) {
      return Rgba{
          textColor[0], textColor[1], textColor[2],
          ToByte(static_cast<float>(textColor[3]) / 255 * static_cast<float>(channel[x]) / 255)};
    };
  };

  std::vector<BuiltInShaderCase> cases = {
      {"grid", "v.Internal.G2D.Shader.Fragment.Grid", 8, 8, gridUniforms, {}, {}, grid},
      {"colour space", "v.Internal.G2D.Shader.Fragment.ColorSpace", 12, 4, {}, {}, {}, colorSpace},
      {"depth", "v.Internal.G2D.Shader.Fragment.Image.Depth", 4, 1, {}, {depthTexels}, {}, depth},
      {"yuv",
       "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB",
       4,
       1,
       {},
       {luma, chroma},
       {},
       yuvToRgb},
  };
#if VGL_ES3
  // The atlas is one red channel here, and the back-end's source reads it.
  cases.push_back({"text from red",
                   "v.Internal.G2D.Shader.Fragment",
                   4,
                   1,
                   {},
                   {atlas},
                   textColor,
                   coverage(reds)});
#else
  cases.push_back({"text from alpha",
                   "v.Internal.G2D.Shader.Fragment",
                   4,
                   1,
                   {},
                   {atlas},
                   textColor,
                   coverage(alphas)});
#endif
#if VGL_GL3
  // The stored source under a shader of its own, as a driver of shading
  // version 1.50 would be given it.
  const std::string red = R().GetShaderSource("v.Internal.G2D.Shader.Fragment", "GL3-150");
  ASSERT_NE(red.find("#version 150"), std::string::npos);
  MakeShader("builtin.text.red", v::ShaderResourceType::Fragment, red,
             {{"texture0", "Texture", v::ShaderParameterType::Sampler, 1}});
  cases.push_back(
      {"text from red", "builtin.text.red", 4, 1, {}, {atlas}, textColor, coverage(reds)});
#endif
  for (const BuiltInShaderCase &c : cases)
    CheckBuiltInShaderCase(context, c);
  // Every column and row 3 and 7 is on both kinds of line; 1 and 5 on minor
  // ones only.
  EXPECT_EQ(both, 28);
  EXPECT_EQ(minorOnly, 20);
  EXPECT_EQ(none, 16);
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
#elif VGL_ES3
const char *const kMeshVertex = "#version 300 es\n"
                                "in vec3 a_position;\n"
                                "uniform mat4 mvp;\n"
                                "void main() { gl_Position = mvp * vec4(a_position, 1.0); }\n";
const char *const kMeshFragment = "#version 300 es\n"
                                  "precision mediump float;\n"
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
    if (replaced) {
      EXPECT_EQ(lit(*other, second), 16) << "refilled, the other context";
    }
  }
  other.reset();
  EXPECT_TRUE(context.BeginFrame());
  context.EndFrame();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- samplers without a texture ------------------------------------------------

// A fragment shader that writes the red and green of "empty" (and, with
// `cube`, of "emptyCube" added) and the blue of "full".
inline std::string EmptySamplerFragment(bool cube) {
#if VGL_GL3 || VGL_ES3
  const std::string sample2D = "texture(";
  const std::string sampleCube = "texture(";
#if VGL_GL3
  std::string source = "#version 150\n";
#else
  std::string source = "#version 300 es\nprecision mediump float;\n";
#endif
  source += "out vec4 fragColor;\n";
  const std::string output = "fragColor";
#else
  const std::string sample2D = "texture2D(";
  const std::string sampleCube = "textureCube(";
  std::string source = "#ifdef GL_ES\nprecision mediump float;\n#endif\n";
  const std::string output = "gl_FragColor";
#endif
  source += "uniform sampler2D full;\nuniform sampler2D empty;\n";
  if (cube)
    source += "uniform samplerCube emptyCube;\n";
  source += "void main() {\n  vec4 e = " + sample2D + "empty, vec2(0.5))";
  if (cube)
    source += " + " + sampleCube + "emptyCube, vec3(1.0, 0.0, 0.0))";
  source += ";\n  " + output + " = vec4(e.rg, " + sample2D + "full, vec2(0.5)).b, 1.0);\n}\n";
  return source;
}

// Samplers whose value links no texture, beside one that links a white
// image: an empty sampler reads zeros, never the white image (which it
// would read on the image's unit) nor a texture that an earlier draw left
// on a unit; and a 2D and a cube sampler without texture do not share a
// unit (GL refuses, or the driver fails on, a draw whose samplers of two
// types name one unit). The shader writes the empty samplers' red and green
// and the image's blue, so a correct drawing is blue; a green texture
// linked to "empty" for one draw shows as cyan. Repeated unchanged, a draw
// binds no unit, activates none and sets no unit number again.
void CheckEmptySamplers(vgl::PdrRenderContext &context) {
  MakeShader("empty.vs", v::ShaderResourceType::Vertex, kMeshVertex,
             {{"mvp", "ModelViewProjection", v::ShaderParameterType::FloatMat44, 1}});
  std::unique_ptr<v::ShaderParameters> vertex(R().CreateShaderParameters("empty.vs"));
  ASSERT_NE(vertex, nullptr);
  const glm::mat4 identity(1.0f);
  ASSERT_TRUE(vertex->SetFloatMat44("mvp", glm::value_ptr(identity)));

  v::Texture2D white(MakeTexture("empty.white", v::TextureFormat::RGBA8, 2, 2,
                                 std::vector<std::uint8_t>(16, 255)));
  const std::vector<std::uint8_t> greenPixels = {0, 255, 0, 255, 0, 255, 0, 255,
                                                 0, 255, 0, 255, 0, 255, 0, 255};
  v::Texture2D green(MakeTexture("empty.green", v::TextureFormat::RGBA8, 2, 2, greenPixels));

  v::VertexFormat format;
  format.AddAttribute("a_position", v::VertexElementType::FLOAT3, v::VertexSemantic::POSITION);
  const float covering[3][3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
  v::VertexBuffer vertices(3, sizeof covering[0], v::Buffer::STATIC, 1);
  std::memcpy(vertices.Lock(v::Buffer::WRITE), covering, sizeof covering);
  vertices.Unlock();
  PixelTarget target("empty.target", 2, 2);

  const Rgba blue{0, 0, 255, 255};
  const Rgba cyan{0, 255, 255, 255};
  struct Step {
    const char *what;
    v::Texture *empty;
    Rgba expected;
  } steps[] = {
      {"no texture from the start", nullptr, blue},
      {"a texture linked", &green, cyan},
      {"the texture taken away again", nullptr, blue},
  };
  struct Shader {
    const char *id;
    bool cube;
  } shaders[] = {{"empty.fs.2d", false}, {"empty.fs.cube", true}};
  for (const Shader &shader : shaders) {
    SCOPED_TRACE(shader.id);
    std::vector<v::ShaderParameterInfo> declarations = {
        {"full", "Image", v::ShaderParameterType::Sampler, 1},
        {"empty", "Image", v::ShaderParameterType::Sampler, 1}};
    if (shader.cube)
      declarations.push_back({"emptyCube", "Image", v::ShaderParameterType::Sampler, 1});
    MakeShader(shader.id, v::ShaderResourceType::Fragment, EmptySamplerFragment(shader.cube),
               declarations);
    std::unique_ptr<v::ShaderParameters> fragment(R().CreateShaderParameters(shader.id));
    ASSERT_NE(fragment, nullptr);
    ASSERT_TRUE(fragment->SetTexture("full", &white));
    v::RenderState record;
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &vertices;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();

    for (const Step &step : steps) {
      SCOPED_TRACE(step.what);
      ASSERT_TRUE(fragment->SetTexture("empty", step.empty));
      target.Use(context);
      ASSERT_TRUE(context.BeginFrame());
      ClearTarget(context, {1.0f, 0.0f, 1.0f, 1.0f});
      context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
      const std::vector<Rgba> pixels = target.Read(context);
      context.EndFrame();
      ASSERT_EQ(pixels.size(), 4u);
      for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], step.expected) << "pixel " << i;
      EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
    }
    // The same draw twice more (the read-back above moved the active unit):
    // the second finds every unit and uniform as the first left them.
    target.Use(context);
    ASSERT_TRUE(context.BeginFrame());
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
    {
      gl::CallCounter calls;
      context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
      EXPECT_EQ(calls.Count(gl::Id::BindTexture), 0u);
      EXPECT_EQ(calls.Count(gl::Id::ActiveTexture), 0u);
      EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform1iv), 0u);
    }
    context.EndFrame();
  }
  context.renderTarget = nullptr;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

} // namespace
