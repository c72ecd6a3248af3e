#include "QVShaderStage.h"

#include "QVDocument.h"
#include "QVDisposal.h"
#include "QVParameter.h"

#include "v/v_EventHandler.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"

#include <optional>

QVShaderStage::QVShaderStage(QVDocument *document, QVPass *pass,
                             v::ShaderParameters *shaderParameters)
    : document_(document), pass_(pass), shaderParameters_(shaderParameters) {
  QVDisposal::Attach(parameterDisposal_, this, &QVShaderStage::OnParameterDisposal);
}

QVShaderStage::~QVShaderStage() {
  QVDisposal::Flush(parameterDisposal_);
  for (QVParameter *parameter : parameters_) {
    delete parameter;
  }
  parameters_.clear();
  shaderParameters_.reset();
}

void QVShaderStage::AddParameter(QVParameter *parameter) {
  if (!parameter) {
    return;
  }
  parameters_.push_back(parameter);
  parameterAdded.Notify(this);
  if (document_) {
    document_->SetParametersDirty();
  }
}

void QVShaderStage::RemoveParameter(std::size_t index) {
  if (index >= parameters_.size()) {
    return;
  }
  QVParameter *parameter = parameters_[index];
  parameters_.erase(parameters_.begin() + static_cast<std::ptrdiff_t>(index));
  parameterRemoved.Notify(this);
  parameterDisposal_.Notify(this, parameter);
  if (document_) {
    document_->SetParametersDirty();
  }
}

void QVShaderStage::Update() {
  for (QVParameter *parameter : parameters_) {
    parameter->Update();
    if (!shaderParameters_) {
      continue;
    }
    for (std::size_t i = 0; i < parameter->GetUniformCount(); ++i) {
      const v::ShaderParameter *uniform = parameter->GetUniform(i);
      if (uniform->IsDirty()) {
        shaderParameters_->CopyParameter(*uniform);
      }
    }
  }
}

void QVShaderStage::RecreateShaderParameters() {
  if (!shaderParameters_ || !shaderParameters_->GetShader()) {
    return;
  }
  const std::string id = shaderParameters_->GetShader()->GetId();
  shaderParameters_.reset();
  shaderParameters_.reset(v::Resources::GetInstance().CreateShaderParameters(id));
}

std::string QVShaderStage::GetShaderId() const {
  if (!shaderParameters_ || !shaderParameters_->GetShader()) {
    return std::string();
  }
  return shaderParameters_->GetShader()->GetId();
}

bool QVShaderStage::ShowsDefaultTextFor(const std::string &profile) const {
  if (projectProfiles.empty() || builtInId.empty() || profile.empty())
    return false;
  // A text the project gave serves the back-end when it is of its profile,
  // of a versioned key of it ("ES3-300"), or "GL2" for "ES2".
  for (const std::string &own : projectProfiles) {
    if (own == profile || own.rfind(profile + "-", 0) == 0 || (profile == "ES2" && own == "GL2"))
      return false;
  }
  v::Resources &resources = v::Resources::GetInstance();
  const std::optional<std::string> shown = resources.FindShaderSource(GetShaderId(), profile);
  const std::optional<std::string> builtIn = resources.FindShaderSource(builtInId, profile);
  return shown && builtIn && *shown == *builtIn;
}

bool QVShaderStage::OnParameterDisposal(void *, QVParameter *&parameter) {
  delete parameter;
  parameter = nullptr;
  return true;
}
