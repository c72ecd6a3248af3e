#pragma once

#include "QVRenderPassPage.h"

namespace v {
class GUIButton;
class GUICheckbox;
class GUIPopup;
} // namespace v

// The blending page of the render-state inspector: the switch, the four
// factors and the two equations of the selected render pass, each popup's
// item index being the stored value, and a Reset button that puts back the
// blend values of a new pass.
class QVRenderPassBlendStateView : public QVRenderPassPage {
public:
  QVRenderPassBlendStateView();
  ~QVRenderPassBlendStateView() override;

  void Refresh() override;
  // A control changed: all of them become the pass's blend state. A popup
  // without a selection (a stored value it has no item for) keeps the
  // stored value.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  // Acts on a release inside the button (false), never on the press.
  bool OnResetClicked(void *sender, bool &pressed);

  v::GUIButton *reset = nullptr; // the controls are held by their rows
  v::GUICheckbox *enabled = nullptr;
  v::GUIPopup *srcColor = nullptr;
  v::GUIPopup *dstColor = nullptr;
  v::GUIPopup *srcAlpha = nullptr;
  v::GUIPopup *dstAlpha = nullptr;
  v::GUIPopup *colorEquation = nullptr;
  v::GUIPopup *alphaEquation = nullptr;
};
