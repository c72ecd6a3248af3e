#pragma once

#include "v/v_RenderState.h"

#include <Poco/Logger.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace v {

class Graphics2DFont;
class Graphics2DResources;
struct FontMetrics;
struct Glyph;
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
// Main thread only. Implemented in v_Graphics2D.cpp (core),
// v_Graphics2D_Images.cpp (images and special fills), v_Graphics2D_Shapes.cpp
// (shapes), v_Graphics2D_Lines.cpp (lines and curves) and
// v_Graphics2D_Text.cpp (text).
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
  // origin and switches clipping off, and takes the glyph atlas as it is now
  // (a device's release makes a new one). Viewport, projection and pixel
  // scale stay. The GUI calls it at the start of every frame.
  void Reset();
  // Draws the pending commands and empties the list; with none pending it
  // does nothing (the counts stay). Without a current render context the
  // pending commands are dropped.
  void Flush();
  // While set, Flush drops the pending commands undrawn: a pass that only
  // lets the views measure themselves draws nothing.
  void SetDiscarding(bool discard) { discarding_ = discard; }

  // Records a written primitive of V vertices and I indices: merges it into
  // the last command when clip, shader and texture are the same, else
  // appends a command.
  void AddBatch(std::int32_t vertexCount, std::int32_t indexCount, Texture2D *texture,
                ShaderParameters *shader);

  glm::vec2 ScalePoint(const glm::vec2 &point) const;
  glm::vec4 ScaleRect(const glm::vec4 &rect) const;

  // --- images and special fills --------------------------------------------

  // Where DrawImage puts an image of `size` (texels, the coordinate range
  // already applied) in `rect` for a scale mode and alignment: the quad's
  // {x, y, width, height} in the rectangle's space. False, and nothing
  // drawn, when fill or fit has no size to keep the aspect of.
  static bool PlaceImage(const glm::vec4 &rect, const glm::vec2 &size, std::int32_t scaleMode,
                         const glm::ivec2 &alignment, glm::vec4 &quad);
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

  // --- shapes -----------------------------------------------------------------
  // Angles in degrees (0 to the right, 90 down), rotations in turns, pivots
  // relative to the rectangle. Segment counts of 0 choose the count from the
  // size. Start side: 1 right, 2 bottom, 3 left, other values top; points
  // turn clockwise on the screen.

  // Corner colours top-left, top-right, bottom-left, bottom-right.
  void FillRectGradient(const glm::vec4 &rect, const glm::vec4 &c0, const glm::vec4 &c1,
                        const glm::vec4 &c2, const glm::vec4 &c3);
  void FillRect(const glm::vec4 &rect, const glm::vec4 &color);
  // Four bars inside the rectangle.
  void DrawRect(const glm::vec4 &rect, float thickness, const glm::vec4 &color);
  void DrawRectGradient(const glm::vec4 &rect, float thickness, const glm::vec4 &c0,
                        const glm::vec4 &c1, const glm::vec4 &c2, const glm::vec4 &c3);
  // Eight bars of arm length `arm` at the corners.
  void DrawRectCorners(const glm::vec4 &rect, float thickness, const glm::vec4 &color, float arm);
  // Four points as a fan; no fringe, no cull.
  void FillQuad(const glm::vec2 &p0, const glm::vec2 &p1, const glm::vec2 &p2,
                const glm::vec2 &p3, const glm::vec4 &color);
  void FillRectRotatedGradient(const glm::vec4 &rect, const glm::vec4 &c0, const glm::vec4 &c1,
                               const glm::vec4 &c2, const glm::vec4 &c3, float turns,
                               const glm::vec2 &pivot);
  void FillRectRotated(const glm::vec4 &rect, const glm::vec4 &color, float turns,
                       const glm::vec2 &pivot);
  void DrawRectRotatedGradient(const glm::vec4 &rect, float thickness, const glm::vec4 &c0,
                               const glm::vec4 &c1, const glm::vec4 &c2, const glm::vec4 &c3,
                               float turns, const glm::vec2 &pivot);
  void DrawRectRotated(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                       float turns, const glm::vec2 &pivot);
  void FillRoundedRect(const glm::vec4 &rect, float radius, const glm::vec4 &color);
  void DrawRoundedRect(const glm::vec4 &rect, float thickness, float radius,
                       const glm::vec4 &color);
  void DrawRoundedRectCorners(const glm::vec4 &rect, float thickness, float radius,
                              const glm::vec4 &color, float arm);
  void FillRoundedRectRotated(const glm::vec4 &rect, float radius, const glm::vec4 &color,
                              float turns, const glm::vec2 &pivot);
  void DrawRoundedRectRotated(const glm::vec4 &rect, float thickness, float radius,
                              const glm::vec4 &color, float turns, const glm::vec2 &pivot);
  // A soft band of width `radius` outside the rectangle.
  void DrawShadow(const glm::vec4 &rect, float radius);
  // A pie from `start` sweeping `sweep` degrees.
  void FillArc(const glm::vec2 &center, float radius, float start, float sweep,
               const glm::vec4 &centerColor, const glm::vec4 &rimColor);
  void FillArc(const glm::vec2 &center, float radius, float start, float sweep,
               const glm::vec4 &color);
  void FillEllipse(const glm::vec4 &rect, const glm::vec4 &color, std::int32_t segments,
                   std::int32_t startSide);
  void FillCircle(const glm::vec2 &center, float radius, const glm::vec4 &color,
                  std::int32_t segments, std::int32_t startSide);
  // A ring segment between radius - thickness / 2 and the radius.
  void DrawArc(const glm::vec2 &center, float radius, float thickness, float start, float sweep,
               const glm::vec4 &color, bool fringeEnds);
  void DrawEllipse(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                   std::int32_t segments, std::int32_t startSide);
  void DrawCircle(const glm::vec2 &center, float radius, float thickness, const glm::vec4 &color,
                  std::int32_t segments, std::int32_t startSide);
  void DrawPolygonCorners(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                          std::int32_t segments, std::int32_t startSide, float arm);
  void DrawPolygonEdges(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                        std::int32_t segments, std::int32_t startSide, float inset);
  void FillTriangle(const glm::vec2 &p0, const glm::vec2 &p1, const glm::vec2 &p2,
                    const glm::vec4 &color);
  // An outline with dashes that move with the elapsed time.
  void DrawMarchingAnts(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                        const glm::vec4 &dashColor);

  // --- lines and curves ------------------------------------------------------
  // Thickness is the full width. Caps: 0 butt, 1 butt with a fringe across
  // the ends, 2 rounded. Joints: 0 miter, 1 bevel, 2 rounded. No culling.

  void DrawLine(const glm::vec2 &p0, const glm::vec2 &p1, float thickness,
                const glm::vec4 &color, std::int32_t cap);
  void DrawPolyline(const std::vector<glm::vec2> &points, float thickness,
                    const glm::vec4 &color, std::int32_t cap, std::int32_t joint);
  void DrawPolylineJoint(const glm::vec2 &a, const glm::vec2 &p, const glm::vec2 &b,
                         float thickness, const glm::vec4 &color, std::int32_t startCap,
                         std::int32_t endCap, std::int32_t joint);
  void DrawBezier(const glm::vec2 &p0, const glm::vec2 &p1, const glm::vec2 &p2,
                  const glm::vec2 &p3, float thickness, const glm::vec4 &color, std::int32_t cap);

  // --- text ----------------------------------------------------------------
  // UTF-8, one line. Sizes are logical; glyphs are rasterised at
  // trunc(size * pixel scale) device pixels. Inline escapes between two ESC
  // characters (27): "c" restores the colour, "cRRGGBBAA" sets it, "i..."
  // toggles italics, "s" restores the size, "s<n>" adds n device pixels (the
  // result kept within 1 .. kMaxEscapedPixelSize, since the text may come
  // from outside). Orientation: 0 left to right, 1 downwards, 2 upside down,
  // 3 upwards. Alignments: 2 centre, 3 end, others start; across the run 2
  // middle, 3 bottom, others top. Unregistered font ids draw nothing and
  // measure 0; invalid UTF-8 is drawn as U+FFFD, while measuring stops there.

  static constexpr std::int32_t kMaxEscapedPixelSize = 256;

  void DrawText(const glm::vec4 &rect, std::int32_t size, const glm::vec4 &color,
                std::int32_t hAlign, std::int32_t vAlign, const std::string &text,
                std::int32_t fontId, std::int32_t orientation);
  void DrawTextShadowed(const glm::vec4 &rect, std::int32_t size, const glm::vec4 &color,
                        std::int32_t hAlign, std::int32_t vAlign, const std::string &text,
                        std::int32_t fontId, std::int32_t orientation,
                        const glm::vec2 &shadowOffset, const glm::vec4 *shadowColor);
  // At a baseline origin; stops before the glyph that would pass maxWidth
  // (0: no limit). The number of glyphs laid out.
  std::int32_t DrawTextAt(const glm::vec2 &position, std::int32_t size, const glm::vec4 &color,
                          const std::string &text, std::int32_t fontId,
                          std::int32_t orientation, float maxWidth);
  std::int32_t DrawTextAtShadowed(const glm::vec2 &position, std::int32_t size,
                                  const glm::vec4 &color, const std::string &text,
                                  std::int32_t fontId, std::int32_t orientation,
                                  const glm::vec2 &shadowOffset, const glm::vec4 *shadowColor,
                                  float maxWidth);
  // The advance width, escapes skipped.
  float MeasureText(std::int32_t size, const std::string &text, std::int32_t fontId);
  // The code-point index where a caret for x goes.
  std::int64_t GetCursorIndexAt(std::int32_t size, float x, const std::string &text,
                                std::int32_t fontId);
  // Mode 0: the character under x; 1: the boundary after x; 2: the nearest
  // boundary. Reads the text only as far as x, so a caller can ask about a
  // short stretch of a long text in time of that stretch.
  void GetCharacterIndexAt(std::int32_t size, std::string_view text, float x,
                           std::uint64_t &count, float &width, bool &found, std::int32_t mode,
                           std::int32_t fontId);
  float GetFontLineHeight(std::int32_t size, std::int32_t fontId);
  float GetFontLineGap(std::int32_t size, std::int32_t fontId);
  float GetFontAscender(std::int32_t size, std::int32_t fontId);
  float GetFontDescender(std::int32_t size, std::int32_t fontId);
  bool IsFontFixedWidth(std::int32_t fontId) const;
  bool HasGlyph(std::uint32_t code, std::int32_t fontId, bool includeFallbacks) const;
  // Lays the text out into `vertices` (four a glyph, relative to the
  // baseline origin) and writes the advance width.
  void LayoutText(std::vector<Vertex> &vertices, float &width, std::int32_t size,
                  const glm::vec4 &color, const std::string &text, std::int32_t fontId,
                  std::int32_t orientation, float maxWidth);
  // The font's glyph, a fallback font's, or the font's '?'.
  const Glyph *GetGlyph(Graphics2DFont *font, std::int32_t pixelSize, std::uint32_t code);
  // Copies the laid-out glyph quads into the batch at (x, y), optionally in
  // one colour, skipping glyphs left of the clip when asked.
  void DrawGlyphQuads(float x, float y, const glm::vec4 *colorOverride, bool cullLeft);
  const std::vector<Vertex> &GetGlyphVertices() const { return glyphVertices_; }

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
  const glm::vec2 &GetWhiteTexel() const;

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
  // The same for a rectangle already in viewport coordinates.
  bool CulledAbsolute(float x, float y, float width, float height) const;
  // Writes V vertices and the indices (local vertex numbers) as one solid
  // primitive; nothing when it cannot fit.
  void Emit(const Vertex *vertices, std::int32_t vertexCount, const std::uint16_t *indices,
            std::int32_t indexCount);
  // A solid vertex at an absolute position.
  Vertex Solid(const glm::vec2 &p, const std::uint8_t color[4]) const;
  Vertex Faded(const glm::vec2 &p, const std::uint8_t color[4]) const;

  // The shape primitives in viewport coordinates (the origin already
  // added), shared by the public operations and the rotated forms.
  void FillArcAbsolute(const glm::vec2 &center, float radius, float start, float sweep,
                       const glm::vec4 &centerColor, const glm::vec4 &rimColor);
  void DrawArcAbsolute(const glm::vec2 &center, float radius, float thickness, float start,
                       float sweep, const glm::vec4 &color, bool fringeEnds);
  void DrawLineAbsolute(const glm::vec2 &p0, const glm::vec2 &p1, float thickness,
                        const glm::vec4 &color, std::int32_t cap);
  void FillEllipseAbsolute(const glm::vec4 &rect, const glm::vec4 &color, std::int32_t n,
                           std::int32_t startSide);
  // The corners of a regular polygon inscribed in the rectangle.
  void PolygonCorners(const glm::vec4 &rect, std::int32_t n, std::int32_t startSide,
                      std::vector<glm::vec2> &corners) const;

  // Text: one layout pass; false when the glyph cache was reset meanwhile,
  // so the quads point into an emptied atlas.
  bool LayoutOnce(std::vector<Vertex> &vertices, float &width, std::int32_t size,
                  const glm::vec4 &color, const std::string &text, Graphics2DFont *font,
                  std::int32_t orientation, float maxWidth);
  // Lays out into the glyph vertex list; false when nothing was laid out.
  bool LayoutForDrawing(std::int32_t size, const glm::vec4 &color, const std::string &text,
                        std::int32_t fontId, std::int32_t orientation, float maxWidth,
                        float &width);
  // Lays out text placed in a rectangle; false (draw nothing) when it culls
  // or nothing was laid out. `p` is the baseline origin.
  bool LayoutInRect(const glm::vec4 &rect, std::int32_t size, const glm::vec4 &color,
                    std::int32_t hAlign, std::int32_t vAlign, const std::string &text,
                    std::int32_t fontId, std::int32_t orientation, glm::vec2 &p);
  // The metrics at the device size, or none.
  const FontMetrics *MetricsFor(std::int32_t size, std::int32_t fontId);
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
  bool discarding_ = false;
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
  std::vector<Command> commands_;
  std::vector<Vertex> glyphVertices_;
  std::vector<glm::vec2> scratchPoints_;
  std::vector<glm::vec2> scratchCorners_;
  std::int32_t atlasResetHandler_ = 0;
  Poco::Logger &logger_;
};

} // namespace v
