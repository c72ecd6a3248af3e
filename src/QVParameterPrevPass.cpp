/*
 * Binds one of a linked pass's two textures at each update and listens to that pass for renames.
 * The link and the handler on the pass's nameChanged must move together, which SetRenderPass and
 * the destructor take care of.
 */
#include "QVParameterPrevPass.h"

#include "QVDocument.h"
#include "QVRenderPass.h"

#include "v/v_EventHandler.h"
#include "v/v_Texture.h"

QVParameterPrevPass::QVParameterPrevPass(const std::string &displayName,
                                         const std::string &variableName, QVDocument *document)
    : QVParameterTexture2D(displayName, variableName), document_(document) {
  kind_ = 19;
}

QVParameterPrevPass::~QVParameterPrevPass() {
  // A pass that died first reads as null here and needs no removal.
  if (QVRenderPass *pass = renderPass_.Get()) {
    pass->nameChanged.RemoveHandler(v::EventHandler<QVParameterPrevPass, v::VoidEventArg>(
        this, &QVParameterPrevPass::OnPassNameChanged));
  }
}

void QVParameterPrevPass::SetRenderPass(QVRenderPass *pass) {
  if (pass == renderPass_.Get()) {
    return;
  }
  const v::EventHandler<QVParameterPrevPass, v::VoidEventArg> handler(
      this, &QVParameterPrevPass::OnPassNameChanged);
  // Done while the link still names the old pass: going from A to B, A would otherwise keep
  // calling this object on a rename.
  if (QVRenderPass *old = renderPass_.Get()) {
    old->nameChanged.RemoveHandler(handler);
  }
  renderPass_ = pass;
  if (pass) {
    pass->nameChanged.AddHandler(handler);
  }
  settingsChanged.Notify(this);
}

void QVParameterPrevPass::SetAttachment(bool color) {
  if (color == attachment_) {
    return;
  }
  attachment_ = color;
  settingsChanged.Notify(this);
}

// The link itself is unchanged by a rename; listeners are told because what they show may include
// the name.
bool QVParameterPrevPass::OnPassNameChanged(void *, v::VoidEventArg &) {
  settingsChanged.Notify(this);
  return false;
}

void QVParameterPrevPass::Update() {
  const QVRenderPass *pass = renderPass_.Get();
  if (!pass) {
    return;
  }
  SetTexture(attachment_ ? pass->GetColorTexture() : pass->GetDepthTexture());
}
