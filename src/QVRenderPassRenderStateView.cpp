/*
 * Fills the panel list with the four render-state pages, pairing each with its title and the flag
 * that stores its open state. The order of the AddPage calls is the order on screen.
 */
#include "QVRenderPassRenderStateView.h"

#include "QVPass.h"
#include "QVRenderPassBlendStateView.h"
#include "QVRenderPassColorMaskView.h"
#include "QVRenderPassCullStateView.h"
#include "QVRenderPassDepthStateView.h"

QVRenderPassRenderStateView::QVRenderPassRenderStateView() {
  name = "renderState";
  // AddPage gives up the creating reference, so `cullPage` is a plain pointer that the panel keeps
  // alive, as are the other three.
  cullPage = new QVRenderPassCullStateView;
  AddPage(kBackFaceCulling, cullPage, QVPass::kExpandedCull);
  depthPage = new QVRenderPassDepthStateView;
  AddPage(kDepthTest, depthPage, QVPass::kExpandedDepth);
  blendPage = new QVRenderPassBlendStateView;
  AddPage(kBlending, blendPage, QVPass::kExpandedBlend);
  colorMaskPage = new QVRenderPassColorMaskView;
  AddPage(kColorMask, colorMaskPage, QVPass::kExpandedColorMask);
}

QVRenderPassRenderStateView::~QVRenderPassRenderStateView() = default;
