#pragma once

#include "QVRenderPassTransformPage.h"

namespace v {
class GUIPopup;
}

// The projection page of the transform inspector: orthographic or
// perspective, the orthographic bounds (shown only for an orthographic
// projection) or the field of view in degrees (only for a perspective
// one), and "Z Near" / "Z Far", which show and edit the near and far pair
// of the current projection type (each type keeps its own pair). Reset
// keeps the type.
class QVRenderPassTransformProjectionView : public QVRenderPassTransformPage {
public:
  QVRenderPassTransformProjectionView();
  ~QVRenderPassTransformProjectionView() override;

  // Without a pass the seven fields are emptied; the choice and which rows
  // show stay.
  void Refresh() override;

  v::GUIPopup *projection = nullptr; // the controls are held by their rows
  v::GUITextField *left = nullptr;
  v::GUITextField *right = nullptr;
  v::GUITextField *bottom = nullptr;
  v::GUITextField *top = nullptr;
  v::GUITextField *fieldOfView = nullptr;
  v::GUITextField *nearZ = nullptr;
  v::GUITextField *farZ = nullptr;

protected:
  void Change(QVRenderPass &pass, void *sender) override;
};
