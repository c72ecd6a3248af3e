/*
 * Converts between MIDI wire bytes, a packed word, hexadecimal text and decoded fields. The
 * constructors that take bytes, a word or text rely on Decode, which leaves type at 0 on failure;
 * the way back runs from GetPacked through GetWireBytes to ToHexString. The switches over type in
 * Decode, GetPacked and GetSize must agree, because Parse advances by GetSize and GetWireBytes
 * cuts the packed word to that length.
 */
#include "v/v_MIDIMessage.h"

#include <Poco/NumberParser.h>
#include <Poco/NumberFormatter.h>
#include <Poco/RegularExpression.h>

namespace v {

MIDIMessage::MIDIMessage() = default;

MIDIMessage::MIDIMessage(std::int32_t channel_, std::int32_t type_, std::int32_t data1_,
                         std::int32_t data2_)
    : type(type_), channel(channel_), data1(data1_), data2(data2_) {}

MIDIMessage::MIDIMessage(const std::uint8_t *bytes, std::size_t length) {
  Decode(bytes, length);
}

// 0x00643C90 unpacks to 90 3C 64 00: a note-on for channel 0 with data 60 and 100, the fourth byte
// being ignored.
MIDIMessage::MIDIMessage(std::uint32_t packed) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
      static_cast<std::uint8_t>((packed >> 16) & 0xFF),
      static_cast<std::uint8_t>((packed >> 24) & 0xFF)};
  Decode(bytes, sizeof bytes);
}

MIDIMessage::MIDIMessage(const std::string &hex) {
  // Compiled once for the process; matching through a const expression is
  // safe from any thread.
  static const Poco::RegularExpression kNonWord("\\W");
  std::string digits = hex;
  kNonWord.subst(digits, "", Poco::RegularExpression::RE_GLOBAL);
  if (digits.size() < 2 || digits.size() % 2 != 0)
    return;
  // Bytes are collected first and decoded only once every pair has parsed, so a bad pair late in
  // the text leaves all fields at their defaults.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned value = 0;
    // Underscores pass the filter but are no digit; a pair holding one
    // fails here like any other.
    if (!Poco::NumberParser::tryParseHex(digits.substr(i, 2), value))
      return;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  Decode(bytes.data(), bytes.size());
}

std::vector<MIDIMessage> MIDIMessage::Parse(const std::uint8_t *bytes, std::size_t length) {
  std::vector<MIDIMessage> messages;
  std::size_t offset = 0;
  while (bytes && offset < length) {
    // Each message is offered all remaining bytes. 90 3C 64 F8 gives a note-on of size 3, then a
    // clock at offset 3.
    MIDIMessage message(bytes + offset, length - offset);
    // Type 0 has size 0, so going on would retry the same offset forever.
    if (message.type == 0)
      break;
    // A decoded message always takes at least its status byte.
    offset += message.GetSize();
    messages.push_back(std::move(message));
  }
  return messages;
}

void MIDIMessage::Decode(const std::uint8_t *bytes, std::size_t length) {
  if (!bytes || length == 0 || bytes[0] < 0x80) {
    return;
  }
  const std::int32_t status = bytes[0];
  // 0x93 splits into type 0x90 and channel 3, while 0xF8 stays whole with channel 0.
  std::int32_t t = status < 0xF0 ? (status & 0xF0) : status;
  const std::int32_t c = status < 0xF0 ? (status & 0x0F) : 0;
  bool valid = false;
  switch (t) {
  case 0x80:
  case 0x90:
  case 0xA0:
  case 0xB0:
    // The assignment inside the condition is intended: it records the length check that guards the
    // reads below.
    if ((valid = length >= 3)) {
      data1 = bytes[1];
      data2 = bytes[2];
    }
    break;
  case 0xC0:
  case 0xD0:
  case 0xF1:
  case 0xF3:
    if ((valid = length >= 2)) {
      data1 = bytes[1];
    }
    break;
  case 0xE0:
  case 0xF2:
    if ((valid = length >= 3)) {
      // E0 00 40 gives 64 * 128 + 0 = 8192, the centre of the bend range.
      data1 = bytes[2] * 128 + bytes[1];
    }
    break;
  case 0xF0:
    // A lone 0xF0 fails here, since its last byte is the status itself.
    if ((valid = bytes[length - 1] == 0xF7)) {
      data.assign(reinterpret_cast<const char *>(bytes), length);
    }
    break;
  case 0xF6:
  case 0xF8:
  case 0xFA:
  case 0xFB:
  case 0xFC:
  case 0xFE:
  case 0xFF:
    valid = true;
    break;
  default:
    break;
  }
  // Type is set last and only on success, so a truncated message keeps type 0.
  if (valid) {
    type = t;
    channel = c;
  }
}

std::string MIDIMessage::GetTypeName(std::int32_t type) {
  switch (type) {
  case 0x80: return "NOTE_OFF";
  case 0x90: return "NOTE_ON";
  case 0xA0: return "POLYPRESSURE";
  case 0xB0: return "CONTROLCHANGE";
  case 0xC0: return "PROGRAMCHANGE";
  case 0xD0: return "CHANNELPRESSURE";
  case 0xE0: return "PITCHBEND";
  case 0xF0: return "SYSTEMEXCLUSIVE";
  case 0xF1: return "QUARTERFRAME";
  case 0xF2: return "SONGPOSITION";
  case 0xF3: return "SONGSELECT";
  case 0xF6: return "TUNEREQUEST";
  case 0xF8: return "CLOCK";
  case 0xFA: return "START";
  case 0xFB: return "CONTINUE";
  case 0xFC: return "STOP";
  case 0xFE: return "ACTIVESENSING";
  case 0xFF: return "SYSTEMRESET";
  default: return "UNKNOWN";
  }
}

std::uint32_t MIDIMessage::GetPacked() const {
  // The channel must be 0 to 15; a larger one would change the type bits.
  const std::uint32_t status = static_cast<std::uint32_t>(type | channel) & 0xFF;
  std::uint32_t b1 = 0;
  std::uint32_t b2 = 0;
  switch (type) {
  case 0x80:
  case 0x90:
  case 0xA0:
  case 0xB0:
    b1 = static_cast<std::uint32_t>(data1) & 0xFF;
    b2 = static_cast<std::uint32_t>(data2) & 0xFF;
    break;
  case 0xC0:
  case 0xD0:
  case 0xF1:
  case 0xF3:
    b1 = static_cast<std::uint32_t>(data1) & 0xFF;
    break;
  case 0xE0:
  case 0xF2: {
    // Reverses Decode: 8192 becomes a low part of 0 and a high part of 64.
    const auto value = static_cast<std::uint16_t>(data1);
    b1 = value & 0x7F;
    b2 = (value >> 7) & 0x7F;
    break;
  }
  case 0xF6:
  case 0xF8:
  case 0xFA:
  case 0xFB:
  case 0xFC:
  case 0xFE:
  case 0xFF:
    break;
  // System exclusive also ends here, as its bytes live in data.
  default:
    return 0;
  }
  return status | (b1 << 8) | (b2 << 16);
}

std::size_t MIDIMessage::GetSize() const {
  switch (type) {
  case 0x80:
  case 0x90:
  case 0xA0:
  case 0xB0:
  case 0xE0:
  case 0xF2:
    return 3;
  case 0xC0:
  case 0xD0:
  case 0xF1:
  case 0xF3:
    return 2;
  case 0xF0:
    return data.size();
  case 0xF6:
  case 0xF8:
  case 0xFA:
  case 0xFB:
  case 0xFC:
  case 0xFE:
  case 0xFF:
    return 1;
  default:
    return 0;
  }
}

std::vector<std::uint8_t> MIDIMessage::GetWireBytes() const {
  if (type == 0xF0) {
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }
  const std::uint32_t packed = GetPacked();
  std::vector<std::uint8_t> bytes;
  // An unknown type has size 0 and so gives no bytes.
  for (std::size_t i = 0; i < GetSize(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>((packed >> (8 * i)) & 0xFF));
  }
  return bytes;
}

std::string MIDIMessage::ToHexString() const {
  std::string text;
  for (std::uint8_t byte : GetWireBytes()) {
    // Width 2 keeps the leading zero, so 5 becomes "05".
    text += Poco::NumberFormatter::formatHex(static_cast<unsigned>(byte), 2);
  }
  return text;
}

bool MIDIMessage::operator==(const MIDIMessage &other) const {
  if (type != other.type) {
    return false;
  }
  // Every system-exclusive message packs to 0, so without this branch any two would compare equal.
  if (type == 0xF0) {
    return data == other.data;
  }
  return GetPacked() == other.GetPacked();
}

} // namespace v
