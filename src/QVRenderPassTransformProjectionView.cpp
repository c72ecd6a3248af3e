/*
 * Maps one popup and seven number fields onto the two projection types of a pass, with its own
 * Refresh and Change in place of the vector rows of the base. Refresh picks values and visible
 * rows by the current type, and Change writes a number only through that type's setters, so the
 * two Z fields serve two stored pairs. Change does not redisplay anything itself: OnControlChanged
 * in the base refreshes after it.
 */
#include "QVRenderPassTransformProjectionView.h"

#include "QVRenderPass.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"

QVRenderPassTransformProjectionView::QVRenderPassTransformProjectionView()
    : QVRenderPassTransformPage(&QVRenderPass::projectionChanged,
                                &QVRenderPass::ResetProjectionTransform) {
  name = "projectionTransform";
  projection = AddPopupRow(QVText(kProjection), {QVText(kOrthographic), QVText(kPerspective)});
  // Chosen before the handler is attached, so this first selection cannot reach OnControlChanged.
  projection->SetSelectedIndex(0);
  projection->selectionChangedEvent.AddHandler(
      v::EventHandler<QVRenderPassTransformPage, v::VoidEventArg>(
          this, &QVRenderPassTransformPage::OnControlChanged));
  fieldOfView = AddNumberRow("FOV");
  left = AddNumberRow(QVText(kLeft));
  right = AddNumberRow(QVText(kRight));
  bottom = AddNumberRow(QVText(kBottom));
  top = AddNumberRow(QVText(kTop));
  nearZ = AddNumberRow(QVText(kZNear));
  farZ = AddNumberRow(QVText(kZFar));
  Refresh();
}

QVRenderPassTransformProjectionView::~QVRenderPassTransformProjectionView() = default;

void QVRenderPassTransformProjectionView::Refresh() {
  const QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr) {
    for (v::GUITextField *field : {left, right, bottom, top, fieldOfView, nearZ, farZ})
      Show(*field, nullptr, 0.0f);
    return;
  }
  const bool perspective = pass->IsPerspective();
  // Index 0 is orthographic and 1 perspective, the order of the items in the constructor; Change
  // relies on the same order.
  projection->SetSelectedIndex(perspective ? 1 : 0);
  // Packed as x left, y right, z bottom, w top; Change must fill the vector in the same order.
  const glm::vec4 &bounds = pass->GetOrthographicBounds();
  Show(*left, pass, bounds.x);
  Show(*right, pass, bounds.y);
  Show(*bottom, pass, bounds.z);
  Show(*top, pass, bounds.w);
  Show(*fieldOfView, pass, pass->GetFieldOfView());
  Show(*nearZ, pass, perspective ? pass->GetPerspectiveNear() : pass->GetOrthographicNear());
  Show(*farZ, pass, perspective ? pass->GetPerspectiveFar() : pass->GetOrthographicFar());
  // Rows are looked up by caption, so these texts must stay the ones given to AddNumberRow.
  for (const char *caption : {QVText(kLeft), QVText(kRight), QVText(kBottom), QVText(kTop)})
    if (v::GUIView *row = FindView(caption))
      row->SetVisible(!perspective);
  if (v::GUIView *row = FindView("FOV"))
    row->SetVisible(perspective);
}

void QVRenderPassTransformProjectionView::Change(QVRenderPass &pass, void *sender) {
  if (sender == projection) {
    pass.SetProjectionType(projection->selectedIndex != 0);
    return;
  }
  // The popup has returned above, which leaves the number fields as the only controls this page
  // subscribes, so the cast holds.
  auto *field = static_cast<v::GUITextField *>(sender);
  float value = 0.0f;
  if (!Read(*field, value))
    return;
  // Values that were not edited are passed back as stored. With a perspective pair of 1 and 100, a
  // near of 0.5 calls SetPerspectiveNearFar(0.5, 100) and leaves the orthographic pair alone.
  if (pass.IsPerspective()) {
    float fov = pass.GetFieldOfView();
    float n = pass.GetPerspectiveNear();
    float f = pass.GetPerspectiveFar();
    if (sender == fieldOfView)
      fov = value;
    else if (sender == nearZ)
      n = value;
    else if (sender == farZ)
      f = value;
    pass.SetFieldOfView(fov);
    pass.SetPerspectiveNearFar(n, f);
  } else {
    glm::vec4 bounds = pass.GetOrthographicBounds();
    float n = pass.GetOrthographicNear();
    float f = pass.GetOrthographicFar();
    if (sender == left)
      bounds.x = value;
    else if (sender == right)
      bounds.y = value;
    else if (sender == bottom)
      bounds.z = value;
    else if (sender == top)
      bounds.w = value;
    else if (sender == nearZ)
      n = value;
    else if (sender == farZ)
      f = value;
    pass.SetOrthographicBounds(bounds.x, bounds.y, bounds.z, bounds.w);
    pass.SetOrthographicNearFar(n, f);
  }
}
