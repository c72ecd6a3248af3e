#pragma once

#include "QVRenderPassPage.h"

namespace v {
class GUIPanelList;
class GUIPopup;
class GUITextField;
} // namespace v

class QVRenderTargetAttachmentColorView;
class QVRenderTargetAttachmentDepthView;

// The render-target inspector of the selected render pass: the target's
// resolution mode (the project's size, half of it, or custom) with its
// width and height, editable only in the custom mode, and two collapsible
// attachment pages, colour and depth, whose open state lives in the pass.
//
// A typed size must hold two whole numbers from 1 up to the largest
// texture the render device takes (',' separates thousands); anything else
// changes nothing and the fields show the pass's size again.
class QVRenderPassRenderTargetView : public QVRenderPassPage {
public:
  QVRenderPassRenderTargetView();
  ~QVRenderPassRenderTargetView() override;

  // Hands the pass to the attachment pages; with a render pass also shows
  // its mode, size and page flags.
  void Refresh() override;
  // A field commit (both fields are read), a mode chosen, or the colour
  // page's new format (the depth page takes the re-made depth texture).
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  // An attachment page's header was clicked: its flag goes into the pass.
  bool OnPanelToggled(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *resolution = nullptr; // the controls are held by their rows
  v::GUITextField *width = nullptr;
  v::GUITextField *height = nullptr;
  v::GUIPanelList *attachments = nullptr; // held by this view
  QVRenderTargetAttachmentColorView *colorPage = nullptr; // held by their panels
  QVRenderTargetAttachmentDepthView *depthPage = nullptr;
};
