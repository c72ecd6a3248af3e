#include "QVParameterPrevFrame.h"

#include "QVDocument.h"

#include "v/v_Texture.h"
#include "v/v_TextureBuffer.h"

QVParameterPrevFrame::QVParameterPrevFrame(const std::string &displayName,
                                           const std::string &variableName, QVDocument *document)
    : QVParameterTexture2D(displayName, variableName), document_(document) {
  kind_ = 18;
}

void QVParameterPrevFrame::Update() {
  if (!document_ || !document_->GetPreviousFrames()) {
    return;
  }
  SetTexture(document_->GetPreviousFrames()->GetPrevious());
}
