/*
 * Edits the depth clear value of the linked pass and displays its depth texture. SetRenderPass
 * supplies the pass, Refresh fills both controls from it, and a committed text passes through
 * OnControlChanged, which either stores it or reports a refusal.
 */
#include "QVRenderTargetAttachmentDepthView.h"

#include "QVInputRefusal.h"
#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIImage.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"

#include <string>

QVRenderTargetAttachmentDepthView::QVRenderTargetAttachmentDepthView() {
  name = "depthAttachment";
  MakeRowContainer();
  clearValue = AddTextFieldRow(QVText(kClearValue));
  clearValue->mEditEndedEvent.AddHandler(
      v::EventHandler<QVRenderTargetAttachmentDepthView, v::VoidEventArg>(
          this, &QVRenderTargetAttachmentDepthView::OnControlChanged));
  image = AddImageRow(QVText(kImage));
}

QVRenderTargetAttachmentDepthView::~QVRenderTargetAttachmentDepthView() = default;

void QVRenderTargetAttachmentDepthView::SetRenderPass(QVRenderPass *pass) {
  if (pass != renderPass.Get())
    renderPass.Set(pass);
  // Runs for the same pass as well, which is how a depth texture made anew gets shown.
  Refresh();
}

void QVRenderTargetAttachmentDepthView::Refresh() {
  QVRenderPass *pass = renderPass.Get();
  image->SetTexture(pass != nullptr ? pass->GetDepthTexture() : nullptr);
  clearValue->SetText(pass != nullptr ? v::DoubleToText(pass->depthClear) : std::string());
}

bool QVRenderTargetAttachmentDepthView::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVRenderPass *pass = renderPass.Get();
  if (pass == nullptr || sender != clearValue)
    return true;
  double value = 0.0;
  // Copied before Refresh overwrites the field, because the refusal quotes it.
  const std::string typed = clearValue->GetText();
  const bool read = v::TextToDouble(typed, value);
  if (read)
    pass->depthClear = value;
  // With 1 stored and "abc" typed, the pass keeps 1, the field shows it again, and the refusal can
  // then quote both texts.
  Refresh();
  if (!read)
    QVRefuseInput("Depth clear value of the target of pass '" + pass->GetName() + "'", "a number",
                  typed, clearValue->GetText());
  return true;
}
