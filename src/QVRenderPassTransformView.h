#pragma once

#include "QVRenderPassPanelList.h"

class QVRenderPassTransformModelView;
class QVRenderPassTransformProjectionView;
class QVRenderPassTransformViewView;

// The transform inspector of the selected render pass: projection, view
// and model pages, each remembering in the pass whether it is open
// (collapsed in a new pass).
class QVRenderPassTransformView : public QVRenderPassPanelList {
public:
  QVRenderPassTransformView();
  ~QVRenderPassTransformView() override;

  // The pages, held by their panels.
  QVRenderPassTransformProjectionView *projectionPage = nullptr;
  QVRenderPassTransformViewView *viewPage = nullptr;
  QVRenderPassTransformModelView *modelPage = nullptr;
};
