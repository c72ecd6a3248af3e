#pragma once

#include "v/v_GUILayout.h"

namespace v {

// Puts the visible children side by side left to right with spacing.x between
// them: the vertical layout with the axes exchanged.
class GUILayoutHorizontal : public GUILayout {
public:
  GUILayoutHorizontal();
  ~GUILayoutHorizontal() override;

  void LayoutViews(GUIView &view) override;
};

} // namespace v
