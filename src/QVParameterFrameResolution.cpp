/*
 * Writes a width and height pair into the uniform on each update, choosing its source anew each
 * time. The link to a render pass also carries a handler on the pass's nameChanged event, and the
 * two must change together. Renames are passed on as settingsChanged.
 */
#include "QVParameterFrameResolution.h"

#include "QVDocument.h"
#include "QVRenderPass.h"

#include "v/v_EventHandler.h"

QVParameterFrameResolution::QVParameterFrameResolution(const std::string &displayName,
                                                       const std::string &variableName,
                                                       QVDocument *document)
    : QVParameter(displayName, variableName, 16, v::ShaderParameterType::Float2),
      document_(document) {}

QVParameterFrameResolution::~QVParameterFrameResolution() {
  // The handler points at this object, so it has to leave a pass that is still alive before the
  // object goes.
  if (QVRenderPass *pass = renderPass_.Get()) {
    pass->nameChanged.RemoveHandler(v::EventHandler<QVParameterFrameResolution, v::VoidEventArg>(
        this, &QVParameterFrameResolution::OnPassNameChanged));
  }
}

void QVParameterFrameResolution::SetRenderPass(QVRenderPass *pass) {
  if (pass == renderPass_.Get()) {
    return;
  }
  const v::EventHandler<QVParameterFrameResolution, v::VoidEventArg> handler(
      this, &QVParameterFrameResolution::OnPassNameChanged);
  // The old pass must be fetched before renderPass_ is overwritten, or its handler could no longer
  // be removed.
  if (QVRenderPass *old = renderPass_.Get()) {
    old->nameChanged.RemoveHandler(handler);
  }
  renderPass_ = pass;
  if (pass) {
    pass->nameChanged.AddHandler(handler);
  }
  settingsChanged.Notify(this);
}

bool QVParameterFrameResolution::OnPassNameChanged(void *, v::VoidEventArg &) {
  settingsChanged.Notify(this);
  return false;
}

void QVParameterFrameResolution::Update() {
  float size[2] = {0.0f, 0.0f};
  if (const QVRenderPass *pass = renderPass_.Get()) {
    size[0] = static_cast<float>(pass->GetWidth());
    size[1] = static_cast<float>(pass->GetHeight());
  } else if (document_) {
    size[0] = static_cast<float>(document_->GetWidth());
    size[1] = static_cast<float>(document_->GetHeight());
  } else {
    // With neither a pass nor a document, the uniform keeps its last value.
    return;
  }
  GetUniform(0)->SetFloat2(size);
  NotifyIfDirty(0);
}
