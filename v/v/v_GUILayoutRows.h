#pragma once

#include "v/v_GUILayout.h"

namespace v {

// Flows the visible children left to right into rows that wrap at the inner
// width; a child wider than that stands alone in its row. Children keep
// their sizes; a WRAP height mode gives the view the height of its rows.
class GUILayoutRows : public GUILayout {
public:
  GUILayoutRows();
  ~GUILayoutRows() override;

  void LayoutViews(GUIView &view) override;
};

} // namespace v
