/*
 * Adds an attachment popup and a texture view to the shared pass popup, and connects both popups
 * to a previous-pass parameter. Picks from either popup arrive in OnPopupChanged, which handles
 * the attachment itself and leaves the pass to the base.
 */
#include "QVParameterViewPrevPass.h"

#include "QVEditViewTexture2D.h"
#include "QVParameterPrevPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

namespace {

// A free function, since it runs before the base view that holds the parameter is built. A
// parameter of another kind gives a null document.
QVDocument *DocumentOf(QVParameter *parameter) {
  auto *previous = dynamic_cast<QVParameterPrevPass *>(parameter);
  return previous != nullptr ? previous->GetDocument() : nullptr;
}

} // namespace

QVParameterViewPrevPass::QVParameterViewPrevPass(QVParameter *parameter)
    : QVParameterViewPassChoice(parameter, DocumentOf(parameter), QVText(kPrevious)) {
  mAttachmentPopup = AddPopupRow(QVText(kAttachment), {"Depth", "Color"});
  // Bound through the base's method, but the call is virtual and lands in the override below.
  mAttachmentPopup->selectionChangedEvent.AddHandler(
      v::EventHandler<QVParameterViewPassChoice, v::VoidEventArg>(
          this, &QVParameterViewPassChoice::OnPopupChanged));
  mTextureView = AddTextureView(false);
  // Last, because the rebuild it starts calls OnRebuilt, which uses mAttachmentPopup.
  FollowPasses();
}

QVParameterViewPrevPass::~QVParameterViewPrevPass() = default;

bool QVParameterViewPrevPass::OnPopupChanged(void *sender, v::VoidEventArg &arg) {
  if (sender != mAttachmentPopup)
    return QVParameterViewPassChoice::OnPopupChanged(sender, arg);
  // SetAttachment announces a change only.
  if (auto *previous = dynamic_cast<QVParameterPrevPass *>(GetParameter()))
    previous->SetAttachment(mAttachmentPopup->selectedIndex > 0);
  return true;
}

QVRenderPass *QVParameterViewPrevPass::GetLinkedPass() const {
  const auto *previous = dynamic_cast<const QVParameterPrevPass *>(GetParameter());
  return previous != nullptr ? previous->GetRenderPass() : nullptr;
}

// A null pass stands for the "Previous" item.
void QVParameterViewPrevPass::LinkPass(QVRenderPass *pass) {
  if (auto *previous = dynamic_cast<QVParameterPrevPass *>(GetParameter()))
    previous->SetRenderPass(pass);
}

void QVParameterViewPrevPass::OnRebuilt() {
  if (const auto *previous = dynamic_cast<const QVParameterPrevPass *>(GetParameter()))
    mAttachmentPopup->SetSelectedIndex(previous->GetAttachment() ? 1 : 0);
}
