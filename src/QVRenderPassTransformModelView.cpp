/*
 * Binds each vector row to a getter and setter pair of the pass, through which the base page does
 * the showing, editing and refusing.
 */
#include "QVRenderPassTransformModelView.h"

#include "QVRenderPass.h"

QVRenderPassTransformModelView::QVRenderPassTransformModelView()
    : QVRenderPassTransformPage(&QVRenderPass::modelChanged, &QVRenderPass::ResetModelTransform) {
  name = "modelTransform";
  scale = AddVectorRow(kScale, &QVRenderPass::GetModelScale, &QVRenderPass::SetModelScale);
  rotation =
      AddVectorRow(kRotate, &QVRenderPass::GetModelRotation, &QVRenderPass::SetModelRotation);
  translation = AddVectorRow(kTranslate, &QVRenderPass::GetModelTranslation,
                             &QVRenderPass::SetModelTranslation);
  // Fills the fields only now, since the base class can fill just the rows already added.
  Refresh();
}

QVRenderPassTransformModelView::~QVRenderPassTransformModelView() = default;
