/*
 * Turns a parameter change back into the control changes that transmit it.
 */
#include "v/v_MIDIRPNMessage.h"

#include "v/v_MIDIMessage.h"

namespace v {

std::vector<MIDIMessage> MIDIRPNMessage::ToMIDIMessages() const {
  constexpr std::int32_t kControlChange = 0xB0;
  // A value of 300 is sent as 300 >> 7 = 2, then 300 & 0x7F = 44.
  return {
      MIDIMessage(channel, kControlChange, nrpn ? 99 : 101, parameter >> 7),
      MIDIMessage(channel, kControlChange, nrpn ? 98 : 100, parameter & 0x7F),
      MIDIMessage(channel, kControlChange, 6, value >> 7),
      MIDIMessage(channel, kControlChange, 38, value & 0x7F),
      MIDIMessage(channel, kControlChange, 101, 127),
      MIDIMessage(channel, kControlChange, 100, 127),
  };
}

} // namespace v
