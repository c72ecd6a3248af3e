// Images and the special fills of the 2D renderer: textures into rectangles
// with scale modes, explicit corners, rotations, atlas images, and the
// checkerboard, colour-space and grid fills with their own shaders.

#include "v/v_Graphics2D.h"

#include "v/v_Graphics2DResources.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <numbers>

namespace v {

// Chooses by the resource behind the texture. A missing texture or resource, or one that matches
// neither test, gets the plain image shader.
ShaderParameters *Graphics2D::ImageShaderFor(Texture2D *texture) const {
  const TextureResource *resource = texture ? texture->GetResource() : nullptr;
  if (resource) {
    const TextureFormat format = resource->GetFormat();
    // The depth formats are tested before GetDepth, so such a texture gets the depth shader
    // whatever depth it reports.
    if (format == TextureFormat::D16 || format == TextureFormat::D24 ||
        format == TextureFormat::D32)
      return shaders_[kShaderImageDepth].get();
    if (resource->GetDepth() == 1)
      return shaders_[kShaderImageAlpha].get();
  }
  return shaders_[kShaderImage].get();
}

// Writes the placed rectangle to `quad` as x, y, width, height, and leaves it untouched when it
// returns false, so callers must check the result. A scale mode other than fill, fit or center
// stretches the image over the whole rect and ignores its size.
bool Graphics2D::PlaceImage(const glm::vec4 &rect, const glm::vec2 &size,
                            std::int32_t scaleMode, const glm::ivec2 &alignment,
                            glm::vec4 &quad) {
  float x = rect.x;
  float y = rect.y;
  float w = rect.z;
  float h = rect.w;
  if (scaleMode == kScaleFill || scaleMode == kScaleFit) {
    // No size to keep the aspect of: nothing sensible to draw.
    if (size.x <= 0.0f || size.y <= 0.0f)
      return false;
    const float ky = h / size.y;
    const float kx = w / size.x;
    // The larger factor covers the rect, the smaller stays inside it. A 100 x 100 image in a 200 x
    // 100 rect has kx = 2 and ky = 1: fill draws it 200 x 200, fit 100 x 100. Nothing here clips
    // the overhang of a fill.
    const float k = scaleMode == kScaleFill ? std::max(ky, kx) : std::min(ky, kx);
    const float qw = size.x * k;
    const float qh = size.y * k;
    // The slack w - qw is negative when a fill overhangs, and the same formulas then shift the
    // quad outwards. In the example above, centring moves the fill up by 50 and the fit right by
    // 50. Other alignment values keep the image at the rect's left or top edge.
    if (alignment.x == kAlignCenter)
      x += (w - qw) / 2.0f;
    else if (alignment.x == kAlignEnd)
      x += w - qw;
    if (alignment.y == kAlignCenter)
      y += (h - qh) / 2.0f;
    else if (alignment.y == kAlignEnd)
      y += h - qh;
    w = qw;
    h = qh;
  } else if (scaleMode == kScaleCenter) {
    // Rounding down keeps the offset whole, so an image in a rect at whole coordinates is not
    // smeared between pixels: 101 - 50 leaves 51, and the offset is 25, not 25.5. An image larger
    // than the rect gets a negative offset. The alignment is not used in this mode.
    x += std::floor((w - size.x) / 2.0f);
    y += std::floor((h - size.y) / 2.0f);
    w = size.x;
    h = size.y;
  }
  quad = {x, y, w, h};
  return true;
}

void Graphics2D::DrawImage(const glm::vec4 &rect, const glm::vec4 &tint, Texture2D *texture,
                           bool flipX, bool flipY, std::int32_t scaleMode,
                           const glm::vec2 &coordMin, const glm::vec2 &coordMax,
                           const glm::ivec2 &alignment) {
  if (!texture)
    return;
  // The size is that of the part the coordinates select, so the aspect kept is the crop's: a 256
  // wide texture drawn from u = 0.25 to 0.75 counts as 128. The absolute value lets a caller pass
  // the coordinates in reverse.
  const glm::vec2 size{static_cast<float>(texture->GetWidth()) * std::fabs(coordMax.x - coordMin.x),
                       static_cast<float>(texture->GetHeight()) * std::fabs(coordMax.y - coordMin.y)};
  glm::vec4 quad;
  // The origin is added here, so callers such as DrawImageAt must pass a rect still relative to
  // it.
  if (!PlaceImage({rect.x + origin_.x, rect.y + origin_.y, rect.z, rect.w}, size, scaleMode,
                  alignment, quad))
    return;
  const float x = quad.x;
  const float y = quad.y;
  const float w = quad.z;
  const float h = quad.w;

  // Flipping swaps texture coordinates and leaves the corners alone, so placement and winding stay
  // the same.
  const float left = flipX ? coordMax.x : coordMin.x;
  const float right = flipX ? coordMin.x : coordMax.x;
  const float top = flipY ? coordMax.y : coordMin.y;
  const float bottom = flipY ? coordMin.y : coordMax.y;
  // Corners run top-left, top-right, bottom-left, bottom-right, and the coordinates below must
  // keep that order.
  const glm::vec2 corners[4] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  const glm::vec2 uvs[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  std::uint8_t color[4];
  PackColor(tint, color);
  WriteQuad(corners, uvs, color, texture, ImageShaderFor(texture));
}

// Gives each corner its own texture coordinate, which allows turned or skewed crops. The rect is
// filled as it is, without a scale mode, and a shader passed in replaces the one chosen from the
// texture.
void Graphics2D::DrawImageUV(const glm::vec4 &rect, const glm::vec4 &tint, Texture2D *texture,
                             const glm::vec2 &topLeft, const glm::vec2 &topRight,
                             const glm::vec2 &bottomLeft, const glm::vec2 &bottomRight,
                             ShaderParameters *shader) {
  if (!texture)
    return;
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const glm::vec2 corners[4] = {
      {x, y}, {x + rect.z, y}, {x, y + rect.w}, {x + rect.z, y + rect.w}};
  const glm::vec2 uvs[4] = {topLeft, topRight, bottomLeft, bottomRight};
  std::uint8_t color[4];
  PackColor(tint, color);
  WriteQuad(corners, uvs, color, texture, shader ? shader : ImageShaderFor(texture));
}

void Graphics2D::DrawImageAt(const glm::vec2 &position, const glm::vec4 &tint,
                             Texture2D *texture, float scale, const glm::vec2 &anchor,
                             bool flipX, bool flipY) {
  if (!texture)
    return;
  const float w = static_cast<float>(texture->GetWidth()) * scale;
  const float h = static_cast<float>(texture->GetHeight()) * scale;
  // The anchor is a fraction of the scaled size. A 100 x 50 texture at scale 2 with anchor (0.5,
  // 0.5) and position (300, 200) gives the rect (200, 150, 200, 100). That rect already has the
  // texture's proportions.
  DrawImage({position.x - w * anchor.x, position.y - h * anchor.y, w, h}, tint, texture, flipX,
            flipY, 1, {0.0f, 0.0f}, {1.0f, 1.0f}, {kAlignCenter, kAlignCenter});
}

// Turns the image about `position`, which is the anchor point and not necessarily the image's
// centre. `turns` counts full turns: 0.25 is 90 degrees, clockwise on the screen because y grows
// downwards.
void Graphics2D::DrawImageRotated(const glm::vec2 &position, const glm::vec4 &tint,
                                  Texture2D *texture, float scale, float turns,
                                  const glm::vec2 &anchor, bool flipX, bool flipY) {
  if (!texture)
    return;
  const float w = static_cast<float>(texture->GetWidth()) * scale;
  const float h = static_cast<float>(texture->GetHeight()) * scale;
  // This path writes its quad directly instead of going through DrawImage, so it has to add the
  // origin itself.
  const glm::vec2 p = position + origin_;
  const float x = p.x - w * anchor.x;
  const float y = p.y - h * anchor.y;
  const float a = turns * 2.0f * std::numbers::pi_v<float>;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  auto rotate = [&](float qx, float qy) {
    return glm::vec2(p.x + ca * (qx - p.x) - sa * (qy - p.y),
                     p.y + sa * (qx - p.x) + ca * (qy - p.y));
  };
  const glm::vec2 corners[4] = {rotate(x, y), rotate(x + w, y), rotate(x, y + h),
                                rotate(x + w, y + h)};
  const float l = flipX ? 1.0f : 0.0f;
  const float r = flipX ? 0.0f : 1.0f;
  const float t = flipY ? 1.0f : 0.0f;
  const float b = flipY ? 0.0f : 1.0f;
  const glm::vec2 uvs[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
  std::uint8_t color[4];
  PackColor(tint, color);
  WriteQuad(corners, uvs, color, texture, ImageShaderFor(texture));
}

void Graphics2D::DrawAtlasImage(const glm::vec4 &rect, const glm::vec4 &colorIn,
                                std::int32_t imageId) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  // The record is looked up anew and used at once, because its pointer does not outlive a reset of
  // the atlas. An id without a record draws nothing.
  const AtlasImage *image = resources_.GetImage(imageId);
  if (!image)
    return;
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const glm::vec2 corners[4] = {
      {x, y}, {x + rect.z, y}, {x, y + rect.w}, {x + rect.z, y + rect.w}};
  const glm::vec2 uvs[4] = {
      {image->s0, image->t0}, {image->s1, image->t0}, {image->s0, image->t1}, {image->s1, image->t1}};
  std::uint8_t color[4];
  PackColor(colorIn, color);
  // The coordinates refer to the shared atlas, so no texture of the caller's is passed.
  WriteQuad(corners, uvs, color, nullptr, nullptr);
}

// The special fills share one quad whose top edge has v = 1; their shaders
// read (u, 1 - v), coordinates from the top-left. The vertex colour is not
// used.
namespace {
void FillQuadCorners(const glm::vec4 &rect, const glm::vec2 &origin, glm::vec2 corners[4]) {
  const float x = rect.x + origin.x;
  const float y = rect.y + origin.y;
  corners[0] = {x, y};
  corners[1] = {x + rect.z, y};
  corners[2] = {x, y + rect.w};
  corners[3] = {x + rect.z, y + rect.w};
}
// Same corner order as FillQuadCorners. The top-left (0, 1) reaches the shader's formula as (0,
// 0), and the bottom-right (1, 0) as (1, 1).
constexpr glm::vec2 kFillUVs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
} // namespace

void Graphics2D::DrawCheckerBoard(const glm::vec4 &rect, float cellSize) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  ShaderParameters *shader = shaders_[kShaderCheckerBoard].get();
  if (!shader)
    return;
  // The quad's coordinates run from 0 to 1 at any size, so the shader needs the rect's size to
  // work in the units of `cellSize`.
  const float resSize[3] = {rect.z, rect.w, cellSize};
  shader->SetFloat3("fs_pcs.res_size", resSize);
  glm::vec2 corners[4];
  FillQuadCorners(rect, origin_, corners);
  WriteQuad(corners, kFillUVs, kWhite, nullptr, shader);
  // The parameters live in the one shared shader object. Flushing now draws this board with its
  // own values; left queued, it would take those of the next call.
  Flush();
}

void Graphics2D::DrawColorSpace(const glm::vec4 &rect) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  ShaderParameters *shader = shaders_[kShaderColorSpace].get();
  if (!shader)
    return;
  glm::vec2 corners[4];
  FillQuadCorners(rect, origin_, corners);
  // No flush is needed: this fill sets no parameters that a later call could change.
  WriteQuad(corners, kFillUVs, kWhite, nullptr, shader);
}

void Graphics2D::DrawGrid(const glm::vec4 &rect, const glm::vec2 &minorSpacing,
                          const glm::vec2 &minorSize, const glm::vec4 &minorColor,
                          const glm::vec2 &majorSpacing, const glm::vec2 &majorSize,
                          const glm::vec4 &majorColor, const glm::vec2 &offset) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  ShaderParameters *shader = shaders_[kShaderGrid].get();
  if (!shader)
    return;
  const float resOffset[4] = {rect.z, rect.w, offset.x, offset.y};
  // The arguments arrive with spacing before size, but the packed vector holds the size in x, y
  // and the spacing in z, w.
  const float minorSizeSpace[4] = {minorSize.x, minorSize.y, minorSpacing.x, minorSpacing.y};
  const float majorSizeSpace[4] = {majorSize.x, majorSize.y, majorSpacing.x, majorSpacing.y};
  shader->SetFloat4("fs_pcs.res_offset", resOffset);
  shader->SetFloat4("fs_pcs.minor_color", glm::value_ptr(minorColor));
  shader->SetFloat4("fs_pcs.minor_size_space", minorSizeSpace);
  shader->SetFloat4("fs_pcs.major_color", glm::value_ptr(majorColor));
  shader->SetFloat4("fs_pcs.major_size_space", majorSizeSpace);
  glm::vec2 corners[4];
  FillQuadCorners(rect, origin_, corners);
  WriteQuad(corners, kFillUVs, kWhite, nullptr, shader);
  // As with the checkerboard, the quad must be drawn before another grid overwrites the shader's
  // parameters.
  Flush();
}

} // namespace v
