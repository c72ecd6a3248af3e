#include "QVRenderPass.h"

#include "QVDocument.h"
#include "QVShaderStage.h"

#include "v/v_Log.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureBuffer.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <cmath>

QVRenderPass::QVRenderPass(QVDocument *document, bool master)
    : QVPass(RENDER, document), master_(master) {
  if (document) {
    width_ = document->GetWidth();
    height_ = document->GetHeight();
  }
  UpdateTextures();
  v::Resources &resources = v::Resources::GetInstance();
  for (int type = v::ShaderStage::Vertex; type <= v::ShaderStage::Fragment; ++type) {
    const std::string templateId = GetTemplateId(type, master);
    const std::string stageId = templateId + "." + GetId();
    if (resources.GetShaderResource(templateId)) {
      resources.CopyShaderResource(templateId, stageId);
    } else {
      // Without the built-in templates the stage still exists, with an empty
      // shader of its type the user can fill.
      poco_error(v::Log::GetLogger("qv.QVRenderPass"),
                 Poco::format("Shader template '%s' is missing!", templateId));
      resources.CreateShaderResource(stageId, static_cast<v::ShaderResourceType>(type + 1));
    }
    auto *stage = new QVShaderStage(document, this, resources.CreateShaderParameters(stageId));
    stage->enabled = type == v::ShaderStage::Vertex || type == v::ShaderStage::Fragment;
    SetShaderStage(static_cast<std::size_t>(type), stage);
  }
  selectedStage_ = v::ShaderStage::Fragment;

  ComputeProjection();
  projectionChanged.Notify(this);
  ComputeView();
  viewChanged.Notify(this);
  ComputeModel();
  modelChanged.Notify(this);
  mvpMatrix_ = GetProjectionMatrix() * viewMatrix_ * modelMatrix_;
}

QVRenderPass::~QVRenderPass() {
  RemoveTextures();
}

const char *QVRenderPass::GetTemplateId(int stageType, bool master) {
  switch (stageType) {
  case v::ShaderStage::Vertex:
    return "Quorvane.Shader.Vertex";
  case v::ShaderStage::TessControl:
    return "Quorvane.Shader.TessControl";
  case v::ShaderStage::TessEval:
    return "Quorvane.Shader.TessEval";
  case v::ShaderStage::Geometry:
    return "Quorvane.Shader.Geometry";
  case v::ShaderStage::Fragment:
    return master ? "Quorvane.Shader.Fragment" : "Quorvane.Shader.Fragment.Pass";
  default:
    return "";
  }
}

QVMappableFunction QVRenderPass::SelectStageFunction(int stageType) {
  return (stageType >= 0 && stageType <= 4) ? QVMappableFunction(3 + stageType)
                                            : QVMappableFunction(-1);
}

QVMappableFunction QVRenderPass::EnableStageFunction(int stageType) {
  return (stageType >= 1 && stageType <= 3) ? QVMappableFunction(7 + stageType)
                                            : QVMappableFunction(-1);
}

std::string QVRenderPass::GetMappableName() const {
  return "Render Pass " + GetName();
}

std::string QVRenderPass::GetMappableFunctionName(const QVMappableFunction &function) const {
  static const char *const kNames[] = {"Enable",
                                       "Select",
                                       "Select Vertex Shader Stage",
                                       "Select Tess.Control Shader Stage",
                                       "Select Tess.Eval Shader Stage",
                                       "Select Geometry Shader Stage",
                                       "Select Fragment Shader Stage",
                                       "Enable Tess.Control Shader Stage",
                                       "Enable Tess.Eval Shader Stage",
                                       "Enable Geometry Shader Stage"};
  if (function >= 1 && function <= 10) {
    return kNames[function - 1];
  }
  return QVPass::GetMappableFunctionName(function);
}

void QVRenderPass::SetMappableValue(QVMappableFunction function, float value) {
  if (function == 1) {
    SetEnabled(value >= 1.0f);
  } else if (function == 2) {
    if (value >= 1.0f && GetDocument()) {
      GetDocument()->SelectPass(this);
    }
  } else if (function >= 3 && function <= 7) {
    if (value >= 1.0f) {
      SelectShaderStage(static_cast<std::size_t>(function - 3));
    }
  } else if (function >= 8 && function <= 10) {
    SetShaderStageEnabled(function - 7, value != 0.0f);
  }
}

glm::vec4 QVRenderPass::GetMappableValue(QVMappableFunction function) const {
  float x = 0.0f;
  if (function == 1) {
    x = IsEnabled() ? 1.0f : 0.0f;
  } else if (function == 2) {
    x = (GetDocument() && GetDocument()->GetSelectedPass() == this) ? 1.0f : 0.0f;
  } else if (function >= 3 && function <= 7) {
    x = GetSelectedShaderStage() == static_cast<std::size_t>(function - 3) ? 1.0f : 0.0f;
  } else if (function >= 8 && function <= 10) {
    x = IsShaderStageEnabled(function - 7) ? 1.0f : 0.0f;
  }
  return glm::vec4(x, 0.0f, 0.0f, 0.0f);
}

void QVRenderPass::Update() {
  mvpMatrix_ = GetProjectionMatrix() * viewMatrix_ * modelMatrix_;
  QVPass::Update();
}

void QVRenderPass::Render(v::RenderContext &) {
  Update();
}

// Render target ------------------------------------------------------------

void QVRenderPass::SetResolution(std::int32_t width, std::int32_t height) {
  if ((width == width_ && height == height_) || width == 0 || height == 0) {
    return;
  }
  width_ = width;
  height_ = height;
  ComputeProjection();
  UpdateTextures();
  targetChanged.Notify(this);
}

void QVRenderPass::RemoveTextures() {
  v::Resources &resources = v::Resources::GetInstance();
  resources.RemoveResource("QVRenderPass[" + GetId() + "].color");
  resources.RemoveResource("QVRenderPass[" + GetId() + "].depth");
  delete colorTexture_;
  delete depthTexture_;
  colorTexture_ = depthTexture_ = nullptr;
  frames_.reset();
}

void QVRenderPass::UpdateTextures() {
  Poco::Logger &logger = v::Log::GetLogger("v");
  poco_debug(logger, "qv.QVRenderPass[" + GetId() + "] UpdateTextures...");
  RemoveTextures();
  v::Resources &resources = v::Resources::GetInstance();
  const std::string colorId = "QVRenderPass[" + GetId() + "].color";
  const std::string depthId = "QVRenderPass[" + GetId() + "].depth";
  resources.CreateTextureResource(colorId, 0, format, width_, height_, 4, 1, false, 52);
  colorTexture_ = resources.GetTexture2D(colorId);
  resources.CreateTextureResource(depthId, 0, v::TextureFormat::D16, width_, height_, 1, 1, false,
                                  52);
  depthTexture_ = resources.GetTexture2D(depthId);
  frames_ = std::make_unique<v::TextureBuffer>(
      2, static_cast<std::int32_t>(colorTexture_->GetKind()), colorTexture_->GetFormat(),
      v::TextureBuffer::Size{colorTexture_->GetWidth(), colorTexture_->GetHeight(), 4}, 1, false,
      52);
  poco_debug(logger, "qv.QVRenderPass[" + GetId() + "] UpdateTextures... DONE!");
}

// Transforms -----------------------------------------------------------------

void QVRenderPass::ComputeProjection() {
  const glm::vec4 &b = orthographicBounds_;
  orthographicMatrix_ =
      glm::ortho(b[0], b[1], b[2], b[3], orthographicNearFar_[0], orthographicNearFar_[1]);
  const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  const float t = std::tan(fieldOfView_ * 0.017453292f * 0.5f);
  const float n = perspectiveNearFar_[0];
  const float f = perspectiveNearFar_[1];
  perspectiveMatrix_ = glm::mat4(0.0f);
  perspectiveMatrix_[0][0] = 1.0f / (aspect * t);
  perspectiveMatrix_[1][1] = 1.0f / t;
  perspectiveMatrix_[2][2] = -(f + n) / (f - n);
  perspectiveMatrix_[2][3] = -1.0f;
  perspectiveMatrix_[3][2] = -2.0f * f * n / (f - n);
}

void QVRenderPass::ComputeView() {
  viewMatrix_ = glm::lookAt(viewEye_, viewCenter_, viewUp_);
}

void QVRenderPass::ComputeModel() {
  glm::mat4 m = glm::scale(glm::mat4(1.0f), modelScale_);
  m = glm::rotate(m, modelRotation_.x, glm::vec3(1.0f, 0.0f, 0.0f));
  m = glm::rotate(m, modelRotation_.y, glm::vec3(0.0f, 1.0f, 0.0f));
  m = glm::rotate(m, modelRotation_.z, glm::vec3(0.0f, 0.0f, 1.0f));
  modelMatrix_ = glm::translate(m, modelTranslation_);
}

const glm::mat4 &QVRenderPass::GetProjectionMatrix() const {
  return perspective_ ? perspectiveMatrix_ : orthographicMatrix_;
}

namespace {

// Stores the value and says whether it changed (floats compared exactly).
template <class T> bool Assign(T &target, const T &value) {
  if (target == value) {
    return false;
  }
  target = value;
  return true;
}

} // namespace

void QVRenderPass::SetModelScale(float x, float y, float z) {
  if (Assign(modelScale_, glm::vec3(x, y, z))) {
    ComputeModel();
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetModelRotation(float x, float y, float z) {
  if (Assign(modelRotation_, glm::vec3(x, y, z))) {
    ComputeModel();
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetModelTranslation(float x, float y, float z) {
  if (Assign(modelTranslation_, glm::vec3(x, y, z))) {
    ComputeModel();
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetViewEye(float x, float y, float z) {
  if (Assign(viewEye_, glm::vec3(x, y, z))) {
    ComputeView();
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetViewCenter(float x, float y, float z) {
  if (Assign(viewCenter_, glm::vec3(x, y, z))) {
    ComputeView();
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetViewUp(float x, float y, float z) {
  if (Assign(viewUp_, glm::vec3(x, y, z))) {
    ComputeView();
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetOrthographicBounds(float left, float right, float bottom, float top) {
  if (Assign(orthographicBounds_, glm::vec4(left, right, bottom, top))) {
    ComputeProjection();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetOrthographicNearFar(float nearZ, float farZ) {
  if (Assign(orthographicNearFar_, glm::vec2(nearZ, farZ))) {
    ComputeProjection();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetPerspectiveNearFar(float nearZ, float farZ) {
  if (Assign(perspectiveNearFar_, glm::vec2(nearZ, farZ))) {
    ComputeProjection();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetFieldOfView(float degrees) {
  if (Assign(fieldOfView_, degrees)) {
    ComputeProjection();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetProjectionType(bool perspective) {
  if (Assign(perspective_, perspective)) {
    projectionChanged.Notify(this);
  }
}
