#pragma once

#include "QVPass.h"

#include "v/v_Link.h"
#include "v/v_RenderState.h"
#include "v/v_ShaderTypes.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace v {
class Mesh;
class RenderTarget;
class Texture2D;
class TextureBuffer;
class VertexBuffer;
class VertexFormat;
struct RenderCaps;
} // namespace v

// A pass that draws one mesh (or the full-screen quad) with a vertex,
// tessellation, geometry and fragment program into textures of its own, once
// a frame. Its five stages are copies of the application's template shaders
// under ids of their own: the document's first pass (the master) gets the
// animated fragment template, later passes the one that shows the previous
// pass. Vertex and fragment stages start enabled, the three others disabled,
// and the fragment stage is selected.
//
// The pass follows the document's size (whole or halved) unless its
// resolution mode is custom; its textures are re-created on every size or
// format change, after which holders re-read them on targetChanged. Sizes
// are clamped to the default device's largest texture.
//
// Setters compare with the stored value (floats exactly) and do nothing
// when nothing changes; otherwise they store, recompute what depends on the
// value and fire their event. None marks the document modified. The model-
// view-projection product is not recomputed by the setters but by Update.
class QVRenderPass : public QVPass, public v::LinkTarget<QVRenderPass> {
public:
  enum ResolutionMode : std::int32_t { PROJECT = 0, PROJECT_HALF = 1, CUSTOM = 2 };
  // Primitive indices: 0 the full-screen quad, 1 to 4 the built-in models,
  // 5 the model file at the primitive path.
  enum Primitive : std::int64_t {
    QUAD = 0,
    BOX = 1,
    SPHERE = 2,
    TEAPOT = 3,
    MONKEY = 4,
    MODEL_FILE = 5
  };

  QVRenderPass(QVDocument *document, bool master);
  ~QVRenderPass() override;

  // The pass as a render pass, told by its kind; null for a compute pass
  // and for none.
  static QVRenderPass *FromPass(QVPass *pass) {
    return pass != nullptr && pass->GetType() == RENDER ? static_cast<QVRenderPass *>(pass)
                                                        : nullptr;
  }
  // The largest texture side the default device takes; 0 without a device.
  static std::int32_t GetMaxTextureSize();

  // The shader templates new passes copy.
  static const char *GetTemplateId(int stageType, bool master);
  // Mapping functions of the stage operations: 3..7 select the stage types
  // 0..4, 8..10 enable the stage types 1..3; -1 otherwise.
  static QVMappableFunction SelectStageFunction(int stageType);
  static QVMappableFunction EnableStageFunction(int stageType);
  // The stage types a device can run, one bit per v::ShaderStage::Type:
  // vertex and fragment always, tessellation, geometry and compute when the
  // device has them.
  static std::uint32_t GetSupportedStages(const v::RenderCaps &caps);

  // The vertex layout and the full-screen quad that passes without a mesh
  // draw; owned by the document renderer, which hands them over here while
  // it lives (null to withdraw them). Without them such a pass only clears.
  static void SetFullScreenQuad(v::VertexFormat *format, v::VertexBuffer *quad);
  static v::VertexFormat *GetQuadFormat();
  static v::VertexBuffer *GetQuad();

  // "Render Pass" and the pass name.
  std::string GetMappableName() const override;
  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  void SetMappableValue(QVMappableFunction function, float value) override;
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;

  // Computes the model-view-projection product, then runs the pass's and
  // its stages' parameter updates.
  void Update() override;
  // One frame: update; bind the enabled stages the context's device
  // supports; fill the document's previous-frame texture first when the
  // draw reads it; clear the colour texture and draw into it. A draw that
  // reads the colour texture itself (last frame's output) clears and draws
  // into the next texture of the ring instead, which is then copied into
  // the colour texture. Leaves the context's render target and viewport as
  // it found them.
  void Render(v::RenderContext &context) override;

  // Render target -------------------------------------------------------------
  std::int32_t GetWidth() const { return size_[0]; }
  std::int32_t GetHeight() const { return size_[1]; }
  ResolutionMode GetResolutionMode() const { return resolutionMode_; }
  // Ignored when equal (after clamping) or when a side is below 1.
  void SetResolution(std::int32_t width, std::int32_t height);
  // Modes 0 and 1 take the document's size, whole or halved; targetChanged
  // always fires after a change of mode.
  void SetResolutionMode(ResolutionMode mode);
  // Rebuilds the colour and depth textures and the ring for the current
  // size and format. Called after `format` changed.
  void UpdateTextures();
  v::Texture2D *GetColorTexture() const { return colorTexture_.get(); }
  v::Texture2D *GetDepthTexture() const { return depthTexture_.get(); }
  // The ring a draw that reads its own colour texture draws into; null
  // until such a draw needs it, and again after every texture rebuild.
  v::TextureBuffer *GetFrames() const { return frames_.get(); }
  v::RenderTarget *GetRenderTarget() const { return renderTarget_.get(); }
  // The ids of the colour and depth texture resources.
  std::string GetColorTextureId() const;
  std::string GetDepthTextureId() const;

  // Render state --------------------------------------------------------------
  const v::RenderState &GetRenderState() const { return renderState_; }
  void SetBlendState(const v::BlendState &blend);
  void SetColorMask(const v::ColorWriteMask &mask);
  void SetCullState(const v::CullState &cull);
  // Takes the fixed-function part only; the pass's bindings stay.
  void SetRenderState(const v::RenderState &state);

  // Geometry ------------------------------------------------------------------
  v::PrimitiveType GetPrimitiveMode() const { return primitiveMode_; }
  std::int64_t GetPrimitiveIndex() const { return primitiveIndex_; }
  const std::string &GetPrimitivePath() const { return primitivePath_; }
  v::Mesh *GetMesh() const { return mesh_.get(); }
  std::int32_t GetInstanceCount() const { return instanceCount_; }
  void SetPrimitiveMode(v::PrimitiveType mode);
  // Picks the mesh of the index (a new mesh each time); an index outside
  // 0..5 is stored and keeps the current mesh.
  void SetPrimitiveIndex(std::int64_t index);
  // Fires when the path changed; with index 5 the file is loaded anew either
  // way (no event for that reload).
  void SetPrimitivePath(const std::string &path);
  // Shares the mesh (none allowed); the last share deletes it. No event.
  void SetMesh(std::shared_ptr<v::Mesh> mesh);
  // Ignored below 1; more than kMaxInstanceCount is cut to it, with one
  // warning (a draw of that many full-target instances already takes
  // seconds).
  void SetInstanceCount(std::int32_t count);
  static constexpr std::int32_t kMaxInstanceCount = 1 << 20;

  // Transforms ----------------------------------------------------------------
  bool IsPerspective() const { return perspective_; }
  const glm::mat4 &GetOrthographicMatrix() const { return orthographicMatrix_; }
  const glm::vec4 &GetOrthographicBounds() const { return orthographicBounds_; }
  float GetOrthographicNear() const { return orthographicNearFar_[0]; }
  float GetOrthographicFar() const { return orthographicNearFar_[1]; }
  const glm::mat4 &GetPerspectiveMatrix() const { return perspectiveMatrix_; }
  float GetFieldOfView() const { return fieldOfView_; }
  float GetPerspectiveNear() const { return perspectiveNearFar_[0]; }
  float GetPerspectiveFar() const { return perspectiveNearFar_[1]; }
  // The matrix of the current projection type.
  const glm::mat4 &GetProjectionMatrix() const {
    return perspective_ ? perspectiveMatrix_ : orthographicMatrix_;
  }
  const glm::vec3 &GetViewEye() const { return viewEye_; }
  const glm::vec3 &GetViewCenter() const { return viewCenter_; }
  const glm::vec3 &GetViewUp() const { return viewUp_; }
  const glm::mat4 &GetViewMatrix() const { return viewMatrix_; }
  const glm::vec3 &GetModelScale() const { return modelScale_; }
  // Radians about x, y and z.
  const glm::vec3 &GetModelRotation() const { return modelRotation_; }
  const glm::vec3 &GetModelTranslation() const { return modelTranslation_; }
  const glm::mat4 &GetModelMatrix() const { return modelMatrix_; }
  // As of the last Update.
  const glm::mat4 &GetMVPMatrix() const { return mvpMatrix_; }

  void SetModelScale(float x, float y, float z);
  // Radians about x, then y, then z.
  void SetModelRotation(float x, float y, float z);
  void SetModelTranslation(float x, float y, float z);
  void SetViewEye(float x, float y, float z);
  void SetViewCenter(float x, float y, float z);
  void SetViewUp(float x, float y, float z);
  void SetOrthographicBounds(float left, float right, float bottom, float top);
  void SetOrthographicNearFar(float nearZ, float farZ);
  void SetPerspectiveNearFar(float nearZ, float farZ);
  void SetFieldOfView(float degrees);
  // Both matrices are always current, so only the event fires.
  void SetProjectionType(bool perspective);
  // Back to the initial values without comparing; the event always fires.
  void ResetModelTransform();
  void ResetViewTransform();
  // The projection type stays.
  void ResetProjectionTransform();

  // The matrices as the shaders receive them (column-major, column
  // vectors). The orthographic one maps depth onto -1..1 right-handedly; the
  // perspective one takes the field of view in degrees.
  static glm::mat4 ComputeOrthographic(const glm::vec4 &bounds, const glm::vec2 &nearFar);
  static glm::mat4 ComputePerspective(float fieldOfView, float aspect, const glm::vec2 &nearFar);
  static glm::mat4 ComputeView(const glm::vec3 &eye, const glm::vec3 &center, const glm::vec3 &up);
  // Scale, then rotations about x, y and z (radians), then translation, each
  // multiplied on the right: a vertex is translated first.
  static glm::mat4 ComputeModel(const glm::vec3 &scale, const glm::vec3 &rotation,
                                const glm::vec3 &translation);

  bool IsMaster() const { return master_; }

  // The document's size changed: follow it in modes 0 and 1.
  bool OnDocumentSizeChanged(void *sender, v::VoidEventArg &arg);

  // Written directly by the editor and the loader: the clear colour and
  // depth take effect at the next frame; whoever changes `format` calls
  // UpdateTextures.
  std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  double depthClear = 1.0;
  v::TextureFormat format = v::TextureFormat::RGBA32F;

  v::Event<v::VoidEventArg> targetChanged;
  v::Event<v::VoidEventArg> primitiveChanged;
  v::Event<v::VoidEventArg> instanceCountChanged;
  v::Event<v::VoidEventArg> renderStateChanged;
  // Fired after the matrix was recomputed.
  v::Event<v::VoidEventArg> modelChanged;
  v::Event<v::VoidEventArg> viewChanged;
  v::Event<v::VoidEventArg> projectionChanged;

private:
  void ComputeProjections();
  void ComputeMvp();
  void RemoveTextures();
  // The document's size for modes 0 and 1.
  void FollowDocumentSize();
  std::shared_ptr<v::Mesh> LoadMesh(std::int64_t index) const;

  Poco::Logger &logger_;
  bool master_;

  std::array<std::int32_t, 2> size_{1280, 720};
  ResolutionMode resolutionMode_ = PROJECT;
  v::ClearState clearState_;
  v::RenderState renderState_;
  std::unique_ptr<v::RenderTarget> renderTarget_;
  std::unique_ptr<v::Texture2D> colorTexture_;
  std::unique_ptr<v::Texture2D> depthTexture_;
  std::unique_ptr<v::TextureBuffer> frames_;

  bool perspective_ = false;
  glm::mat4 orthographicMatrix_{1.0f};
  glm::vec4 orthographicBounds_{-1.0f, 1.0f, -1.0f, 1.0f};
  glm::vec2 orthographicNearFar_{-10.0f, 10.0f};
  glm::mat4 perspectiveMatrix_{1.0f};
  float fieldOfView_ = 60.0f;
  glm::vec2 perspectiveNearFar_{1.0f, 1000.0f};
  glm::vec3 viewEye_{0.0f, 0.0f, 4.0f};
  glm::vec3 viewCenter_{0.0f, 0.0f, 0.0f};
  glm::vec3 viewUp_{0.0f, 1.0f, 0.0f};
  glm::mat4 viewMatrix_{1.0f};
  glm::vec3 modelScale_{1.0f, 1.0f, 1.0f};
  glm::vec3 modelRotation_{0.0f, 0.0f, 0.0f};
  glm::vec3 modelTranslation_{0.0f, 0.0f, 0.0f};
  glm::mat4 modelMatrix_{1.0f};
  glm::mat4 mvpMatrix_{1.0f};

  v::PrimitiveType primitiveMode_ = v::PrimitiveType::TRIANGLES;
  std::int64_t primitiveIndex_ = QUAD;
  std::string primitivePath_;
  std::shared_ptr<v::Mesh> mesh_; // shared with whoever else holds it
  std::int32_t instanceCount_ = 1;
};
