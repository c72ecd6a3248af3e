/*
 * Shows the culling switch and front-face winding of the linked render pass and writes both back
 * together. Refresh turns the pass's `ccw` flag into a popup index, and OnControlChanged turns the
 * index back into the flag, so the two conversions must stay each other's inverse.
 */
#include "QVRenderPassCullStateView.h"

#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIPopup.h"

namespace {

using ControlHandler = v::EventHandler<QVRenderPassCullStateView, v::VoidEventArg>;

} // namespace

QVRenderPassCullStateView::QVRenderPassCullStateView()
    : QVRenderPassPage(&QVRenderPass::renderStateChanged) {
  name = "culling";
  enabled = AddCheckboxRow(QVText(kEnabled));
  enabled->toggledEvent.AddHandler(
      ControlHandler(this, &QVRenderPassCullStateView::OnControlChanged));
  // Clockwise must stay first: the code below treats index 0 as `ccw` false and index 1 as `ccw`
  // true.
  frontFace = AddPopupRow(QVText(kFrontFace), {QVText(kClockwise), QVText(kCounterclockwise)});
  frontFace->selectionChangedEvent.AddHandler(
      ControlHandler(this, &QVRenderPassCullStateView::OnControlChanged));
}

QVRenderPassCullStateView::~QVRenderPassCullStateView() = default;

void QVRenderPassCullStateView::Refresh() {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return;
  const v::CullState &cull = pass->GetRenderState().cull;
  enabled->SetChecked(cull.enabled);
  frontFace->SetSelectedIndex(cull.ccw ? 1 : 0);
}

bool QVRenderPassCullStateView::OnControlChanged(void *, v::VoidEventArg &) {
  // The values go in by position, switch first and then winding.
  if (QVRenderPass *pass = GetRenderPass())
    pass->SetCullState({enabled->isChecked, frontFace->selectedIndex != 0});
  return true;
}
