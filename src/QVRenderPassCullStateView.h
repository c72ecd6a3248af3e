#pragma once

#include "QVRenderPassPage.h"

namespace v {
class GUICheckbox;
class GUIPopup;
} // namespace v

// The back-face culling page of the render-state inspector: the switch and
// which winding is the front face (item 0 clockwise, 1 counterclockwise).
class QVRenderPassCullStateView : public QVRenderPassPage {
public:
  QVRenderPassCullStateView();
  ~QVRenderPassCullStateView() override;

  void Refresh() override;
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUICheckbox *enabled = nullptr; // the controls are held by their rows
  v::GUIPopup *frontFace = nullptr;
};
