#include "QVPreviewViewRenderPass.h"

#include "QVDocument.h"
#include "QVRenderPass.h"
#include "Quorvane.h"

QVPreviewViewRenderPass::~QVPreviewViewRenderPass() = default;

void QVPreviewViewRenderPass::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  if (QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr) {
    QVPass *pass = document->GetSelectedPass();
    // The kind tells a render pass; a compute pass shows nothing.
    SetTexture(pass != nullptr && pass->GetType() == QVPass::RENDER
                   ? static_cast<QVRenderPass *>(pass)->GetColorTexture()
                   : nullptr);
  }
  QVPreviewView::Draw(g);
}
