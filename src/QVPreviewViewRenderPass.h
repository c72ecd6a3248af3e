#pragma once

#include "QVPreviewView.h"

// The colour target of the current document's selected pass; nothing while
// that pass is a compute pass, which has no such texture. Without a
// document it keeps the texture it last had.
class QVPreviewViewRenderPass : public QVPreviewView {
public:
  QVPreviewViewRenderPass() = default;
  ~QVPreviewViewRenderPass() override;

  void Draw(v::Graphics2D &g) override;
};
