#pragma once

#include "v/v_RenderState.h"

#include <Poco/Logger.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>

namespace v {

class RenderTarget;
class ShaderParameters;
class Texture2D;
class VertexBuffer;
class VertexFormat;

// Copies one texture into another on the GPU by drawing a quad over the
// whole target through a render target of its own. The video player and the
// camera input turn their frames into their output textures with it, passing
// their own colour-conversion shaders.
//
// One instance per process; what it draws with (its target, quad and the
// shader parameters of the built-in copy shaders) is let go of with the
// device (RenderDevice::AddReleaseHandler) and made again on the next use.
// Every operation draws through the render context current on the calling
// thread and needs the built-in copy shaders loaded; afterwards the caller's
// viewport and render target are current again. The draw record keeps the
// fragment shader and blend settings of the last operation. Main thread
// only (the thread whose context is current).
class TextureUtil {
public:
  static TextureUtil &GetInstance();

  TextureUtil(const TextureUtil &) = delete;
  TextureUtil &operator=(const TextureUtil &) = delete;

  // The whole source into the whole target. With flip false the source's
  // row t = 0 lands at the bottom of the target, with flip true at the top.
  // `shader` none uses the plain copy shader; the source is bound to its
  // "texture0".
  void CopyTexture(Texture2D *source, Texture2D *target, bool flip, ShaderParameters *shader,
                   const BlendState &blend);
  // The source at its own size relative to the target, moved by `offset`
  // (in target pixels over the target's size).
  void CopyTextureAt(Texture2D *source, Texture2D *target, bool flip, ShaderParameters *shader,
                     const BlendState &blend, const glm::vec2 &offset);
  // From a rectangle texture, sampled in pixel units; keeps the previous
  // blend settings.
  void CopyTextureRect(Texture2D *source, Texture2D *target, bool flip);
  // Clears colour (to `color`), depth (to 1) and stencil (to 0).
  void ClearTexture(Texture2D *target, const glm::vec4 &color);

  // The draw the copies share: the quad into the utility's target at
  // (0, 0, width, height).
  void DrawQuad(std::int32_t width, std::int32_t height, bool flip);

  // For checks: the parameter sets of the internal shaders (none when a
  // shader is missing), those the next copy uses, and the draw record.
  ShaderParameters *GetVertexParameters() {
    Refresh();
    return vertex_.get();
  }
  ShaderParameters *GetCopyParameters() {
    Refresh();
    return copy_.get();
  }
  ShaderParameters *GetCopyRectParameters() {
    Refresh();
    return copyRect_.get();
  }
  const RenderState &GetRenderState() const { return state_; }
  RenderTarget *GetRenderTarget() const { return target_.get(); }

private:
  TextureUtil();
  ~TextureUtil();

  // Makes the target, quad and parameter sets unless they exist.
  void Build();
  // The device's release handler: lets go of all of them.
  void Release();

  // Attaches the target, binds the source to the chosen fragment set and
  // makes it the fragment stage's set.
  void Prepare(Texture2D *source, Texture2D *target, ShaderParameters *shader);
  // Makes the internal parameter sets from the manager's shaders, again
  // whenever the manager released its resources since (their shaders went
  // with them).
  void MakeShaderParameters();
  // Makes them again when the manager released its resources since.
  void Refresh();

  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<ShaderParameters> vertex_;
  std::unique_ptr<ShaderParameters> copy_;
  std::unique_ptr<ShaderParameters> copyRect_;
  std::unique_ptr<VertexFormat> format_;
  std::unique_ptr<VertexBuffer> quad_;
  RenderState state_;
  std::uint64_t releaseCount_ = 0;
  Poco::Logger &logger_;
  std::int32_t releaseHandler_ = 0;
};

} // namespace v
