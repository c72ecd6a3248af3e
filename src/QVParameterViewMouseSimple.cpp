/*
 * Shows a pointer parameter's settings and coordinates and sends control edits back to it. The
 * constructor builds the rows, hooks the controls to one handler, then runs the three parameter
 * handlers itself to fill them. From there OnControlChanged calls a setter on the parameter, and
 * the parameter's events bring its state back into the controls and labels.
 */
#include "QVParameterViewMouseSimple.h"

#include "QVParameterMouseSimple.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_Text.h"

namespace {

using ControlHandler = v::EventHandler<QVParameterViewMouseSimple, v::VoidEventArg>;

const char *const kPositionRow = "XY";

} // namespace

// startRow_ is set before the body because its text is the key of the start row: AddLabelPairRow,
// SetRowLabelPairText and FindView must all get the same string.
QVParameterViewMouseSimple::QVParameterViewMouseSimple(QVParameter *parameter)
    : QVParameterView(parameter),
      startRow_(std::string("XY ") + QVText(kStartPoint)) {
  const std::string drag = QVText(kDrag);
  mVariantPopup = AddPopupRow(QVText(kVariant), {drag, drag + " + " + QVText(kStartPoint)});
  mVariantPopup->selectionChangedEvent.AddHandler(
      ControlHandler(this, &QVParameterViewMouseSimple::OnControlChanged));
  const std::string invert = QVText(kInvert);
  mNormalizeBox = AddCheckboxRow(QVText(kNormalize));
  mInvertXBox = AddCheckboxRow(invert + " X");
  mInvertYBox = AddCheckboxRow(invert + " Y");
  for (v::GUICheckbox *box : {mNormalizeBox, mInvertXBox, mInvertYBox})
    box->toggledEvent.AddHandler(
        ControlHandler(this, &QVParameterViewMouseSimple::OnControlChanged));
  const std::vector<v::GUILabel *> position = AddLabelPairRow(kPositionRow);
  mPositionLabels = {position[0], position[1]};
  const std::vector<v::GUILabel *> start = AddLabelPairRow(startRow_);
  mStartLabels = {start[0], start[1]};

  // No event has arrived yet, so the handlers are called by hand. They use the popup, the boxes
  // and the label rows, which must all exist by now.
  v::VoidEventArg none;
  OnValueChanged(nullptr, none);
  OnSettingsChanged(nullptr, none);
  OnUniformChanged(nullptr, none);
}

QVParameterViewMouseSimple::~QVParameterViewMouseSimple() = default;

bool QVParameterViewMouseSimple::OnValueChanged(void *, v::VoidEventArg &) {
  const auto *mouse = dynamic_cast<const QVParameterMouseSimple *>(GetParameter());
  if (mouse == nullptr)
    return false;
  // A variant other than 0 or 1 leaves the labels as they were.
  const std::int32_t variant = mouse->GetVariant();
  if (variant != 0 && variant != 1)
    return false;
  const glm::vec4 values = ReadFloat4();
  // Variant 0 converts components 0 and 1 for the XY row. Variant 1 also converts 2 and 3 for the
  // start row.
  const int count = variant == 0 ? 2 : 4;
  for (int i = 0; i < count; ++i)
    v::FloatToText(values[i], texts_[static_cast<std::size_t>(i)]);
  SetRowLabelPairText(kPositionRow, texts_[0], texts_[1]);
  if (variant == 1)
    SetRowLabelPairText(startRow_, texts_[2], texts_[3]);
  return false;
}

bool QVParameterViewMouseSimple::OnSettingsChanged(void *, v::VoidEventArg &) {
  if (const auto *mouse = dynamic_cast<const QVParameterMouseSimple *>(GetParameter())) {
    mVariantPopup->SetSelectedIndex(mouse->GetVariant());
    mNormalizeBox->SetChecked(mouse->GetNormalize());
    mInvertXBox->SetChecked(mouse->GetInvertX());
    mInvertYBox->SetChecked(mouse->GetInvertY());
  }
  return false;
}

bool QVParameterViewMouseSimple::OnUniformChanged(void *sender, v::VoidEventArg &arg) {
  ShowStartRow();
  return QVParameterView::OnUniformChanged(sender, arg);
}

// A parameter of another kind hides the row too.
void QVParameterViewMouseSimple::ShowStartRow() {
  const auto *mouse = dynamic_cast<const QVParameterMouseSimple *>(GetParameter());
  if (v::GUIView *row = FindView(startRow_))
    row->SetVisible(mouse != nullptr && mouse->GetVariant() != 0);
}

bool QVParameterViewMouseSimple::OnControlChanged(void *sender, v::VoidEventArg &) {
  auto *mouse = dynamic_cast<QVParameterMouseSimple *>(GetParameter());
  if (mouse == nullptr)
    return true;
  if (sender == mVariantPopup) {
    // A negative index does not reach the setter.
    if (mVariantPopup->selectedIndex >= 0)
      mouse->SetVariant(mVariantPopup->selectedIndex);
  } else if (sender == mNormalizeBox) {
    mouse->SetNormalize(mNormalizeBox->isChecked);
  } else if (sender == mInvertXBox) {
    // The setter takes both axes at once: with Y already inverted, ticking X calls SetInvert(true,
    // true), so Y stays inverted.
    mouse->SetInvert(mInvertXBox->isChecked, mouse->GetInvertY());
  } else if (sender == mInvertYBox) {
    mouse->SetInvert(mouse->GetInvertX(), mInvertYBox->isChecked);
  }
  return true;
}
