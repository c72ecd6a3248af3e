#pragma once

#include "QVParameterView.h"

namespace v {
class GUIPopup;
}

// The MIDI channel parameter: "Channel" picks the channel the texture
// listens to ("Any", "1" to "16"), then the texture (without the "File"
// row). A pick goes to QVParameterMIDIChannel::SetChannel, which announces
// only a change; the popup shows the parameter's channel again on every
// settings change.
class QVParameterViewMIDIChannel : public QVParameterView {
public:
  // The parameter is a QVParameterMIDIChannel.
  explicit QVParameterViewMIDIChannel(QVParameter *parameter);
  ~QVParameterViewMIDIChannel() override;

  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnPopupChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *mPopup = nullptr;               // "value" of the "Channel" row
  QVEditViewTexture2D *mTextureView = nullptr; // the last child
};
