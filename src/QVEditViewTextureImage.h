#pragma once

#include "QVEditViewParameter.h"

namespace v {
class GUIPopup;
}

// How a texture parameter bound as an image is accessed: "Read", "Write"
// or "Read/Write" (access modes 0, 1, 2). A pick keeps the image level.
class QVEditViewTextureImage : public QVEditViewParameter {
public:
  // The parameter is a QVParameterTexture2D (or none).
  explicit QVEditViewTextureImage(QVParameter *parameter);
  ~QVEditViewTextureImage() override;

  bool Refresh(void *sender, v::VoidEventArg &arg) override;
  // The access popup was picked.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *mAccess = nullptr; // "value" of the access row
};
