#pragma once

#include "v/v_GUIView.h"

// The rendered output of the current document, stretched over the view's
// frame. Until the image view exists it is a plain view that draws the
// application's current document's output texture itself; without an
// application, a document or its output it draws only its background.
class QVOutputView : public v::GUIView {
public:
  QVOutputView();
  ~QVOutputView() override;

  void Draw(v::Graphics2D &g) override;
};
