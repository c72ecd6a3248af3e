/*
 * Looks up the selected pass at each draw, before the base class draws, so a changed selection
 * shows without notification. A null pass clears the texture left by the previous one.
 */
#include "QVPreviewViewRenderPass.h"

#include "QVDocument.h"
#include "QVRenderPass.h"
#include "Quorvane.h"

QVPreviewViewRenderPass::~QVPreviewViewRenderPass() = default;

void QVPreviewViewRenderPass::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  if (QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr) {
    // A compute pass shows nothing.
    QVRenderPass *pass = QVRenderPass::FromPass(document->GetSelectedPass());
    SetTexture(pass != nullptr ? pass->GetColorTexture() : nullptr);
  }
  QVPreviewView::Draw(g);
}
