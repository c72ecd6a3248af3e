/*
 * Batches 2D triangles into one vertex and one index buffer, merging neighbours that share clip,
 * texture and shader. A primitive calls Reserve, which may flush, writes through a Writer at the
 * current end of the buffers, and then calls AddBatch, which records the command and advances the
 * counts. This order must hold, because the write position comes from those counts. Flush turns
 * the commands into draw calls and empties the queue; viewport and projection are those in force
 * at that moment, not when the primitive was queued.
 */
#include "v/v_Graphics2D.h"

#include "v/v_Buffer.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureAtlas.h"
#include "v/v_VertexFormat.h"

#include <Poco/Format.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace v {

// Two position floats, four colour bytes and two texture floats make 8 + 4 + 8 bytes; padding
// would shift the attributes.
static_assert(sizeof(Graphics2D::Vertex) == 20, "the vertex format expects 20 bytes");

namespace {

Poco::UInt64 AddressNumber(const void *p) {
  return static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(p));
}

// Resource ids of the internal shaders, in the order of InternalShader.
constexpr const char *kShaderIds[Graphics2D::kShaderCount] = {
    "v.Internal.G2D.Shader.Fragment",
    "v.Internal.G2D.Shader.Fragment.Image",
    "v.Internal.G2D.Shader.Fragment.Image.Depth",
    "v.Internal.G2D.Shader.Fragment.Image.Alpha",
    "v.Internal.G2D.Shader.Fragment.ColorSpace",
    "v.Internal.G2D.Shader.Fragment.CheckerBoard",
    "v.Internal.G2D.Shader.Fragment.Grid",
    "v.Internal.G2D.Shader.Vertex",
};

} // namespace

// --- construction ---------------------------------------------------------------

Graphics2D::Graphics2D(std::int32_t width, std::int32_t height, std::int32_t vertexLimit,
                       std::int32_t indexLimit)
    : viewport_(0, 0, width, height),
      resources_(Graphics2DResources::GetInstance()),
      // Limits past the buffers would write past them.
      vertexLimit_(std::clamp(vertexLimit, 0, kVertexCapacity)),
      indexLimit_(std::clamp(indexLimit, 0, kIndexCapacity)),
      logger_(Log::GetLogger("v.Graphics2D")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", AddressNumber(this)));

  atlasTexture_ = resources_.GetAtlas()->GetTexture();
  inversePixelScale_ = 1.0f / pixelScale_;
  UpdateProjection();

  Resources &manager = Resources::GetInstance();
  for (int s = 0; s < kShaderCount; ++s)
    shaders_[s].reset(manager.CreateShaderParameters(kShaderIds[s]));
  if (shaders_[kShaderVertex])
    shaders_[kShaderVertex]->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(projection_));

  vertexFormat_ = std::make_unique<VertexFormat>();
  // The attributes follow the fields of Vertex in order: position at byte 0, colour at 8, texture
  // coordinate at 12.
  vertexFormat_->AddAttribute("a_position", VertexElementType::FLOAT2, VertexSemantic::POSITION,
                              0, false);
  vertexFormat_->AddAttribute("a_color", VertexElementType::UBYTE4, VertexSemantic::COLOR, 0,
                              false);
  vertexFormat_->AddAttribute("a_texcoord", VertexElementType::FLOAT2, VertexSemantic::TEXCOORD,
                              0, false);
  vertexFormat_->Finalize();

  poco_debug(logger_, Poco::format("VERTEX BUFFER: %?d bytes",
                                   kVertexCapacity * static_cast<int>(sizeof(Vertex))));
  poco_debug(logger_, Poco::format("INDEX  BUFFER: %?d bytes",
                                   kIndexCapacity * static_cast<int>(sizeof(std::uint16_t))));
  vertexBuffer_ = std::make_unique<VertexBuffer>(kVertexCapacity, static_cast<int>(sizeof(Vertex)),
                                                 Buffer::DYNAMIC, 3);
  indexBuffer_ = std::make_unique<IndexBuffer>(kIndexCapacity, 2, Buffer::DYNAMIC, 3);

  // Colour blends as usual; alpha accumulates, so a texture drawn into keeps
  // its coverage.
  state_.blend.enabled = true;
  state_.blend.srcAlpha = SrcBlendFactor::ONE;
  state_.blend.dstAlpha = DstBlendFactor::ONE;
  state_.vertexFormat = vertexFormat_.get();
  state_.indexBuffer = indexBuffer_.get();
  state_.vertexBuffers[0] = vertexBuffer_.get();
  state_.parameters[ShaderStage::Vertex] = shaders_[kShaderVertex].get();
  state_.parameters[ShaderStage::Fragment] = shaders_[kShaderPlain].get();

  // Queued primitives point into the atlas: draw them before it is emptied.
  atlasResetHandler_ = resources_.AddAtlasResetHandler([this] { Flush(); });
}

Graphics2D::~Graphics2D() {
  poco_debug(logger_, Poco::format("Destruct: ID[%?d]", AddressNumber(this)));
  // The handler captured this, so it must not outlive the object: an atlas reset would call Flush
  // on a destroyed one.
  resources_.RemoveAtlasResetHandler(atlasResetHandler_);
}

// Fills the matrix only; the caller uploads it to the vertex shader. For an 800 by 600 viewport, x
// = 800 gives 800 * 0.0025 - 1 = 1 and y = 600 gives -2 + 1 = -1, so y grows downwards. The
// viewport's own offset plays no part.
void Graphics2D::UpdateProjection() {
  const float w = static_cast<float>(viewport_.z);
  const float h = static_cast<float>(viewport_.w);
  // Orthographic: left 0, right w, top 0, bottom h, near -0.1, far 0.1.
  projection_ = glm::mat4(0.0f);
  float *m = glm::value_ptr(projection_);
  m[0] = 2.0f / w;
  m[5] = -2.0f / h;
  m[10] = -10.0f;
  m[12] = -1.0f;
  m[13] = 1.0f;
  m[14] = -0.0f;
  m[15] = 1.0f;
}

// --- viewport, scale and stacks ---------------------------------------------------

void Graphics2D::SetViewport(const glm::ivec4 &viewport) {
  if (viewport == viewport_)
    return;
  // Nothing is flushed here, so a caller that wants queued primitives drawn under the old viewport
  // has to call Flush first.
  viewport_ = viewport;
  UpdateProjection();
  if (shaders_[kShaderVertex])
    shaders_[kShaderVertex]->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(projection_));
}

float Graphics2D::SetPixelScale(float scale) {
  pixelScale_ = scale;
  inversePixelScale_ = 1.0f / scale;
  return inversePixelScale_;
}

void Graphics2D::PushOrigin() {
  originStack_.push_back(origin_);
}

void Graphics2D::PopOrigin() {
  if (originStack_.empty())
    return;
  origin_ = originStack_.back();
  originStack_.pop_back();
}

// Narrows the clip to the overlap of r with the current one, so nested clips never grow: {0, 0,
// 100, 100} and {50, 60, 100, 20} leave {50, 60, 50, 20}. Rectangles are x, y, width and height in
// absolute coordinates.
void Graphics2D::PushClip(const glm::ivec4 &r) {
  if (clipEnabled_) {
    clipStack_.push_back(clipRect_);
  } else {
    // The first clip starts from the viewport and stacks nothing; PopClip reads an empty stack as
    // the end of clipping.
    clipEnabled_ = true;
    clipRect_ = viewport_;
  }
  const glm::ivec4 c = clipRect_;
  if (c.x < r.x + r.z && r.x < c.x + c.z && c.y < r.y + r.w && r.y < c.y + c.w) {
    const int x = std::max(r.x, c.x);
    const int y = std::max(r.y, c.y);
    clipRect_ = {x, y, std::min(c.x + c.z, r.x + r.z) - x, std::min(c.y + c.w, r.y + r.w) - y};
  } else {
    // An empty clip stays empty under further pushes, yet is stacked and popped like the others.
    clipRect_ = {0, 0, 0, 0};
  }
}

void Graphics2D::PushClipLocal(const glm::ivec4 &rect) {
  PushClip({rect.x + static_cast<int>(origin_.x), rect.y + static_cast<int>(origin_.y), rect.z,
            rect.w});
}

void Graphics2D::PopClip() {
  if (!clipEnabled_)
    return;
  if (clipStack_.empty()) {
    clipEnabled_ = false;
    clipRect_ = viewport_;
    return;
  }
  clipRect_ = clipStack_.back();
  clipStack_.pop_back();
}

// --- batching ---------------------------------------------------------------------

void Graphics2D::Reset() {
  // The atlas may have been made anew with another device since the last
  // frame.
  atlasTexture_ = resources_.GetAtlas()->GetTexture();
  // Queued primitives are dropped undrawn. clipRect_ may keep its old value, since PushClip starts
  // from the viewport while clipping is off.
  commands_.clear();
  vertexCount_ = 0;
  indexCount_ = 0;
  originStack_.clear();
  clipStack_.clear();
  origin_ = {0.0f, 0.0f};
  clipEnabled_ = false;
}

// Must follow the writing of the data, since it moves the end of the buffers. A null texture or
// shader stands for the atlas or the plain shader, resolved in Flush. Two quads in a row with
// equal state become one command of 12 indices.
void Graphics2D::AddBatch(std::int32_t vertexCount, std::int32_t indexCount, Texture2D *texture,
                          ShaderParameters *shader) {
  // Index ranges are appended one after the other, so merging only ever
  // extends the last command's contiguous range.
  bool merged = false;
  if (!commands_.empty()) {
    Command &last = commands_.back();
    const bool sameClip = last.clipEnabled == clipEnabled_ &&
                          (!clipEnabled_ || last.clipRect == clipRect_);
    if (sameClip && last.shader == shader && last.texture == texture) {
      last.indexCount += indexCount;
      merged = true;
    }
  }
  if (!merged)
    commands_.push_back({indexCount_, indexCount, clipEnabled_, clipRect_, texture, shader});
  vertexCount_ += vertexCount;
  indexCount_ += indexCount;
}

void Graphics2D::Flush() {
  if (commands_.empty())
    return;
  // Without a context, or while discarding, the commands are dropped, but the counts still return
  // to 0 and the buffers are filled from the start again.
  RenderContext *context = discarding_ ? nullptr : RenderContext::GetCurrent();
  if (context) {
    context->viewport = {viewport_.x, viewport_.y, viewport_.z, viewport_.w};
    for (const Command &command : commands_) {
      // The scissor is set for each command, so that an unclipped one does not inherit the
      // rectangle of the one before.
      const glm::ivec4 scissor = command.clipEnabled ? command.clipRect : viewport_;
      state_.scissor = {true, scissor.x, scissor.y, scissor.z, scissor.w};
      ShaderParameters *fragment = command.shader ? command.shader : shaders_[kShaderPlain].get();
      state_.parameters[ShaderStage::Fragment] = fragment;
      if (fragment)
        fragment->SetTexture("texture0", command.texture ? command.texture : atlasTexture_);
      context->Draw(PrimitiveType::TRIANGLES, static_cast<std::uint32_t>(command.firstIndex),
                    static_cast<std::uint32_t>(command.indexCount), state_, 1);
    }
  }
  commands_.clear();
  vertexCount_ = 0;
  indexCount_ = 0;
}

// Reaching a limit already counts as full: with a limit of 100 and 96 vertices pending, a quad
// flushes first because 96 + 4 is 100. False means the primitive would not fit even into empty
// buffers, and the caller must skip it.
bool Graphics2D::Reserve(std::int32_t vertices, std::int32_t indices) {
  if (vertices < 0 || indices < 0 || vertices >= vertexLimit_ || indices >= indexLimit_)
    return false;
  if (vertexCount_ + vertices >= vertexLimit_ || indexCount_ + indices >= indexLimit_)
    Flush();
  // Flush drops nothing it could draw, but without commands the counts stay:
  // start over when the pending data still leaves no room.
  if (vertexCount_ + vertices >= vertexLimit_ || indexCount_ + indices >= indexLimit_) {
    commands_.clear();
    vertexCount_ = 0;
    indexCount_ = 0;
  }
  return true;
}

bool Graphics2D::Culled(float x, float y, float width, float height) const {
  return CulledAbsolute(origin_.x + x, origin_.y + y, width, height);
}

// Rectangles that only touch the clip's edge count as culled: with a clip from 0 to 100, one
// starting at x = 100 is out. Without a clip nothing is culled, even outside the viewport.
bool Graphics2D::CulledAbsolute(float x0, float y0, float width, float height) const {
  if (!clipEnabled_)
    return false;
  const auto cx = static_cast<float>(clipRect_.x);
  const auto cy = static_cast<float>(clipRect_.y);
  return x0 >= cx + static_cast<float>(clipRect_.z) || cx >= x0 + width ||
         y0 >= cy + static_cast<float>(clipRect_.w) || cy >= y0 + height;
}

const glm::vec2 &Graphics2D::GetWhiteTexel() const {
  return resources_.GetCurrentWhiteTexel();
}

// The white texel is read where it lives: the atlas may grow in the middle
// of a frame, which moves it.
Graphics2D::Vertex Graphics2D::Solid(const glm::vec2 &p, const std::uint8_t color[4]) const {
  const glm::vec2 &white = resources_.GetCurrentWhiteTexel();
  return {p.x, p.y, {color[0], color[1], color[2], color[3]}, white.x, white.y};
}

// Same colour with alpha 0: between a Solid and a Faded corner only the alpha changes, so the edge
// fades out and keeps its colour.
Graphics2D::Vertex Graphics2D::Faded(const glm::vec2 &p, const std::uint8_t color[4]) const {
  const glm::vec2 &white = resources_.GetCurrentWhiteTexel();
  return {p.x, p.y, {color[0], color[1], color[2], 0}, white.x, white.y};
}

// Expects indices counted from the primitive's own first vertex and adds base to place them: index
// 2 with 8 vertices pending becomes 10. A primitive that cannot fit is skipped silently.
void Graphics2D::Emit(const Vertex *vertices, std::int32_t vertexCount,
                      const std::uint16_t *indices, std::int32_t indexCount) {
  if (!Reserve(vertexCount, indexCount))
    return;
  {
    Writer w(*this);
    std::memcpy(w.v, vertices, static_cast<std::size_t>(vertexCount) * sizeof(Vertex));
    for (std::int32_t k = 0; k < indexCount; ++k)
      w.i[k] = static_cast<std::uint16_t>(w.base + indices[k]);
  }
  AddBatch(vertexCount, indexCount, nullptr, nullptr);
}

// Locks both buffers until destruction and points v and i just past the pending data; no more than
// Reserve granted may be written. base is 16 bits wide, like the indices.
Graphics2D::Writer::Writer(Graphics2D &g) : g_(g) {
  v = static_cast<Vertex *>(g.vertexBuffer_->Lock(Buffer::WRITE)) + g.vertexCount_;
  i = static_cast<std::uint16_t *>(g.indexBuffer_->Lock(Buffer::WRITE)) + g.indexCount_;
  base = static_cast<std::uint16_t>(g.vertexCount_);
}

Graphics2D::Writer::~Writer() {
  g_.vertexBuffer_->Unlock();
  g_.indexBuffer_->Unlock();
}

void Graphics2D::WriteQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4],
                           const std::uint8_t color[4], Texture2D *texture,
                           ShaderParameters *shader) {
  if (!Reserve(4, 6))
    return;
  {
    Writer w(*this);
    for (int k = 0; k < 4; ++k) {
      w.v[k] = {corners[k].x, corners[k].y, {color[0], color[1], color[2], color[3]}, uvs[k].x,
                uvs[k].y};
    }
    // Corners 0, 1, 2 and 2, 1, 3 form two triangles sharing the edge 1-2, so corner 3 must lie
    // opposite corner 0.
    static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k)
      w.i[k] = static_cast<std::uint16_t>(w.base + kQuad[k]);
  }
  AddBatch(4, 6, texture, shader);
}

// --- helpers ----------------------------------------------------------------------

void Graphics2D::PackColor(const glm::vec4 &color, std::uint8_t out[4]) {
  for (int c = 0; c < 4; ++c) {
    // 0.5 gives 127.5 and rounds to 128; 1.2 gives 306, whose low byte is 50.
    const float scaled = std::roundf(color[c] * 255.0f);
    // Out-of-range channels keep their low byte; values no integer holds
    // (and NaN) become 0 rather than undefined behaviour.
    std::int64_t whole = 0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 1e15f)
      whole = static_cast<std::int64_t>(scaled);
    out[c] = static_cast<std::uint8_t>(whole & 0xFF);
  }
}

// Shifting the bits halves the exponent and subtracting from the constant negates it, giving a
// first guess that one Newton step refines: for 4 the guess is about 0.483 and the result about
// 0.499. Meant for positive x; 0 gives a huge finite number, not infinity.
float Graphics2D::InvSqrtApprox(float x) {
  const std::uint32_t i = 0x5F375A86u - (std::bit_cast<std::uint32_t>(x) >> 1);
  const float y = std::bit_cast<float>(i);
  return y * (1.5f - 0.5f * x * y * y);
}

// The origin is added before scaling: (3, 4) with origin (10, 20) and a factor of 2 gives (26,
// 48).
glm::vec2 Graphics2D::ScalePoint(const glm::vec2 &point) const {
  return (point + origin_) * conversionFactor_;
}

// Only the corner moves with the origin; width and height are merely scaled.
glm::vec4 Graphics2D::ScaleRect(const glm::vec4 &rect) const {
  return glm::vec4(rect.x + origin_.x, rect.y + origin_.y, rect.z, rect.w) * conversionFactor_;
}

const Graphics2D::Vertex *Graphics2D::GetVertices() const {
  return static_cast<const Vertex *>(vertexBuffer_->GetData());
}

const std::uint16_t *Graphics2D::GetIndices() const {
  return static_cast<const std::uint16_t *>(indexBuffer_->GetData());
}

} // namespace v
