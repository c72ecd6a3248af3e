#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

class QVRenderPass;

namespace v {
class GUIImage;
class GUITextField;
} // namespace v

// The depth attachment page of the render-target inspector: the depth
// clear value, written into the pass directly (no event), and the depth
// texture. Like the colour page it is handed the pass on every refresh.
class QVRenderTargetAttachmentDepthView : public v::GUIView {
public:
  QVRenderTargetAttachmentDepthView();
  ~QVRenderTargetAttachmentDepthView() override;

  // Links the pass (none allowed) and refreshes, also for the same pass.
  void SetRenderPass(QVRenderPass *pass);
  // Without a pass: an empty field and no image.
  void Refresh();
  // A committed clear value that reads as a finite number is stored; the
  // field then shows the stored value in any case.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::Link<QVRenderPass> renderPass;
  v::GUITextField *clearValue = nullptr; // the controls are held by their rows
  v::GUIImage *image = nullptr;
};
