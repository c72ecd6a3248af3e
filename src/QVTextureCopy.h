#pragma once

#include "v/v_RenderState.h"

#include <Poco/Logger.h>

#include <array>
#include <memory>

namespace v {
class RenderTarget;
class ShaderParameters;
class Texture2D;
class VertexBuffer;
class VertexFormat;
} // namespace v

// Draws one texture into another on the GPU: clears a texture to a colour,
// copies a texture over the whole of another through a full-target quad
// (optionally upside down, optionally through the caller's fragment shader
// and blend settings), draws it at its own size with an offset, and copies
// rectangle textures.
//
// One instance per process, built on first use; that first use must come
// after the application's built-in shaders are loaded. What it draws with
// (its target, quad and the copy shaders' parameters) is let go of with the
// device (v::RenderDevice::AddReleaseHandler) and built again on the next
// use. Every operation draws
// with the render context current on the calling thread and leaves that
// context's current render target and viewport as it found them; without a
// current context an operation logs and does nothing. Not locked: an
// operation must not run on two threads at once.
//
// Its shader parameters also follow the resource manager's copy shaders:
// when those were removed and loaded anew, the next copy rebuilds them.
//
// Between operations the object keeps its target attachment, the fragment
// parameters, blend settings and "texture0" links of the last operation;
// each operation sets what it uses.
class QVTextureCopy {
public:
  static constexpr const char *kVertexShader = "Quorvane.Shader.Vertex.Copy";
  static constexpr const char *kFragmentShader = "Quorvane.Shader.Fragment.Copy";
  static constexpr const char *kFragmentRectShader = "Quorvane.Shader.Fragment.CopyRect";

  static QVTextureCopy &GetInstance();

  QVTextureCopy(const QVTextureCopy &) = delete;
  QVTextureCopy &operator=(const QVTextureCopy &) = delete;

  // Fills the target with the colour (depth and stencil of the target too).
  void Clear(v::Texture2D *target, const std::array<float, 4> &color);
  // Draws the source over the whole target. With fragment parameters the
  // source is linked to their "texture0" and they are the fragment shader;
  // without, the built-in copy shader is used. A copy of that shader between
  // two textures of one size samples texel centres with NEAREST (whatever
  // the source's own sampling, which is left as it was), and without flip
  // and blending it is an image copy where the context has one: the same
  // pixels either way, at less cost.
  void Copy(v::Texture2D *source, v::Texture2D *target, bool flip,
            v::ShaderParameters *fragmentParameters, const v::BlendState &blend);
  // Copies a rectangle texture with the rectangle copy shader; the blend
  // settings stay as the previous operation left them.
  void CopyRect(v::Texture2D *source, v::Texture2D *target, bool flip);
  // Draws the source at its own size relative to the target's, moved by the
  // offset (in the target's pixels, scaled into clip space by its size).
  void CopyScaled(v::Texture2D *source, v::Texture2D *target, bool flip,
                  v::ShaderParameters *fragmentParameters, const v::BlendState &blend,
                  const std::array<float, 2> &offset);
  // The common draw of the copies: the quad (the flipped one when `flip`)
  // into the object's target at (0, 0, width, height).
  void Draw(int width, int height, bool flip);

  // What the next draw uses; for inspection.
  const v::RenderState &GetRenderState() const { return renderState_; }
  v::ShaderParameters *GetVertexParameters() const { return vertexParameters_.get(); }
  // The copy shader's own parameters, made anew first when the registered
  // resources are new, so a caller handing them back to Copy hands the live
  // ones rather than those of a released set.
  v::ShaderParameters *GetCopyParameters() {
    FollowResources();
    return copyParameters_.get();
  }
  v::ShaderParameters *GetCopyRectParameters() const { return copyRectParameters_.get(); }
  v::RenderTarget *GetRenderTarget() const { return renderTarget_.get(); }

private:
  QVTextureCopy();
  ~QVTextureCopy();

  // Makes the target, quad and parameter sets unless they exist.
  void Build();
  // The device's release handler: lets go of all of them.
  void Release();
  // The three parameter sets, made for the copy shaders registered now.
  void MakeParameters();
  // The shader resources belong to the resource manager, which may also
  // remove and load them again without a device release (a reload of the
  // built-in shaders): the parameters are made again when the registered
  // resources are no longer the ones they were made from.
  void FollowResources();
  void SetTarget(v::Texture2D *target);
  void UseFragment(v::Texture2D *source, v::ShaderParameters *fragmentParameters);
  void SetVertexTransform(const float *matrix);

  // Owned, deleted in reverse order of construction.
  std::unique_ptr<v::RenderTarget> renderTarget_;
  std::unique_ptr<v::ShaderParameters> vertexParameters_;
  std::unique_ptr<v::ShaderParameters> copyParameters_;
  std::unique_ptr<v::ShaderParameters> copyRectParameters_;
  std::unique_ptr<v::VertexFormat> vertexFormat_;
  std::unique_ptr<v::VertexBuffer> vertexBuffer_;
  v::RenderState renderState_;
  Poco::Logger &logger_;
  std::int32_t releaseHandler_ = 0;
};
