/*
 * Each update fetches the document's previous-frame texture and binds it to the uniform; without a
 * document or such a texture the earlier binding stays.
 */
#include "QVParameterPrevFrame.h"

#include "QVDocument.h"

#include "v/v_Texture.h"

QVParameterPrevFrame::QVParameterPrevFrame(const std::string &displayName,
                                           const std::string &variableName, QVDocument *document)
    : QVParameterTexture2D(displayName, variableName), document_(document) {
  kind_ = 18;
}

void QVParameterPrevFrame::Update() {
  v::Texture2D *texture = document_ ? document_->GetPreviousFrameTexture() : nullptr;
  if (!texture) {
    return;
  }
  SetTexture(texture);
}
