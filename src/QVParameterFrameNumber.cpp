/*
 * Copies the document's frame counter into an integer uniform on each update. The counter lives in
 * the document, so a reset here is seen by everything that reads it; without a document nothing
 * happens.
 */
#include "QVParameterFrameNumber.h"

#include "QVDocument.h"

QVParameterFrameNumber::QVParameterFrameNumber(const std::string &displayName,
                                               const std::string &variableName,
                                               QVDocument *document)
    : QVParameter(displayName, variableName, 14, v::ShaderParameterType::Int1),
      document_(document) {}

void QVParameterFrameNumber::ResetFrameNumber() {
  if (document_) {
    document_->frameNumber = 0;
  }
}

void QVParameterFrameNumber::Update() {
  if (!document_) {
    return;
  }
  GetUniform(0)->SetInt(document_->frameNumber);
  NotifyIfDirty(0);
}
