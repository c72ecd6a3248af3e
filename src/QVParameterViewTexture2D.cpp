/*
 * Builds the texture parameter's view from one texture edit view, "File" row included.
 */
#include "QVParameterViewTexture2D.h"

#include "QVEditViewTexture2D.h"

QVParameterViewTexture2D::QVParameterViewTexture2D(QVParameter *parameter)
    : QVParameterView(parameter) {
  mTextureView = AddTextureView(true);
}

QVParameterViewTexture2D::~QVParameterViewTexture2D() = default;
