/*
 * Copies and clears GPU textures by attaching the target to one shared render target and, for
 * drawn copies, drawing a quad with a render state that persists between calls. Each operation
 * first calls Build, which recreates everything after a device release; drawn copies then call
 * FollowResources so that the parameters match the registered shaders. They set the target, the
 * fragment parameters and, except in CopyRect, the blending, and end in Draw, which restores the
 * context's viewport and render target. Because state carries over, CopyScaled has to put back the
 * vertex transform it changes.
 */
#include "QVTextureCopy.h"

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

namespace {

// Two quads as triangle strips, (x, y) in clip space then (u, v): the second
// differs only in v, so drawing it turns the image upside down.
constexpr float kQuads[8][4] = {
    {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 0.0f},  {-1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},   {-1.0f, -1.0f, 0.0f, 1.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 1.0f, 0.0f},
};

const glm::mat4 kIdentity(1.0f);

} // namespace

QVTextureCopy &QVTextureCopy::GetInstance() {
  static QVTextureCopy instance;
  // Runs on each access, not just the first, since a device release may have emptied the object in
  // between.
  instance.Build();
  return instance;
}

QVTextureCopy::QVTextureCopy() : logger_(v::Log::GetLogger("qv.QVTextureCopy")) {
  releaseHandler_ = v::RenderDevice::AddReleaseHandler([this] { Release(); });
}

void QVTextureCopy::Release() {
  if (!renderTarget_)
    return;
  poco_debug(logger_, "Release");
  // The render state holds raw pointers to the objects below, so it is cleared before they are
  // deleted.
  renderState_ = v::RenderState();
  vertexBuffer_.reset();
  vertexFormat_.reset();
  copyRectParameters_.reset();
  copyParameters_.reset();
  vertexParameters_.reset();
  renderTarget_.reset();
}

void QVTextureCopy::Build() {
  // renderTarget_ doubles as the "built" flag. It is set even when the shaders are missing, so
  // parameters that could not be made are not retried here but in FollowResources, once the
  // shaders are registered.
  if (renderTarget_)
    return;
  poco_notice(logger_, "Init");
  renderTarget_ = std::make_unique<v::RenderTarget>();
  MakeParameters();
  if (!vertexParameters_ || !copyParameters_) {
    // Loaded with the application's built-in shaders before anything copies;
    // without them every copy is refused below.
    poco_error(logger_, "The copy shaders are missing!");
  }

  vertexFormat_ = std::make_unique<v::VertexFormat>();
  vertexFormat_->AddAttribute("a_position", v::VertexElementType::FLOAT2,
                              v::VertexSemantic::POSITION);
  vertexFormat_->AddAttribute("a_texcoord", v::VertexElementType::FLOAT2,
                              v::VertexSemantic::TEXCOORD);
  vertexFormat_->Finalize();

  // Eight vertices of 16 bytes, four floats each, make 128 bytes, the size of kQuads. Vertices 0
  // to 3 are the upright quad, 4 to 7 the flipped one.
  vertexBuffer_ = std::make_unique<v::VertexBuffer>(8, 16, v::Buffer::STATIC, 1);
  if (void *bytes = vertexBuffer_->Lock(v::Buffer::WRITE)) {
    std::memcpy(bytes, kQuads, sizeof kQuads);
  }
  vertexBuffer_->Unlock();

  renderState_.vertexFormat = vertexFormat_.get();
  renderState_.parameters[v::ShaderStage::Vertex] = vertexParameters_.get();
  renderState_.vertexBuffers[0] = vertexBuffer_.get();
}

QVTextureCopy::~QVTextureCopy() {
  v::RenderDevice::RemoveReleaseHandler(releaseHandler_);
  // Run among the process-exit destructors after the window library and its
  // contexts are gone: the ending process takes the GPU objects with it, and
  // releasing them through the device would call into a dead context. The
  // shader parameters are plain memory and go as usual.
  const v::App *app = v::App::GetInstance();
  if (app && app->IsExiting()) {
    v::Abandon(vertexBuffer_);
    v::Abandon(vertexFormat_);
    v::Abandon(renderTarget_);
  }
}

void QVTextureCopy::MakeParameters() {
  const v::Resources &resources = v::Resources::GetInstance();
  vertexParameters_.reset(resources.CreateShaderParameters(kVertexShader));
  copyParameters_.reset(resources.CreateShaderParameters(kFragmentShader));
  copyRectParameters_.reset(resources.CreateShaderParameters(kFragmentRectShader));
  SetVertexTransform(glm::value_ptr(kIdentity));
}

void QVTextureCopy::FollowResources() {
  // Ids made once: the check runs per copy and allocates nothing.
  static const std::string vertexId = kVertexShader;
  static const std::string fragmentId = kFragmentShader;
  static const std::string rectId = kFragmentRectShader;
  const v::Resources &resources = v::Resources::GetInstance();
  // Null parameters match an id without a registered resource, so a missing shader does not cause
  // a rebuild on every copy.
  const auto made = [&resources](const std::unique_ptr<v::ShaderParameters> &parameters,
                                 const std::string &id) {
    return (parameters ? parameters->GetShader() : nullptr) == resources.GetShaderResource(id);
  };
  if (made(vertexParameters_, vertexId) && made(copyParameters_, fragmentId) &&
      made(copyRectParameters_, rectId)) {
    return;
  }
  v::ShaderParameters *&fragment = renderState_.parameters[v::ShaderStage::Fragment];
  // Noted before MakeParameters deletes the old sets, after which the stored pointer could no
  // longer be matched to them. Parameters supplied by a caller match neither set and stay in
  // place.
  const bool usedCopy = fragment != nullptr && fragment == copyParameters_.get();
  const bool usedRect = fragment != nullptr && fragment == copyRectParameters_.get();
  MakeParameters();
  renderState_.parameters[v::ShaderStage::Vertex] = vertexParameters_.get();
  if (usedCopy)
    fragment = copyParameters_.get();
  else if (usedRect)
    fragment = copyRectParameters_.get();
}

void QVTextureCopy::SetTarget(v::Texture2D *target) {
  renderTarget_->SetColorAttachment(0, target, true);
}

void QVTextureCopy::UseFragment(v::Texture2D *source, v::ShaderParameters *fragmentParameters) {
  v::ShaderParameters *fragment = fragmentParameters ? fragmentParameters : copyParameters_.get();
  if (fragment) {
    fragment->SetTexture("texture0", source);
  }
  // A caller's parameters are borrowed: the render state keeps the raw pointer after the draw,
  // until a later operation sets another.
  renderState_.parameters[v::ShaderStage::Fragment] = fragment;
}

void QVTextureCopy::SetVertexTransform(const float *matrix) {
  if (vertexParameters_) {
    vertexParameters_->SetFloatMat44("vs_pcs.mvp", matrix);
  }
}

void QVTextureCopy::Clear(v::Texture2D *target, const std::array<float, 4> &color) {
  Build();
  v::RenderContext *context = v::RenderContext::GetCurrent();
  if (!context || !target) {
    poco_error(logger_, "Clear: no current render context or no target!");
    return;
  }
  SetTarget(target);
  context->PushRenderTarget(renderTarget_.get());
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR | v::ClearState::DEPTH | v::ClearState::STENCIL;
  clear.color = color;
  clear.depth = 1.0;
  clear.stencil = 0;
  clear.depthWrite = false;
  context->Clear(clear);
  context->PopRenderTarget();
}

void QVTextureCopy::Copy(v::Texture2D *source, v::Texture2D *target, bool flip,
                         v::ShaderParameters *fragmentParameters, const v::BlendState &blend) {
  Build();
  if (!target) {
    poco_error(logger_, "Copy: no target!");
    return;
  }
  // A null source makes sameSize false, which keeps it out of both branches below that dereference
  // it; it is then linked as a null texture and drawn by the last call.
  const bool sameSize = source && source->GetWidth() == target->GetWidth() &&
                        source->GetHeight() == target->GetHeight();
  const bool plain = sameSize && !fragmentParameters && !flip && !blend.enabled;
  if (plain) {
    // When there is no context or CopyTexture returns false, control falls through to the drawn
    // copy below.
    v::RenderContext *context = v::RenderContext::GetCurrent();
    if (context && context->CopyTexture(source, target)) {
      return;
    }
  }
  FollowResources();
  renderState_.blend = blend;
  SetTarget(target);
  UseFragment(source, fragmentParameters);
  if (sameSize && !fragmentParameters) {
    // Texel centres onto texel centres: NEAREST reads what LINEAR would,
    // with one fetch in place of four.
    const v::SamplerState sampling = source->GetSamplerState();
    // The sampler state belongs to the texture, not to this copy, so it is changed only around the
    // draw; the wrap and compare settings are carried over.
    source->SetSamplerState({0, 0, sampling.wrapS, sampling.wrapT, sampling.compare});
    Draw(target->GetWidth(), target->GetHeight(), flip);
    source->SetSamplerState(sampling);
    return;
  }
  Draw(target->GetWidth(), target->GetHeight(), flip);
}

void QVTextureCopy::CopyRect(v::Texture2D *source, v::Texture2D *target, bool flip) {
  Build();
  if (!target) {
    poco_error(logger_, "CopyRect: no target!");
    return;
  }
  FollowResources();
  SetTarget(target);
  if (copyRectParameters_) {
    copyRectParameters_->SetTexture("texture0", source);
    // Rectangle textures are addressed in texels while the quad's coordinates run from 0 to 1, so
    // the shader is given the source's size.
    const float size[2] = {source ? static_cast<float>(source->GetWidth()) : 0.0f,
                           source ? static_cast<float>(source->GetHeight()) : 0.0f};
    copyRectParameters_->SetFloat2("size", size);
  }
  renderState_.parameters[v::ShaderStage::Fragment] = copyRectParameters_.get();
  Draw(target->GetWidth(), target->GetHeight(), flip);
}

void QVTextureCopy::CopyScaled(v::Texture2D *source, v::Texture2D *target, bool flip,
                               v::ShaderParameters *fragmentParameters, const v::BlendState &blend,
                               const std::array<float, 2> &offset) {
  Build();
  if (!target) {
    poco_error(logger_, "CopyScaled: no target!");
    return;
  }
  FollowResources();
  renderState_.blend = blend;
  SetTarget(target);
  UseFragment(source, fragmentParameters);
  const auto targetWidth = static_cast<float>(target->GetWidth());
  const auto targetHeight = static_cast<float>(target->GetHeight());
  // Keeps a target without area out of the divisions below.
  if (targetWidth <= 0.0f || targetHeight <= 0.0f) {
    return;
  }
  const float sourceWidth = source ? static_cast<float>(source->GetWidth()) : 0.0f;
  const float sourceHeight = source ? static_cast<float>(source->GetHeight()) : 0.0f;
  // A 200 x 100 source in a 400 x 400 target gives 0.5 and 0.25: the quad spans -0.5 to 0.5 and
  // -0.25 to 0.25, which is 200 x 100 pixels in the middle of the target. A null source scales to
  // zero and covers nothing.
  const glm::mat4 scale = glm::scale(
      kIdentity, glm::vec3(sourceWidth / targetWidth, sourceHeight / targetHeight, 1.0f));
  const glm::mat4 move =
      glm::translate(kIdentity, glm::vec3(offset[0] / targetWidth, offset[1] / targetHeight, 0.0f));
  // The right-hand matrix applies first: the quad is scaled and then moved, so the offset is not
  // itself scaled by the source's size.
  const glm::mat4 mvp = move * scale;
  SetVertexTransform(glm::value_ptr(mvp));
  Draw(target->GetWidth(), target->GetHeight(), flip);
  // Put back for Copy and CopyRect, which share these vertex parameters and rely on the identity.
  SetVertexTransform(glm::value_ptr(kIdentity));
}

void QVTextureCopy::Draw(int width, int height, bool flip) {
  Build();
  v::RenderContext *context = v::RenderContext::GetCurrent();
  if (!context) {
    poco_error(logger_, "Draw: no current render context!");
    return;
  }
  const v::RenderContext::Viewport saved = context->viewport;
  context->viewport = {0, 0, width, height};
  context->PushRenderTarget(renderTarget_.get());
  context->Draw(v::PrimitiveType::TRIANGLE_STRIP, flip ? 4u : 0u, 4u, renderState_, 1u);
  context->PopRenderTarget();
  context->viewport = saved;
}
