#include "QVRenderPass.h"

#include "QVDocument.h"
#include "QVShaderStage.h"

#include "v/v_Log.h"
#include "v/v_Resource.h"

#include <Poco/Format.h>

QVRenderPass::QVRenderPass(QVDocument *document, bool master)
    : QVPass(RENDER, document), master_(master) {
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
}

QVRenderPass::~QVRenderPass() = default;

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

void QVRenderPass::Render(v::RenderContext &) {
  Update();
}
