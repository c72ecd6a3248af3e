#pragma once

#include "QVRenderPassTransformPage.h"

// The model page of the transform inspector: scale, rotation (radians
// about x, y and z) and translation of the selected render pass. It also
// shows what the output view's Shift-drag and wheel do to them.
class QVRenderPassTransformModelView : public QVRenderPassTransformPage {
public:
  QVRenderPassTransformModelView();
  ~QVRenderPassTransformModelView() override;

  std::array<v::GUITextField *, 3> translation{}; // x, y, z; held by their rows
  std::array<v::GUITextField *, 3> rotation{};
  std::array<v::GUITextField *, 3> scale{};
};
