#pragma once

#include <Poco/Timestamp.h>

#include <cstdint>
#include <vector>

namespace v {

struct MIDIMessage;

// One registered or non-registered parameter change, assembled by an input's
// decoder from a run of control changes (parameter number MSB/LSB, then data
// entry). Copied by value; the value of an input's RPN event.
struct MIDIRPNMessage {
  // 0 to 15.
  std::int32_t channel = 0;
  // 14 bits.
  std::int32_t parameter = 0;
  // 7 or 14 bits.
  std::int32_t value = 0;
  // A non-registered parameter number.
  bool nrpn = false;
  // When the decoder completed it.
  Poco::Timestamp timestamp;

  // The six control changes that carry it, in sending order: parameter
  // number MSB and LSB (99/98 for a non-registered number, 101/100 for a
  // registered one), data entry MSB (6) and LSB (38, always sent, so a
  // 7-bit value travels as MSB 0), then the null pair 101/100 = 127, for
  // non-registered numbers too.
  std::vector<MIDIMessage> ToMIDIMessages() const;
};

} // namespace v
