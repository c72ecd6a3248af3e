#pragma once

#include "v/v_GUIView.h"

// The rendered output of the current document, stretched over the view's
// frame. It draws the application's current document's output texture
// itself; without an application, a document or its output it draws only
// its background. The views of the main window are built with the flag
// false (the editor area's and the full-window one), the separate output
// window's with true.
class QVOutputView : public v::GUIView {
public:
  explicit QVOutputView(bool forOutputWindow = false);
  ~QVOutputView() override;

  void Draw(v::Graphics2D &g) override;

  const bool forOutputWindow;
};
