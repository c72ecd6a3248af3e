#pragma once

#include "QVRenderPassPage.h"

namespace v {
class GUICheckbox;
class GUIPopup;
} // namespace v

// The depth-test page of the render-state inspector: the test, depth
// writes and the comparison function (item index = stored value). An edit
// hands the pass a copy of its whole render state with these three fields
// changed, so nothing else of the state can move.
class QVRenderPassDepthStateView : public QVRenderPassPage {
public:
  QVRenderPassDepthStateView();
  ~QVRenderPassDepthStateView() override;

  void Refresh() override;
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUICheckbox *enabled = nullptr; // the controls are held by their rows
  v::GUICheckbox *write = nullptr;
  v::GUIPopup *comparison = nullptr;
};
