/*
 * Fetches the master texture anew at each draw, before the base class draws, so a document switch
 * needs no notification.
 */
#include "QVPreviewViewMaster.h"

#include "QVDocument.h"
#include "Quorvane.h"

QVPreviewViewMaster::~QVPreviewViewMaster() = default;

void QVPreviewViewMaster::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  if (QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr)
    SetTexture(document->GetMasterTexture());
  QVPreviewView::Draw(g);
}
