/*
 * Shows the depth test, depth write and comparison settings of the linked render pass and writes
 * edits back. These are separate fields of the render state, so an edit copies the whole state,
 * changes the three and hands it to SetRenderState. The comparison popup's index is cast to and
 * from the enum, so its items must follow the enum's order.
 */
#include "QVRenderPassDepthStateView.h"

#include "QVProjectEnums.h"
#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIPopup.h"

namespace {

using ControlHandler = v::EventHandler<QVRenderPassDepthStateView, v::VoidEventArg>;

// The popup gets the items 0 to 7, one for each value cast to v::CompareFunc.
constexpr int kComparisons = 8;

} // namespace

QVRenderPassDepthStateView::QVRenderPassDepthStateView()
    : QVRenderPassPage(&QVRenderPass::renderStateChanged) {
  name = "depthTest";
  enabled = AddCheckboxRow(QVText(kEnabled));
  enabled->toggledEvent.AddHandler(
      ControlHandler(this, &QVRenderPassDepthStateView::OnControlChanged));
  write = AddCheckboxRow(QVText(kWrite));
  write->toggledEvent.AddHandler(
      ControlHandler(this, &QVRenderPassDepthStateView::OnControlChanged));
  comparison = AddPopupRow(QVText(kComparison), {});
  for (int i = 0; i < kComparisons; ++i)
    comparison->AddItem(DepthFuncToString(static_cast<v::CompareFunc>(i)), "");
  comparison->selectionChangedEvent.AddHandler(
      ControlHandler(this, &QVRenderPassDepthStateView::OnControlChanged));
}

QVRenderPassDepthStateView::~QVRenderPassDepthStateView() = default;

void QVRenderPassDepthStateView::Refresh() {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return;
  const v::RenderState &state = pass->GetRenderState();
  enabled->SetChecked(state.depthTest);
  write->SetChecked(state.depthWrite);
  comparison->SetSelectedIndex(static_cast<std::int32_t>(state.depthFunc));
}

bool QVRenderPassDepthStateView::OnControlChanged(void *, v::VoidEventArg &) {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return true;
  // Taken as a copy so that fields owned by other pages, such as blending and culling, go back to
  // the pass unchanged.
  v::RenderState state = pass->GetRenderState();
  state.depthTest = enabled->isChecked;
  state.depthWrite = write->isChecked;
  // With no selection the index is negative, and the copied state keeps the comparison it already
  // had.
  if (comparison->selectedIndex >= 0)
    state.depthFunc = static_cast<v::CompareFunc>(comparison->selectedIndex);
  pass->SetRenderState(state);
  return true;
}
