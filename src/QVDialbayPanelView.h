#pragma once

#include "v/v_GUITabPanel.h"

// The tweak panel beside the editor: a tab panel with one page per category.
// For now it holds no pages; it keeps the heights of its project and pass
// previews, read from the preferences when it is built and written back by
// StorePreviewHeights.
class QVDialbayPanelView : public v::GUITabPanel {
public:
  QVDialbayPanelView();
  ~QVDialbayPanelView() override;

  // Writes the two preview heights to their preferences. Without an
  // application nothing is written.
  void StorePreviewHeights();

  double projectPreviewHeight;
  double passPreviewHeight;
};
