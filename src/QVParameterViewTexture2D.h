#pragma once

#include "QVParameterView.h"

class QVEditViewTexture2D;

// The view of a texture parameter: the header and one texture edit view.
// The factory hides the edit view's "File" row for textures that do not
// come from a file (the audio spectrum, the editor image, the previous
// frame).
class QVParameterViewTexture2D : public QVParameterView {
public:
  explicit QVParameterViewTexture2D(QVParameter *parameter);
  ~QVParameterViewTexture2D() override;

  QVEditViewTexture2D *mTextureView = nullptr; // the last child
};
