/*
 * Keeps a popup and the parameter's pad number in step, each settings event setting the popup and
 * each pick setting the parameter.
 */
#include "QVParameterViewGamePad.h"

#include "QVParameterGamePad.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

QVParameterViewGamePad::QVParameterViewGamePad(QVParameter *parameter)
    : QVParameterView(parameter) {
  mPopup = AddPopupRow(QVText(kGamepad), QVGamePadNumbers());
  mPopup->selectionChangedEvent.AddHandler(v::EventHandler<QVParameterViewGamePad, v::VoidEventArg>(
      this, &QVParameterViewGamePad::OnPopupChanged));
  mTextureView = AddTextureView(false);
  v::VoidEventArg none;
  // Called by hand for the first selection, after the popup exists.
  OnSettingsChanged(nullptr, none);
}

QVParameterViewGamePad::~QVParameterViewGamePad() = default;

bool QVParameterViewGamePad::OnSettingsChanged(void *, v::VoidEventArg &) {
  // The index is the pad number without an offset, here and in OnPopupChanged, so the first item
  // is pad 0.
  if (const auto *pad = dynamic_cast<const QVParameterGamePad *>(GetParameter()))
    mPopup->SetSelectedIndex(pad->GetGamePad());
  return false;
}

bool QVParameterViewGamePad::OnPopupChanged(void *, v::VoidEventArg &) {
  if (auto *pad = dynamic_cast<QVParameterGamePad *>(GetParameter()))
    pad->SetGamePad(mPopup->selectedIndex);
  return true;
}
