#pragma once

#include "QVRenderPassPage.h"

namespace v {
class GUICheckbox;
}

// The colour-mask page of the render-state inspector: one box per colour
// channel the selected render pass writes.
class QVRenderPassColorMaskView : public QVRenderPassPage {
public:
  QVRenderPassColorMaskView();
  ~QVRenderPassColorMaskView() override;

  void Refresh() override;
  // A box was toggled: the four boxes become the pass's colour mask.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUICheckbox *red = nullptr; // the controls are held by their rows
  v::GUICheckbox *green = nullptr;
  v::GUICheckbox *blue = nullptr;
  v::GUICheckbox *alpha = nullptr;
};
