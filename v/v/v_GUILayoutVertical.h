#pragma once

#include "v/v_GUILayout.h"

namespace v {

// Stacks the visible children top to bottom with spacing.y between them and
// places each across the inner width as the stack layout does. FILL children
// share what the others leave by their height weights, each height rounded
// half away from zero; with none, the layout's default vertical alignment
// moves the whole column. A WRAP view takes the width of its widest child
// and the height of the column.
class GUILayoutVertical : public GUILayout {
public:
  GUILayoutVertical();
  ~GUILayoutVertical() override;

  void LayoutViews(GUIView &view) override;
};

} // namespace v
