#pragma once

#include "QVParameterView.h"

namespace v {
class GUIColorChooser;
}

// The view of a colour parameter: a colour swatch ("Value") whose dialog
// edits the first uniform's four floats (red, green, blue, alpha) live;
// the swatch follows the uniform through the value-changed event.
class QVParameterViewColor : public QVParameterView {
public:
  explicit QVParameterViewColor(QVParameter *parameter);
  ~QVParameterViewColor() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // The swatch took a colour from its dialog.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUIColorChooser *mChooser = nullptr; // child of the "Value" row
};
