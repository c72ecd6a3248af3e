#pragma once

#include "QVParameterView.h"

#include <array>
#include <string>

namespace v {
class GUICheckbox;
class GUILabel;
class GUIPopup;
} // namespace v

// The pointer parameter: "Variant" (the drag position alone, or with the
// position where the drag started), "Normalize", "Invert X", "Invert Y",
// then the coordinates the shader gets: "XY", and "XY Start" while the
// variant carries the start.
//
// Choosing a variant reaches the view twice: the parameter replaces its
// uniform (the uniform event: the start row and the header's type title)
// and then announces its settings (the controls). Every control calls one
// setter of the parameter; the invert boxes pass the other axis's flag as
// the parameter holds it.
class QVParameterViewMouseSimple : public QVParameterView {
public:
  // The parameter is a QVParameterMouseSimple.
  explicit QVParameterViewMouseSimple(QVParameter *parameter);
  ~QVParameterViewMouseSimple() override;

  // The coordinates into the labels.
  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // The controls show the parameter's settings.
  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  // The start row follows the variant; then the header.
  bool OnUniformChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *mVariantPopup = nullptr;
  v::GUICheckbox *mNormalizeBox = nullptr;
  v::GUICheckbox *mInvertXBox = nullptr;
  v::GUICheckbox *mInvertYBox = nullptr;
  std::array<v::GUILabel *, 2> mPositionLabels{}; // "XY"
  std::array<v::GUILabel *, 2> mStartLabels{};    // "XY Start"

private:
  void ShowStartRow();

  std::string startRow_;
  // The texts last written, reused while the pointer moves.
  std::array<std::string, 4> texts_;
};
