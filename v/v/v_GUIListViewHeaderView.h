#pragma once

#include "v/v_GUIView.h"

namespace v {

// The header row of a GUIList: one cell per column. It is hovered only in
// the strips between the column buttons, which is where the column borders
// lie, so it shows the horizontal-resize cursor there.
class GUIListViewHeaderView : public GUIView {
public:
  GUIListViewHeaderView();
  ~GUIListViewHeaderView() override;

  void OnHoverEnter() override;
  void OnHoverExit() override;
};

} // namespace v
