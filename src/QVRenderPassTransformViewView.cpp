/*
 * Ties the eye, center and up rows to their accessors and the page to the pass's view event and
 * reset; reading and writing the fields is inherited.
 */
#include "QVRenderPassTransformViewView.h"

#include "QVRenderPass.h"

QVRenderPassTransformViewView::QVRenderPassTransformViewView()
    : QVRenderPassTransformPage(&QVRenderPass::viewChanged, &QVRenderPass::ResetViewTransform) {
  name = "viewTransform";
  eye = AddVectorRow(kEye, &QVRenderPass::GetViewEye, &QVRenderPass::SetViewEye);
  center = AddVectorRow(kCenter, &QVRenderPass::GetViewCenter, &QVRenderPass::SetViewCenter);
  up = AddVectorRow(kUp, &QVRenderPass::GetViewUp, &QVRenderPass::SetViewUp);
  Refresh();
}

QVRenderPassTransformViewView::~QVRenderPassTransformViewView() = default;
