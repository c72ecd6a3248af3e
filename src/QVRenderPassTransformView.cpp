/*
 * Assembles the transform inspector by adding the projection, view and model pages in that order,
 * each paired with the QVPass flag that keeps its open state; the base panel list does the rest.
 */
#include "QVRenderPassTransformView.h"

#include "QVPass.h"
#include "QVRenderPassTransformModelView.h"
#include "QVRenderPassTransformProjectionView.h"
#include "QVRenderPassTransformViewView.h"

QVRenderPassTransformView::QVRenderPassTransformView() {
  name = "transform";
  projectionPage = new QVRenderPassTransformProjectionView;
  AddPage(kProjection, projectionPage, QVPass::kExpandedProjection);
  viewPage = new QVRenderPassTransformViewView;
  AddPage(kViewMatrix, viewPage, QVPass::kExpandedView);
  modelPage = new QVRenderPassTransformModelView;
  AddPage(kModel, modelPage, QVPass::kExpandedModel);
}

QVRenderPassTransformView::~QVRenderPassTransformView() = default;
