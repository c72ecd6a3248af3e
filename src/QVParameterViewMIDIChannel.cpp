/*
 * Keeps a popup and the parameter's MIDI channel in step: a settings event selects the item, and a
 * pick sets the channel. Index and channel number are the same in both directions.
 */
#include "QVParameterViewMIDIChannel.h"

#include "QVParameterMIDIChannel.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

QVParameterViewMIDIChannel::QVParameterViewMIDIChannel(QVParameter *parameter)
    : QVParameterView(parameter) {
  mPopup = AddPopupRow(QVText(kChannel), QVMIDIChannelTitles());
  mPopup->selectionChangedEvent.AddHandler(
      v::EventHandler<QVParameterViewMIDIChannel, v::VoidEventArg>(
          this, &QVParameterViewMIDIChannel::OnPopupChanged));
  mTextureView = AddTextureView(false);
  v::VoidEventArg none;
  // Called by hand for the first selection; it uses mPopup, so the row must be built before.
  OnSettingsChanged(nullptr, none);
}

QVParameterViewMIDIChannel::~QVParameterViewMIDIChannel() = default;

bool QVParameterViewMIDIChannel::OnSettingsChanged(void *, v::VoidEventArg &) {
  if (const auto *midi = dynamic_cast<const QVParameterMIDIChannel *>(GetParameter()))
    mPopup->SetSelectedIndex(midi->GetChannel());
  return false;
}

bool QVParameterViewMIDIChannel::OnPopupChanged(void *, v::VoidEventArg &) {
  // "Any" is channel 0, "1" to "16" the channels.
  auto *midi = dynamic_cast<QVParameterMIDIChannel *>(GetParameter());
  // A negative index names no item and leaves the channel alone.
  if (midi != nullptr && mPopup->selectedIndex >= 0)
    midi->SetChannel(mPopup->selectedIndex);
  return true;
}
