#include "v/v_MIDIMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Decoded {
  std::vector<std::uint8_t> bytes;
  std::int32_t type, channel, data1, data2;
  std::size_t size;
};

TEST(MIDIMessage, DecodesBytesByStatus) {
  const std::vector<Decoded> cases = {
      {{0x90, 0x3C, 0x64}, 0x90, 0, 60, 100, 3},
      {{0x9F, 0x3C, 0x00}, 0x90, 15, 60, 0, 3}, // velocity 0 stays a note-on
      {{0xE3, 0x00, 0x40}, 0xE0, 3, 8192, 0, 3},
      {{0xC5, 0x07}, 0xC0, 5, 7, 0, 2},
      {{0xF8}, 0xF8, 0, 0, 0, 1},
      {{0x90, 0x3C}, 0, 0, 0, 0, 0}, // too short
      {{0x3C, 0x64}, 0, 0, 0, 0, 0}, // no status byte
      {{0xF7}, 0, 0, 0, 0, 0},
      {{0xFD}, 0, 0, 0, 0, 0},
      {{0xF0, 0x7E}, 0, 0, 0, 0, 0}, // unterminated system exclusive
  };
  for (const Decoded &c : cases) {
    const v::MIDIMessage m(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(m.type, c.type) << int(c.bytes[0]);
    EXPECT_EQ(m.channel, c.channel) << int(c.bytes[0]);
    EXPECT_EQ(m.data1, c.data1) << int(c.bytes[0]);
    EXPECT_EQ(m.data2, c.data2) << int(c.bytes[0]);
    EXPECT_EQ(m.GetSize(), c.size) << int(c.bytes[0]);
  }
}

TEST(MIDIMessage, PacksWireBytesBackAsReceived) {
  const std::uint8_t bend[] = {0xE3, 0x00, 0x40};
  EXPECT_EQ(v::MIDIMessage(bend, 3).GetWireBytes(), std::vector<std::uint8_t>(bend, bend + 3));
  EXPECT_EQ(v::MIDIMessage(1, 0x90, 60, 100).ToHexString(), "913C64");
  const std::uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0xF7};
  const v::MIDIMessage s(sysex, 4);
  EXPECT_EQ(s.GetSize(), 4u);
  EXPECT_EQ(s.ToHexString(), "F07E7FF7");
  EXPECT_EQ(v::MIDIMessage().ToHexString(), "");
}

TEST(MIDIMessage, NamesTypesWithoutChannelBits) {
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0xB0), "CONTROLCHANGE");
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0xE0), "PITCHBEND");
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0x91), "UNKNOWN");
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0), "UNKNOWN");
}

TEST(MIDIMessage, EqualityIgnoresTheTimeStamp) {
  v::MIDIMessage a(0, 0xB0, 7, 10);
  v::MIDIMessage b(0, 0xB0, 7, 10);
  b.timestamp += 1000000;
  EXPECT_EQ(a, b);
  b.data2 = 11;
  EXPECT_NE(a, b);
}

} // namespace
