#include "QVParameterViewTexture2D.h"

#include "QVEditViewTexture2D.h"

QVParameterViewTexture2D::QVParameterViewTexture2D(QVParameter *parameter)
    : QVParameterView(parameter) {
  mTextureView = new QVEditViewTexture2D(parameter);
  AddView(mTextureView);
  mTextureView->Release();
}

QVParameterViewTexture2D::~QVParameterViewTexture2D() = default;
