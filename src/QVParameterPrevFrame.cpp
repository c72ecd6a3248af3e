#include "QVParameterPrevFrame.h"

QVParameterPrevFrame::QVParameterPrevFrame(const std::string &displayName,
                                           const std::string &variableName, QVDocument *document)
    : QVParameterTexture2D(displayName, variableName), document_(document) {
  kind_ = 18;
}

QVParameterPrevFrame::~QVParameterPrevFrame() = default;
