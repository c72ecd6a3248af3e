/*
 * Owns a parameter's uniforms and decides when listeners hear of a change. A value write is
 * announced if it leaves the uniform dirty. A new name or type builds another uniform in the same
 * slot, marks the current document's layout dirty and then raises uniformChanged, so pointers from
 * GetUniform do not outlive such a change.
 */
#include "QVParameter.h"

#include "QVDocument.h"
#include "Quorvane.h"

namespace {

// The layout change reaches the stages at the next frame update of the
// document being edited.
void MarkCurrentDocumentDirty() {
  if (Quorvane *app = Quorvane::GetInstance()) {
    if (QVDocument *document = app->GetCurrentDocument()) {
      document->SetParametersDirty();
    }
  }
}

} // namespace

QVParameter::QVParameter(const std::string &displayName, const std::string &variableName,
                         QVParameterKind::Type kind, v::ShaderParameterType valueType)
    : kind_(kind), displayName_(displayName) {
  // GetVariableName reads the front uniform unchecked and relies on this one being there.
  uniforms_.push_back(std::make_unique<v::ShaderParameter>(valueType, variableName, 1));
}

// Members go first (uniforms unlink their textures), then the link-target
// part empties every link to the parameter, then the mappable part.
QVParameter::~QVParameter() = default;

std::string QVParameter::GetMappableName() const {
  return displayName_;
}

void QVParameter::Update() {}

const std::string &QVParameter::GetVariableName() const {
  return uniforms_.front()->GetName();
}

v::ShaderParameter *QVParameter::GetUniform(std::size_t index) const {
  return index < uniforms_.size() ? uniforms_[index].get() : nullptr;
}

void QVParameter::SetTexture(v::Texture *texture, std::size_t index) {
  if (index >= uniforms_.size()) {
    return;
  }
  uniforms_[index]->SetTexture(texture);
  NotifyIfDirty(index);
}

void QVParameter::NotifyIfDirty(std::size_t index) {
  // A flag still set by an earlier write counts too, so a repeated equal value can fire again.
  if (index < uniforms_.size() && uniforms_[index]->IsDirty()) {
    valueChanged.Notify(this);
  }
}

void QVParameter::SetVariableName(const std::string &name, std::size_t index) {
  if (index >= uniforms_.size() || uniforms_[index]->GetName() == name) {
    return;
  }
  auto renamed = std::make_unique<v::ShaderParameter>(uniforms_[index]->GetType(), name, 1);
  // Copied while the old uniform still exists; the next line destroys it.
  renamed->CopyFrom(*uniforms_[index]);
  uniforms_[index] = std::move(renamed);
  MarkCurrentDocumentDirty();
  uniformChanged.Notify(this);
}

void QVParameter::SetValueType(v::ShaderParameterType type, std::size_t index) {
  if (index >= uniforms_.size() || uniforms_[index]->GetType() == type) {
    return;
  }
  // A copy, because the reset below destroys the uniform that holds the name.
  const std::string name = uniforms_[index]->GetName();
  uniforms_[index].reset();
  uniforms_[index] = std::make_unique<v::ShaderParameter>(type, name, 1);
  MarkCurrentDocumentDirty();
  uniformChanged.Notify(this);
}
