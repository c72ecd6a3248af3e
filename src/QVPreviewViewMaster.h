#pragma once

#include "QVPreviewView.h"

// The current document's output image. Without a document it keeps the
// texture it last had.
class QVPreviewViewMaster : public QVPreviewView {
public:
  QVPreviewViewMaster() = default;
  ~QVPreviewViewMaster() override;

  void Draw(v::Graphics2D &g) override;
};
