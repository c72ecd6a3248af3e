#pragma once

#include "v/v_GUILayout.h"

namespace v {

// Places every visible child inside the padded box by its own size modes and
// alignments; children overlap. With a WRAP width (height) mode the view first
// takes the size of its widest (tallest) child with margins and padding.
// Nothing is rounded; weights and spacing are not used.
class GUILayoutStack : public GUILayout {
public:
  GUILayoutStack();
  ~GUILayoutStack() override;

  void LayoutViews(GUIView &view) override;
};

} // namespace v
