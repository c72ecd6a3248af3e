#pragma once

#include "QVRenderPassTransformPage.h"

// The view page of the transform inspector: eye, centre and up vectors of
// the selected render pass.
class QVRenderPassTransformViewView : public QVRenderPassTransformPage {
public:
  QVRenderPassTransformViewView();
  ~QVRenderPassTransformViewView() override;

  std::array<v::GUITextField *, 3> eye{}; // x, y, z; held by their rows
  std::array<v::GUITextField *, 3> center{};
  std::array<v::GUITextField *, 3> up{};
};
