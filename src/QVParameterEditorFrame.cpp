/*
 * Links the current document's editor image to a texture uniform, requesting that image anew in
 * each update; without an application or document the previous texture stays linked.
 */
#include "QVParameterEditorFrame.h"

#include "QVDocument.h"
#include "Quorvane.h"

QVParameterEditorFrame::QVParameterEditorFrame(const std::string &displayName,
                                               const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName) {
  kind_ = 17;
}

void QVParameterEditorFrame::Update() {
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app ? app->GetCurrentDocument() : nullptr;
  if (!document) {
    return;
  }
  // Stamping the current frame number is the request to draw.
  document->editorImageFrame = document->frameNumber;
  SetTexture(document->GetEditorTexture());
}
