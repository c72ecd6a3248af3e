/*
 * Shows the four colour write flags of the linked render pass as checkboxes and writes them back.
 * Refresh copies the mask into the boxes, and a toggle of one box sends all four to SetColorMask,
 * so the boxes must already show the pass's mask when one is edited.
 */
#include "QVRenderPassColorMaskView.h"

#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"

QVRenderPassColorMaskView::QVRenderPassColorMaskView()
    : QVRenderPassPage(&QVRenderPass::renderStateChanged) {
  name = "colorMask";
  // Each pair holds the address of a member pointer, so the loop can store the new box in it. The
  // list order is the row order.
  for (auto [box, title] : {std::pair{&red, kRed}, std::pair{&green, kGreen},
                            std::pair{&blue, kBlue}, std::pair{&alpha, kAlpha}}) {
    *box = AddCheckboxRow(QVText(title));
    (*box)->toggledEvent.AddHandler(v::EventHandler<QVRenderPassColorMaskView, v::VoidEventArg>(
        this, &QVRenderPassColorMaskView::OnControlChanged));
  }
}

QVRenderPassColorMaskView::~QVRenderPassColorMaskView() = default;

void QVRenderPassColorMaskView::Refresh() {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return;
  const v::ColorWriteMask &mask = pass->GetRenderState().colorWrite;
  red->SetChecked(mask.red);
  green->SetChecked(mask.green);
  blue->SetChecked(mask.blue);
  alpha->SetChecked(mask.alpha);
}

bool QVRenderPassColorMaskView::OnControlChanged(void *, v::VoidEventArg &) {
  // The braces fill the mask by position, so the order must stay red, green, blue, alpha.
  if (QVRenderPass *pass = GetRenderPass())
    pass->SetColorMask({red->isChecked, green->isChecked, blue->isChecked, alpha->isChecked});
  return true;
}
