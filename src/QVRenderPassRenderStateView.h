#pragma once

#include "QVRenderPassPanelList.h"

class QVRenderPassBlendStateView;
class QVRenderPassColorMaskView;
class QVRenderPassCullStateView;
class QVRenderPassDepthStateView;

// The render-state inspector of the selected render pass: four collapsible
// pages, back-face culling, depth test, blending and colour mask, each
// remembering in the pass whether it is open (collapsed in a new pass).
class QVRenderPassRenderStateView : public QVRenderPassPanelList {
public:
  QVRenderPassRenderStateView();
  ~QVRenderPassRenderStateView() override;

  // The pages, held by their panels.
  QVRenderPassCullStateView *cullPage = nullptr;
  QVRenderPassDepthStateView *depthPage = nullptr;
  QVRenderPassBlendStateView *blendPage = nullptr;
  QVRenderPassColorMaskView *colorMaskPage = nullptr;
};
