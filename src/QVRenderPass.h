#pragma once

#include "QVPass.h"

#include "v/v_Event.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace v {
class Texture2D;
class TextureBuffer;
} // namespace v

// A pass that draws with a vertex, tessellation, geometry and fragment
// program. Its five stages are copies of the application's template shaders
// under ids of their own: the document's first pass (the master) gets the
// animated fragment template, later passes the one that shows the previous
// pass. Vertex and fragment stages start enabled, the three others disabled,
// and the fragment stage is selected.
//
// The pass keeps its render-target size (initially the document's), its
// colour and depth textures with a ring of two colour textures to draw into,
// and its projection, view and model transforms. Matrices are column-major
// for column vectors, as shaders receive them; each setter recomputes its
// matrix before its event fires, and the combined matrix follows at the next
// Update.
class QVRenderPass : public QVPass, public v::LinkTarget<QVRenderPass> {
public:
  QVRenderPass(QVDocument *document, bool master);
  ~QVRenderPass() override;

  // The shader templates new passes copy.
  static const char *GetTemplateId(int stageType, bool master);
  // Mapping functions of the stage operations: 3..7 select the stage types
  // 0..4, 8..10 enable the stage types 1..3; -1 otherwise.
  static QVMappableFunction SelectStageFunction(int stageType);
  static QVMappableFunction EnableStageFunction(int stageType);

  // "Render Pass" and the pass name.
  std::string GetMappableName() const override;
  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  void SetMappableValue(QVMappableFunction function, float value) override;
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;

  // Computes the combined matrix, then updates the parameters and stages.
  void Update() override;
  // Updates the pass's parameters and stages.
  void Render(v::RenderContext &context) override;

  bool IsMaster() const { return master_; }

  // Render target ------------------------------------------------------------
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // Ignored when unchanged or when either side is 0; recomputes the
  // projections (their aspect follows the size) and the textures.
  void SetResolution(std::int32_t width, std::int32_t height);
  // Recreates the colour and depth textures and the ring for the current size
  // and `format`.
  void UpdateTextures();
  v::Texture2D *GetColorTexture() const { return colorTexture_; }
  v::Texture2D *GetDepthTexture() const { return depthTexture_; }
  v::TextureBuffer *GetFrames() const { return frames_.get(); }

  // The format of the colour textures; whoever changes it calls
  // UpdateTextures.
  v::TextureFormat format = v::TextureFormat::RGBA32F;

  // Transforms -----------------------------------------------------------------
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
  // Degrees.
  void SetFieldOfView(float degrees);
  // True selects the perspective matrix; both are always current.
  void SetProjectionType(bool perspective);

  bool IsPerspective() const { return perspective_; }
  const glm::mat4 &GetOrthographicMatrix() const { return orthographicMatrix_; }
  const glm::mat4 &GetPerspectiveMatrix() const { return perspectiveMatrix_; }
  // The matrix the projection type selects.
  const glm::mat4 &GetProjectionMatrix() const;
  const glm::mat4 &GetViewMatrix() const { return viewMatrix_; }
  const glm::mat4 &GetModelMatrix() const { return modelMatrix_; }
  // Projection x view x model, as of the last Update.
  const glm::mat4 &GetMVPMatrix() const { return mvpMatrix_; }

  const glm::vec3 &GetModelScale() const { return modelScale_; }
  const glm::vec3 &GetModelRotation() const { return modelRotation_; }
  const glm::vec3 &GetModelTranslation() const { return modelTranslation_; }
  const glm::vec3 &GetViewEye() const { return viewEye_; }
  const glm::vec3 &GetViewCenter() const { return viewCenter_; }
  const glm::vec3 &GetViewUp() const { return viewUp_; }
  const glm::vec4 &GetOrthographicBounds() const { return orthographicBounds_; }
  float GetOrthographicNear() const { return orthographicNearFar_[0]; }
  float GetOrthographicFar() const { return orthographicNearFar_[1]; }
  float GetPerspectiveNear() const { return perspectiveNearFar_[0]; }
  float GetPerspectiveFar() const { return perspectiveNearFar_[1]; }
  float GetFieldOfView() const { return fieldOfView_; }

  v::Event<v::VoidEventArg> targetChanged;
  v::Event<v::VoidEventArg> modelChanged;
  v::Event<v::VoidEventArg> viewChanged;
  v::Event<v::VoidEventArg> projectionChanged;

private:
  void ComputeProjection();
  void ComputeView();
  void ComputeModel();
  void RemoveTextures();

  bool master_;
  std::int32_t width_ = 1280;
  std::int32_t height_ = 720;
  v::Texture2D *colorTexture_ = nullptr; // owned
  v::Texture2D *depthTexture_ = nullptr; // owned
  std::unique_ptr<v::TextureBuffer> frames_;

  bool perspective_ = false;
  glm::vec4 orthographicBounds_{-1.0f, 1.0f, -1.0f, 1.0f};
  glm::vec2 orthographicNearFar_{-10.0f, 10.0f};
  float fieldOfView_ = 60.0f;
  glm::vec2 perspectiveNearFar_{1.0f, 1000.0f};
  glm::vec3 viewEye_{0.0f, 0.0f, 4.0f};
  glm::vec3 viewCenter_{0.0f, 0.0f, 0.0f};
  glm::vec3 viewUp_{0.0f, 1.0f, 0.0f};
  glm::vec3 modelScale_{1.0f, 1.0f, 1.0f};
  glm::vec3 modelRotation_{0.0f, 0.0f, 0.0f};
  glm::vec3 modelTranslation_{0.0f, 0.0f, 0.0f};
  glm::mat4 orthographicMatrix_{1.0f};
  glm::mat4 perspectiveMatrix_{1.0f};
  glm::mat4 viewMatrix_{1.0f};
  glm::mat4 modelMatrix_{1.0f};
  glm::mat4 mvpMatrix_{1.0f};
};
