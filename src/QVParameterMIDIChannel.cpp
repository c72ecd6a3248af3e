/*
 * Collects MIDI messages into a byte array and uploads it as a texture. Handlers on the input
 * endpoints feed ApplyMessage, which filters by channel and writes the bytes; Update later sends
 * them in one go. However many messages arrive between two updates, there is one upload and one
 * valueChanged.
 */
#include "QVParameterMIDIChannel.h"

#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"

using MessageHandler = v::EventHandler<QVParameterMIDIChannel, Poco::SharedPtr<v::MIDIMessage>>;
using EndpointHandler = v::EventHandler<QVParameterMIDIChannel, v::MIDIEndpoint *>;

QVParameterMIDIChannel::QVParameterMIDIChannel(const std::string &displayName,
                                               const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName) {
  kind_ = 9;
  CreateOwnTexture(32, 32);
  Quorvane *app = Quorvane::GetInstance();
  midi_ = app ? app->GetMIDI(true) : nullptr;
  if (!midi_) {
    return;
  }
  // Inputs that already exist are attached here; those that appear later come through
  // OnEndpointAdded.
  for (v::MIDIEndpoint *endpoint : midi_->GetInputs()) {
    Listen(endpoint);
  }
  midi_->EndpointAddedEvent.AddHandler(
      EndpointHandler(this, &QVParameterMIDIChannel::OnEndpointAdded));
}

QVParameterMIDIChannel::~QVParameterMIDIChannel() {
  if (!midi_) {
    return;
  }
  // The handlers point at this object and the service outlives it, so each has to be removed. A
  // newly built handler with the same object and method identifies the one added.
  midi_->EndpointAddedEvent.RemoveHandler(
      EndpointHandler(this, &QVParameterMIDIChannel::OnEndpointAdded));
  for (v::MIDIEndpoint *endpoint : midi_->GetInputs()) {
    endpoint->MessageEvent.RemoveHandler(MessageHandler(this, &QVParameterMIDIChannel::OnMessage));
  }
}

void QVParameterMIDIChannel::Listen(v::MIDIEndpoint *endpoint) {
  if (endpoint && endpoint->IsInput()) {
    endpoint->MessageEvent.AddHandler(MessageHandler(this, &QVParameterMIDIChannel::OnMessage));
  }
}

bool QVParameterMIDIChannel::OnEndpointAdded(void *, v::MIDIEndpoint *&endpoint) {
  Listen(endpoint);
  return false;
}

bool QVParameterMIDIChannel::OnMessage(void *, Poco::SharedPtr<v::MIDIMessage> &message) {
  if (!message.isNull()) {
    ApplyMessage(*message);
  }
  return false;
}

void QVParameterMIDIChannel::ApplyMessage(const v::MIDIMessage &message) {
  if (message.type == 0xF0) {
    return;
  }
  // The setting counts channels from 1 and messages count from 0: setting 10 accepts message
  // channel 9.
  if (channel_ != 0 && channel_ != message.channel + 1) {
    return;
  }
  changed_ = true;
  const int data1 = message.data1 & 0x7F;
  const auto doubled = [](int data) { return static_cast<std::uint8_t>((data & 0x7F) * 2); };
  switch (message.type) {
  case 0x80:
    bytes_[data1] = doubled(message.data2);
    bytes_[127 + data1] = 0;
    break;
  case 0x90:
    // Note 60 struck with velocity 100 clears byte 60 and sets byte 187 to 200.
    bytes_[data1] = 0;
    bytes_[127 + data1] = doubled(message.data2);
    break;
  case 0xA0:
    bytes_[254 + data1] = doubled(message.data2);
    break;
  case 0xB0:
    bytes_[381 + data1] = doubled(message.data2);
    break;
  case 0xC0:
    bytes_[508] = doubled(message.data1);
    break;
  case 0xD0:
    bytes_[509] = doubled(message.data1);
    break;
  case 0xE0: {
    const int bend = message.data1 & 0x3FFF;
    // A centred bend of 8192 gives about 127.5, cut to 127.
    bytes_[510] = static_cast<std::uint8_t>(static_cast<int>(bend / 16383.0f * 255.0f));
    break;
  }
  default:
    break;
  }
}

void QVParameterMIDIChannel::SetChannel(std::int32_t channel) {
  if (channel == channel_) {
    return;
  }
  channel_ = channel;
  // Marks the cleared bytes for upload, so values of the former channel leave the texture even if
  // no message follows.
  changed_ = true;
  bytes_.fill(0);
  settingsChanged.Notify(this);
}

void QVParameterMIDIChannel::Update() {
  // changed_ starts as true, so the first update uploads the initial zeros.
  if (!changed_) {
    return;
  }
  changed_ = false;
  UploadOwnTexture(bytes_.data(), bytes_.size());
  valueChanged.Notify(this);
}
