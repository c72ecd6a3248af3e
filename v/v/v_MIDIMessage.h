#pragma once

#include <Poco/Timestamp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

// One decoded MIDI message, copied by value. Channel messages keep their
// status with the channel bits cleared in `type` (0x80 ... 0xE0) and the
// channel (0..15) in `channel`; system messages keep their whole status byte
// and channel 0. Pitch bend (0xE0) and song position (0xF2) carry their 14-bit
// value (second data byte * 128 + first) whole in `data1`. A `type` of 0 is no
// valid message. Data bytes are kept as given, not masked to seven bits.
//
// Decoding never throws: bytes that do not form a message give `type` 0.
struct MIDIMessage {
  // All numbers 0, no data, stamped now.
  MIDIMessage();
  // Stores the four numbers unchanged; channel first.
  MIDIMessage(std::int32_t channel, std::int32_t type, std::int32_t data1, std::int32_t data2);
  // Decodes one message from the start of the bytes. There is no running
  // status: a sequence that begins with a data byte gives no message.
  MIDIMessage(const std::uint8_t *bytes, std::size_t length);
  // Decodes the four bytes of the word, least significant first (the form
  // GetPacked gives).
  explicit MIDIMessage(std::uint32_t packed);
  // Decodes hexadecimal text ("90 3c 64"): everything but letters, digits
  // and underscores is dropped, then each pair of digits is one byte. Text
  // of odd length (or under two digits) or holding a pair that is no
  // hexadecimal number gives the empty message, never a part of one.
  explicit MIDIMessage(const std::string &hex);

  // The messages at the start of the bytes, one after the other, each
  // taking the bytes its type uses. Stops at the first one that does not
  // decode; a system-exclusive message takes all the rest and counts only
  // when the rest ends in 0xF7.
  static std::vector<MIDIMessage> Parse(const std::uint8_t *bytes, std::size_t length);

  // "NOTE_ON", "CONTROLCHANGE", ...; "UNKNOWN" for any other value (a type
  // with channel bits set included).
  static std::string GetTypeName(std::int32_t type);

  // The wire bytes in little-endian order: status in bits 0-7, then the
  // first and second data byte; 0 for system exclusive and unknown types.
  std::uint32_t GetPacked() const;
  // Bytes on the wire (the data length for system exclusive).
  std::size_t GetSize() const;
  // What goes out on a port.
  std::vector<std::uint8_t> GetWireBytes() const;
  // Each wire byte as two upper-case hexadecimal digits.
  std::string ToHexString() const;

  // Equal type and, for system exclusive, equal data, else equal packed
  // words; the time stamp is ignored.
  bool operator==(const MIDIMessage &other) const;
  bool operator!=(const MIDIMessage &other) const { return !(*this == other); }

  std::int32_t type = 0;
  std::int32_t channel = 0;
  std::int32_t data1 = 0;
  std::int32_t data2 = 0;
  // The complete bytes of a system-exclusive message, 0xF0 ... 0xF7.
  std::string data;
  Poco::Timestamp timestamp;

private:
  void Decode(const std::uint8_t *bytes, std::size_t length);
};

} // namespace v
