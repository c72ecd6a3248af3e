#include "QVParameterPrevPass.h"

QVParameterPrevPass::QVParameterPrevPass(const std::string &displayName,
                                         const std::string &variableName, QVDocument *document)
    : QVParameterTexture2D(displayName, variableName), document_(document) {
  kind_ = 19;
}

QVParameterPrevPass::~QVParameterPrevPass() = default;
