#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

class QVRenderPass;

namespace v {
class GUIColorChooser;
class GUIImage;
class GUIPopup;
} // namespace v

// The colour attachment page of the render-target inspector: the texture
// format (items named by their format id: 7 RGBA8, 14 RGBA16F, 17
// RGBA32F), the clear colour and the colour texture itself. It follows no
// model event: the render-target view hands it the pass on every refresh.
// The format and the clear colour are written into the pass directly (the
// format followed by re-made textures); neither fires an event.
class QVRenderTargetAttachmentColorView : public v::GUIView {
public:
  QVRenderTargetAttachmentColorView();
  ~QVRenderTargetAttachmentColorView() override;

  // Links the pass (none allowed) and refreshes, also for the same pass.
  void SetRenderPass(QVRenderPass *pass);
  // Without a pass: no format, a clear (0, 0, 0, 0) colour, no image.
  void Refresh();
  // The chooser's colour or the chosen format goes into the pass. Without
  // a pass nothing happens and the event goes on (false).
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  // Fired after a chosen format has made the pass's textures again: the
  // depth texture is new as well, and whoever shows it must take the new one
  // (the pass itself fires no event for a format).
  v::Event<v::VoidEventArg> texturesRemade;

  v::Link<QVRenderPass> renderPass;
  v::GUIColorChooser *clearColor = nullptr; // the controls are held by their rows
  v::GUIPopup *format = nullptr;
  v::GUIImage *image = nullptr;
};
