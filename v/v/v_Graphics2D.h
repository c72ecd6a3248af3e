#pragma once

#include "v/v_RenderState.h"

#include <Poco/Logger.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace v {

class Graphics2DResources;
class IndexBuffer;
class ShaderParameters;
class Texture2D;
class VertexBuffer;
class VertexFormat;

// The immediate-mode 2D renderer every view draws itself with. Primitives
// become indexed triangles in one dynamic vertex buffer and one dynamic index
// buffer; consecutive primitives with the same clip, texture and fragment
// shader merge into one batch command, and Flush issues one indexed draw per
// command through the render context current on the calling thread.
//
// Coordinates are floats in logical units, origin at the viewport's top-left,
// y down; the origin (Translate, PushOrigin) is added to every primitive.
// Rectangles are glm::vec4 {x, y, width, height}, integer rectangles
// glm::ivec4 likewise, colours glm::vec4 {r, g, b, a} in 0..1, each channel
// packed as the low byte of roundf(c * 255) (not clamped).
//
// Solid shapes and text are drawn from the font system's glyph atlas (solid
// geometry samples its white block), so they share one texture and one
// shader and batch together. Clipping is the scissor test only: geometry is
// never cut, and primitives that cull only skip what lies wholly outside the
// clip rectangle.
//
// A primitive that does not fit the space left in the buffers flushes first;
// one that could not fit even empty buffers draws nothing.
//
// Main thread only. Implemented in v_Graphics2D.cpp (core), and in
// v_Graphics2D_Images.cpp (images and special fills).
class Graphics2D {
public:
  // 20 bytes, tightly packed: "a_position", "a_color" (bytes, not
  // normalised; the shader divides by 255), "a_texcoord".
  struct Vertex {
    float x, y;
    std::uint8_t color[4];
    float u, v;
  };

  struct Command {
    std::int32_t firstIndex = 0;
    std::int32_t indexCount = 0;
    bool clipEnabled = false;
    glm::ivec4 clipRect{0};
    Texture2D *texture = nullptr;        // none: the glyph atlas
    ShaderParameters *shader = nullptr;  // none: the plain fragment shader
  };

  // Buffer capacities; the limits given to the constructor are capped at
  // these (16-bit indices address at most 65536 vertices anyway).
  static constexpr std::int32_t kVertexCapacity = 0x4000;
  static constexpr std::int32_t kIndexCapacity = 0x10000;

  // Scale modes of DrawImage (any other value stretches) and alignments for
  // fill and fit (any other value is the start).
  enum ScaleMode : std::int32_t { kScaleFill = 2, kScaleFit = 3, kScaleCenter = 4 };
  enum Alignment : std::int32_t { kAlignCenter = 2, kAlignEnd = 3 };

  Graphics2D(std::int32_t width, std::int32_t height, std::int32_t vertexLimit,
             std::int32_t indexLimit);
  ~Graphics2D();

  Graphics2D(const Graphics2D &) = delete;
  Graphics2D &operator=(const Graphics2D &) = delete;

  // --- frame, viewport and stacks -------------------------------------------

  // A different rectangle recomputes the projection from its size and sets
  // it on the vertex shader; an equal one changes nothing.
  void SetViewport(const glm::ivec4 &viewport);
  const glm::ivec4 &GetViewport() const { return viewport_; }
  // Device pixels per logical unit; returns the inverse, the fringe width of
  // anti-aliased edges.
  float SetPixelScale(float scale);
  float GetPixelScale() const { return pixelScale_; }
  float GetInversePixelScale() const { return inversePixelScale_; }

  void Translate(const glm::vec2 &offset) { origin_ += offset; }
  const glm::vec2 &GetOrigin() const { return origin_; }
  void PushOrigin();
  // Restores the last pushed origin; an empty stack changes nothing.
  void PopOrigin();

  // Narrows the clip to its intersection with a rectangle in viewport
  // coordinates (nothing left: {0, 0, 0, 0}); the outermost push starts from
  // the viewport. Pops nest with pushes; the outermost pop switches clipping
  // off, and a pop with clipping off does nothing.
  void PushClip(const glm::ivec4 &rect);
  // The same with the rectangle moved by the origin (truncated to integers).
  void PushClipLocal(const glm::ivec4 &rect);
  void PopClip();
  bool IsClipEnabled() const { return clipEnabled_; }
  const glm::ivec4 &GetClipRect() const { return clipRect_; }

  // Discards the pending commands undrawn, empties both stacks, zeroes the
  // origin and switches clipping off. Viewport, projection and pixel scale
  // stay.
  void Reset();
  // Draws the pending commands and empties the list; with none pending it
  // does nothing (the counts stay). Without a current render context the
  // pending commands are dropped.
  void Flush();

  // Records a written primitive of V vertices and I indices: merges it into
  // the last command when clip, shader and texture are the same, else
  // appends a command.
  void AddBatch(std::int32_t vertexCount, std::int32_t indexCount, Texture2D *texture,
                ShaderParameters *shader);

  glm::vec2 ScalePoint(const glm::vec2 &point) const;
  glm::vec4 ScaleRect(const glm::vec4 &rect) const;

  // --- images and special fills --------------------------------------------

  // A texture into a rectangle with a tint, the texture-coordinate range
  // min..max, flips, a scale mode and an alignment {horizontal, vertical}.
  void DrawImage(const glm::vec4 &rect, const glm::vec4 &tint, Texture2D *texture, bool flipX,
                 bool flipY, std::int32_t scaleMode, const glm::vec2 &coordMin,
                 const glm::vec2 &coordMax, const glm::ivec2 &alignment);
  // With explicit texture coordinates per corner; `shader` none chooses by
  // the texture's kind.
  void DrawImageUV(const glm::vec4 &rect, const glm::vec4 &tint, Texture2D *texture,
                   const glm::vec2 &topLeft, const glm::vec2 &topRight,
                   const glm::vec2 &bottomLeft, const glm::vec2 &bottomRight,
                   ShaderParameters *shader);
  // At its own size times `scale`, the anchor (relative to the image's size)
  // on the position.
  void DrawImageAt(const glm::vec2 &position, const glm::vec4 &tint, Texture2D *texture,
                   float scale, const glm::vec2 &anchor, bool flipX, bool flipY);
  // As DrawImageAt, rotated by `turns` about the position.
  void DrawImageRotated(const glm::vec2 &position, const glm::vec4 &tint, Texture2D *texture,
                        float scale, float turns, const glm::vec2 &anchor, bool flipX,
                        bool flipY);
  // An image the font system packed into the glyph atlas, as a tinted mask.
  void DrawAtlasImage(const glm::vec4 &rect, const glm::vec4 &color, std::int32_t imageId);
  // Translucent grey squares of `cellSize`, counted from the top-left.
  void DrawCheckerBoard(const glm::vec4 &rect, float cellSize);
  // Hue across, lightness up.
  void DrawColorSpace(const glm::vec4 &rect);
  // Minor and major grid lines; major lines win where both meet.
  void DrawGrid(const glm::vec4 &rect, const glm::vec2 &minorSpacing,
                const glm::vec2 &minorSize, const glm::vec4 &minorColor,
                const glm::vec2 &majorSpacing, const glm::vec2 &majorSize,
                const glm::vec4 &majorColor, const glm::vec2 &offset);

  // --- helpers shared by the primitives -------------------------------------

  static void PackColor(const glm::vec4 &color, std::uint8_t out[4]);
  // 1 / sqrt(x) estimated from the float's bits with one Newton step.
  static float InvSqrtApprox(float x);
  static float SqrtApprox(float x) { return 1.0f / InvSqrtApprox(x); }

  // --- inspection ---------------------------------------------------------

  std::int32_t GetVertexCount() const { return vertexCount_; }
  std::int32_t GetIndexCount() const { return indexCount_; }
  std::int32_t GetVertexLimit() const { return vertexLimit_; }
  std::int32_t GetIndexLimit() const { return indexLimit_; }
  const std::vector<Command> &GetCommands() const { return commands_; }
  const glm::mat4 &GetProjection() const { return projection_; }
  // The CPU copies of the buffers (vertices and 16-bit indices from slot 0).
  const Vertex *GetVertices() const;
  const std::uint16_t *GetIndices() const;
  Texture2D *GetAtlasTexture() const { return atlasTexture_; }
  const glm::vec2 &GetWhiteTexel() const { return whiteTexel_; }

  // The internal shaders' parameter sets (none when a shader is missing).
  enum InternalShader : int {
    kShaderPlain = 0,
    kShaderImage,
    kShaderImageDepth,
    kShaderImageAlpha,
    kShaderColorSpace,
    kShaderCheckerBoard,
    kShaderGrid,
    kShaderVertex,
    kShaderCount
  };
  ShaderParameters *GetShaderParameters(InternalShader which) const {
    return shaders_[which].get();
  }

private:
  // Writes one primitive: locks both buffers, hands out the first free
  // vertex and index slots, and on destruction unlocks them. Made only after
  // Reserve succeeded.
  class Writer {
  public:
    explicit Writer(Graphics2D &g);
    ~Writer();
    Vertex *v;           // at slot vertexCount
    std::uint16_t *i;    // at slot indexCount
    std::uint16_t base;  // vertexCount, to add to local vertex numbers
  private:
    Graphics2D &g_;
  };

  // Flushes when V vertices or I indices would reach a limit; false (draw
  // nothing) when they could not fit even empty buffers.
  bool Reserve(std::int32_t vertices, std::int32_t indices);
  // True when a rectangle moved by the origin lies wholly outside the clip.
  bool Culled(float x, float y, float width, float height) const;
  // One quad (top-left, top-right, bottom-left, bottom-right) with indices
  // 0, 1, 2, 2, 1, 3, batched with the texture and shader.
  void WriteQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const std::uint8_t color[4],
                 Texture2D *texture, ShaderParameters *shader);
  // The image shader that suits the texture's kind.
  ShaderParameters *ImageShaderFor(Texture2D *texture) const;
  void UpdateProjection();

  glm::ivec4 viewport_;
  glm::vec2 origin_{0.0f, 0.0f};
  std::deque<glm::vec2> originStack_;
  bool clipEnabled_ = false;
  glm::ivec4 clipRect_{0};
  std::deque<glm::ivec4> clipStack_;
  float conversionFactor_ = 0.5f;
  float inversePixelScale_ = 1.0f;
  Graphics2DResources &resources_;
  Texture2D *atlasTexture_ = nullptr;
  RenderState state_;
  glm::mat4 projection_{1.0f};
  std::int32_t vertexCount_ = 0;
  std::int32_t indexCount_ = 0;
  std::int32_t vertexLimit_;
  std::int32_t indexLimit_;
  std::unique_ptr<ShaderParameters> shaders_[kShaderCount];
  std::unique_ptr<VertexFormat> vertexFormat_;
  std::unique_ptr<VertexBuffer> vertexBuffer_;
  std::unique_ptr<IndexBuffer> indexBuffer_;
  float pixelScale_ = 1.0f;
  glm::vec2 whiteTexel_{0.0f, 0.0f};
  std::vector<Command> commands_;
  std::int32_t atlasResetHandler_ = 0;
  Poco::Logger &logger_;
};

} // namespace v
