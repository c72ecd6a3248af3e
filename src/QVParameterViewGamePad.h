#pragma once

#include "QVParameterView.h"

namespace v {
class GUIPopup;
}

// The game pad parameter: "Gamepad" picks the pad ("1" to "4") whose state
// the texture carries, then the texture (without the "File" row). A pick
// goes to QVParameterGamePad::SetGamePad, which announces only a change;
// the popup shows the parameter's pad again on every settings change.
class QVParameterViewGamePad : public QVParameterView {
public:
  // The parameter is a QVParameterGamePad.
  explicit QVParameterViewGamePad(QVParameter *parameter);
  ~QVParameterViewGamePad() override;

  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnPopupChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *mPopup = nullptr;               // "value" of the "Gamepad" row
  QVEditViewTexture2D *mTextureView = nullptr; // the last child
};
