#pragma once

#include <Poco/Timestamp.h>

#include <cstdint>

namespace v {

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
};

} // namespace v
