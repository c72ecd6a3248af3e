/*
 * Draws a textured quad into a render target to copy or place textures on the GPU, and clears them
 * through the same target. The copies attach the target, choose a fragment parameter set in the
 * shared draw record and end in DrawQuad, which needs a current render context. Build makes the
 * objects on demand and Release drops them; target_ tells both whether they exist. The record
 * holds raw pointers to owned objects, so replacing one means updating the record too.
 */
#include "v/v_TextureUtil.h"

#include "v/v_Abandon.h"
#include "v/v_App.h"
#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_VertexFormat.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cstring>

namespace v {

namespace {

// Two triangle-strip quads over clip space (bottom-left, bottom-right,
// top-left, top-right): upright, then mirrored vertically.
constexpr float kQuad[8][4] = {
    {-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1},
    {-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0},
};

const glm::mat4 kIdentity(1.0f);

} // namespace

// The static is constructed once, but Build runs on every call, so an instance emptied by Release
// has its objects again before the caller sees it.
TextureUtil &TextureUtil::GetInstance() {
  static TextureUtil instance;
  instance.Build();
  return instance;
}

TextureUtil::TextureUtil() : logger_(Log::GetLogger("v.TextureUtil")) {
  releaseHandler_ = RenderDevice::AddReleaseHandler([this] { Release(); });
}

// Run among the process-exit destructors after the window library and its
// contexts are gone when the application exits: the ending process takes
// the GPU objects with it, and releasing them through the device would call
// into a dead context. The shader parameters are plain memory.
TextureUtil::~TextureUtil() {
  // The handler captures this, so it must be gone before the object is.
  RenderDevice::RemoveReleaseHandler(releaseHandler_);
  const App *app = App::GetInstance();
  if (app && app->IsExiting()) {
    Abandon(quad_);
    Abandon(format_);
    Abandon(target_);
  }
}

void TextureUtil::Release() {
  if (!target_)
    return;
  poco_debug(logger_, "Release");
  // Cleared first because the record points at the quad, format and parameter sets freed below;
  // the blend settings of the last copy go with it.
  state_ = RenderState();
  quad_.reset();
  format_.reset();
  copyRect_.reset();
  copy_.reset();
  vertex_.reset();
  target_.reset();
}

void TextureUtil::Build() {
  if (target_)
    return;
  poco_notice(logger_, "Init");
  target_ = std::make_unique<RenderTarget>();
  MakeShaderParameters();

  format_ = std::make_unique<VertexFormat>();
  format_->AddAttribute("a_position", VertexElementType::FLOAT2, VertexSemantic::POSITION, 0,
                        false);
  format_->AddAttribute("a_texcoord", VertexElementType::FLOAT2, VertexSemantic::TEXCOORD, 0,
                        false);
  format_->Finalize();
  // Eight vertices of 16 bytes, 128 in all like kQuad: two position floats, then two texture
  // coordinate floats.
  quad_ = std::make_unique<VertexBuffer>(8, 16, Buffer::STATIC, 1);
  std::memcpy(quad_->Lock(Buffer::WRITE), kQuad, sizeof kQuad);
  quad_->Unlock();

  state_.vertexFormat = format_.get();
  state_.vertexBuffers[0] = quad_.get();
}

void TextureUtil::MakeShaderParameters() {
  Resources &resources = Resources::GetInstance();
  releaseCount_ = resources.GetReleaseCount();
  // The record may still point at the copy set replaced below; the next copy chooses its fragment
  // set anew.
  state_.parameters[ShaderStage::Fragment] = nullptr;
  vertex_.reset(resources.CreateShaderParameters("v.Internal.TextureUtil.Shader.Vertex.Copy"));
  copy_.reset(resources.CreateShaderParameters("v.Internal.TextureUtil.Shader.Fragment.Copy"));
  copyRect_.reset(
      resources.CreateShaderParameters("v.Internal.TextureUtil.Shader.Fragment.CopyRect"));
  if (vertex_)
    vertex_->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(kIdentity));
  state_.parameters[ShaderStage::Vertex] = vertex_.get();
}

void TextureUtil::Refresh() {
  if (releaseCount_ != Resources::GetInstance().GetReleaseCount())
    MakeShaderParameters();
}

// The flip picks the first vertex: 0 starts the upright quad, 4 the mirrored one, four vertices
// each.
void TextureUtil::DrawQuad(std::int32_t width, std::int32_t height, bool flip) {
  Build();
  RenderContext *context = RenderContext::GetCurrent();
  if (!context)
    return;
  const RenderContext::Viewport saved = context->viewport;
  context->viewport = {0, 0, width, height};
  context->PushRenderTarget(target_.get());
  context->Draw(PrimitiveType::TRIANGLE_STRIP, flip ? 4u : 0u, 4, state_, 1);
  context->PopRenderTarget();
  context->viewport = saved;
}

// Refresh comes first because it can replace copy_ and clears the fragment stage when it does;
// choosing the set earlier could leave a dangling pointer.
void TextureUtil::Prepare(Texture2D *source, Texture2D *target, ShaderParameters *shader) {
  Refresh();
  target_->SetColorAttachment(0, target, true);
  ShaderParameters *fragment = shader ? shader : copy_.get();
  if (fragment)
    fragment->SetTexture("texture0", source);
  state_.parameters[ShaderStage::Fragment] = fragment;
}

void TextureUtil::CopyTexture(Texture2D *source, Texture2D *target, bool flip,
                              ShaderParameters *shader, const BlendState &blend) {
  Build();
  if (!target)
    return;
  state_.blend = blend;
  Prepare(source, target, shader);
  DrawQuad(target->GetWidth(), target->GetHeight(), flip);
}

void TextureUtil::CopyTextureAt(Texture2D *source, Texture2D *target, bool flip,
                                ShaderParameters *shader, const BlendState &blend,
                                const glm::vec2 &offset) {
  Build();
  // The target's size is a divisor below, so zero must not get through.
  if (!source || !target || target->GetWidth() <= 0 || target->GetHeight() <= 0)
    return;
  state_.blend = blend;
  // Must precede the matrix upload: a refresh inside makes a new vertex set holding the identity.
  Prepare(source, target, shader);
  const auto tw = static_cast<float>(target->GetWidth());
  const auto th = static_cast<float>(target->GetHeight());
  const glm::mat4 scale =
      glm::scale(kIdentity, glm::vec3(static_cast<float>(source->GetWidth()) / tw,
                                      static_cast<float>(source->GetHeight()) / th, 1.0f));
  const glm::mat4 translate = glm::translate(kIdentity, glm::vec3(offset.x / tw, offset.y / th, 0));
  // Scales first, so the offset itself is not scaled. A source 320 wide on a target 640 wide with
  // offset.x 64 maps x to 0.5x + 0.1, covering -0.4 to 0.6 in clip space.
  const glm::mat4 mvp = translate * scale;
  if (vertex_)
    vertex_->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(mvp));
  DrawQuad(target->GetWidth(), target->GetHeight(), flip);
  // The other copies share this vertex set and rely on the identity to cover the whole target.
  if (vertex_)
    vertex_->SetFloatMat44("vs_pcs.mvp", glm::value_ptr(kIdentity));
}

void TextureUtil::CopyTextureRect(Texture2D *source, Texture2D *target, bool flip) {
  Build();
  if (!source || !target)
    return;
  Refresh();
  target_->SetColorAttachment(0, target, true);
  if (copyRect_) {
    copyRect_->SetTexture("texture0", source);
    const float size[2] = {static_cast<float>(source->GetWidth()),
                           static_cast<float>(source->GetHeight())};
    copyRect_->SetFloat2("size", size);
  }
  // Null when the shader is missing, which also keeps a previous copy's set from being used.
  state_.parameters[ShaderStage::Fragment] = copyRect_.get();
  DrawQuad(target->GetWidth(), target->GetHeight(), flip);
}

void TextureUtil::ClearTexture(Texture2D *target, const glm::vec4 &color) {
  Build();
  RenderContext *context = RenderContext::GetCurrent();
  if (!context || !target)
    return;
  target_->SetColorAttachment(0, target, true);
  context->PushRenderTarget(target_.get());
  ClearState clear;
  clear.flags = ClearState::COLOR | ClearState::DEPTH | ClearState::STENCIL;
  clear.color = {color.r, color.g, color.b, color.a};
  clear.depth = 1.0;
  clear.stencil = 0;
  context->Clear(clear);
  context->PopRenderTarget();
}

} // namespace v
