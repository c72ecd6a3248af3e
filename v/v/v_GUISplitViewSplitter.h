#pragma once

#include "v/v_GUIView.h"

namespace v {

// The divider between the two panes of a split view: a black bar with a grey
// dot in its middle that shows a resize cursor while hovered. Its pointer
// input goes to the split view (GUISplitView::HitTest).
class GUISplitViewSplitter : public GUIView {
public:
  GUISplitViewSplitter();
  ~GUISplitViewSplitter() override;

  // Pushes the vertical-resize cursor (CURSOR_RESIZE_NS) when the bar is
  // wider than high, else the horizontal-resize one; exit pops it. Both act
  // on the display that shows the splitter (the current one outside a GUI);
  // without one they do nothing.
  void OnHoverEnter() override;
  void OnHoverExit() override;
  // A filled circle of radius 0.3 x the bar's smaller side at its centre.
  void Draw(Graphics2D &g) override;
};

} // namespace v
