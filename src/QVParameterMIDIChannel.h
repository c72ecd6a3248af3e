#pragma once

#include "QVParameterTexture2D.h"

#include "v/v_MIDIMessage.h"

#include <Poco/SharedPtr.h>

#include <array>
#include <cstdint>
#include <string>

namespace v {
class MIDI;
class MIDIEndpoint;
} // namespace v

// The state of one MIDI channel (or of all, channel 0) as a 32 x 32
// single-channel texture. Data values are stored doubled (0..254), in
// regions 127 bytes apart:
//   n        release velocity of note n (0 after a note-on of n)
//   127 + n  velocity of note n (0 after a note-off of n)
//   254 + n  polyphonic pressure of note n
//   381 + n  controller n
//   508      program, 509 channel pressure,
//   510      pitch bend: bend / 16383 x 255.
// Received data bytes are taken as 7 bits (14 for the bend), so a bad
// message can never write outside its slot. System-exclusive messages are
// ignored. Messages arrive on the main thread through the input ports'
// events; the texture is uploaded in the next update after a change.
class QVParameterMIDIChannel : public QVParameterTexture2D {
public:
  static constexpr std::size_t SIZE = 1024;

  QVParameterMIDIChannel(const std::string &displayName, const std::string &variableName);
  ~QVParameterMIDIChannel() override;

  void Update() override;

  std::int32_t GetChannel() const { return channel_; }
  // 0 all channels, 1 to 16 one channel. A change clears every stored
  // value and fires settingsChanged.
  void SetChannel(std::int32_t channel);

  // Applies one received message (the handler of every input's events).
  void ApplyMessage(const v::MIDIMessage &message);

  const std::array<std::uint8_t, SIZE> &GetBytes() const { return bytes_; }

private:
  bool OnMessage(void *sender, Poco::SharedPtr<v::MIDIMessage> &message);
  bool OnEndpointAdded(void *sender, v::MIDIEndpoint *&endpoint);
  void Listen(v::MIDIEndpoint *endpoint);

  bool changed_ = true;
  std::int32_t channel_ = 0;
  std::array<std::uint8_t, SIZE> bytes_{};
  // The service the handlers are attached to, which outlives the parameter.
  v::MIDI *midi_ = nullptr;
};
