#pragma once

#include <Poco/Timestamp.h>

#include <cstdint>
#include <string>

namespace v {

// One MIDI message, copied by value and carried across threads in a shared
// pointer.
struct MIDIMessage {
  // Channel messages: the status with the channel bits cleared (0x80 ...
  // 0xE0); system messages: the whole status (0xF0 ... 0xFF); 0: no message.
  std::int32_t type = 0;
  // 0 to 15 for channel messages, 0 otherwise.
  std::int32_t channel = 0;
  // The first data byte; for pitch bend (0xE0) and song position (0xF2) the
  // whole 14-bit value, second byte x 128 + first byte.
  std::int32_t data1 = 0;
  // The second data byte, 0 where the message has none.
  std::int32_t data2 = 0;
  // The bytes of a system-exclusive message, 0xF0 and 0xF7 included.
  std::string data;
  // When the message was made (for received ones: when it arrived).
  Poco::Timestamp timestamp;
};

} // namespace v
