/*
 * Checks the conversions between MIDI message objects, wire bytes, packed words and hexadecimal
 * text, and the expansion of an RPN into control changes. Most tests run a table of inputs through
 * one conversion and compare the decoded fields or the text that comes back. Input that does not
 * decode gives the empty message, whose type and size are 0, so failure is checked by value. No
 * MIDI service or device takes part.
 */
#include "v/v_MIDIMessage.h"
#include "v/v_MIDIRPNMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One row of the decoding table: the raw bytes, then the fields and size they must give. A row
// with zeros in all five expects the empty message.
struct Decoded {
  std::vector<std::uint8_t> bytes;
  std::int32_t type, channel, data1, data2;
  std::size_t size;
};

TEST(MIDIMessage, DecodesBytesByStatus) {
  // Type has the channel bits removed and channel holds them, so 0x9F gives 0x90 and 15. A pitch
  // bend joins its two 7-bit bytes in data1, low byte first: 0x00 and 0x40 give 64 * 128 + 0 =
  // 8192, and data2 stays 0.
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

// The word and text forms decode like the bytes they stand for; text that
// is not whole pairs of hexadecimal digits gives the empty message.
TEST(MIDIMessage, WordAndTextDecodeAsTheirBytes) {
  // The arguments are channel, type, data1 and data2, so the status byte is put together from the
  // first two.
  const v::MIDIMessage noteOn(0, 0x90, 60, 100);
  const struct {
    const char *what;
    v::MIDIMessage message;
    v::MIDIMessage expected;
  } cases[] = {
      {"word, low byte first", v::MIDIMessage(std::uint32_t{0x00643C90}), noteOn},
      {"word of a program change", v::MIDIMessage(std::uint32_t{0x000007C5}),
       v::MIDIMessage(5, 0xC0, 7, 0)},
      {"word with a data byte first", v::MIDIMessage(std::uint32_t{0x00903C64}), v::MIDIMessage()},
      {"text with blanks, lower case", v::MIDIMessage(std::string("90 3c 64")), noteOn},
      {"text with separators", v::MIDIMessage(std::string("90:3C-64\n")), noteOn},
      {"text of a pitch bend", v::MIDIMessage(std::string("E3 00 40")),
       v::MIDIMessage(3, 0xE0, 8192, 0)},
      {"odd length", v::MIDIMessage(std::string("903")), v::MIDIMessage()},
      {"not hexadecimal", v::MIDIMessage(std::string("9G3C")), v::MIDIMessage()},
      {"an underscore is no digit", v::MIDIMessage(std::string("90_C64")), v::MIDIMessage()},
      {"one digit", v::MIDIMessage(std::string("9")), v::MIDIMessage()},
      {"nothing", v::MIDIMessage(std::string()), v::MIDIMessage()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The fields are compared one by one as well, so a failure names the field that differs.
    EXPECT_EQ(c.message, c.expected);
    EXPECT_EQ(c.message.type, c.expected.type);
    EXPECT_EQ(c.message.channel, c.expected.channel);
    EXPECT_EQ(c.message.data1, c.expected.data1);
    EXPECT_EQ(c.message.data2, c.expected.data2);
    // No row holds a system exclusive, and the byte vector must stay empty for the others.
    EXPECT_TRUE(c.message.data.empty());
  }
  // Text names a system-exclusive message whole.
  const v::MIDIMessage sysex(std::string("F0 7E 7F F7"));
  EXPECT_EQ(sysex.type, 0xF0);
  EXPECT_EQ(sysex.ToHexString(), "F07E7FF7");
}

// Each message starts where the one before it ended, with the length its status byte calls for.
// The first one that fails ends the reading, and those already read are kept.
TEST(MIDIMessage, ParseReadsMessagesUntilOneDoesNotDecode) {
  const struct {
    const char *what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> expected; // ToHexString of each
  } cases[] = {
      {"a trailing data byte is ignored",
       {0x90, 0x3C, 0x64, 0xB0, 0x07, 0x7F, 0x3C},
       {"903C64", "B0077F"}},
      {"sizes by type", {0xC1, 0x05, 0xF8, 0xE0, 0x00, 0x40}, {"C105", "F8", "E00040"}},
      {"stops at a message cut short", {0xF8, 0x90, 0x3C}, {"F8"}},
      {"data bytes are taken as they come", {0x90, 0x3C, 0xF8}, {"903CF8"}},
      {"a system exclusive takes the rest", {0xF8, 0xF0, 0x01, 0xF7}, {"F8", "F001F7"}},
      {"and counts only when the rest ends in F7", {0xF0, 0x01, 0xF7, 0xF8}, {}},
      {"nothing", {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> parsed;
    for (const v::MIDIMessage &m : v::MIDIMessage::Parse(c.bytes.data(), c.bytes.size()))
      parsed.push_back(m.ToHexString());
    EXPECT_EQ(parsed, c.expected);
  }
}

// Parameter and value are each split into two 7-bit halves, high half first: 0x1234 is 36 * 128 +
// 52, sent as 0x24 and 0x34, and 0x2F05 is 94 * 128 + 5, sent as 0x5E and 0x05. The closing pair
// uses 101 and 100 for an NRPN too.
TEST(MIDIRPNMessage, TravelsAsSixControlChangesEndingWithTheNullPair) {
  const struct {
    const char *what;
    v::MIDIRPNMessage rpn;
    std::vector<std::pair<int, int>> expected; // controller, value
  } cases[] = {
      {"registered, 7-bit value", {0, 0, 2, false, {}},
       {{101, 0}, {100, 0}, {6, 0}, {38, 2}, {101, 127}, {100, 127}}},
      {"non-registered, 14-bit number and value", {9, 0x1234, 0x2F05, true, {}},
       {{99, 0x24}, {98, 0x34}, {6, 0x5E}, {38, 0x05}, {101, 127}, {100, 127}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, int>> pairs;
    for (const v::MIDIMessage &m : c.rpn.ToMIDIMessages()) {
      EXPECT_EQ(m.type, 0xB0);
      EXPECT_EQ(m.channel, c.rpn.channel);
      pairs.emplace_back(m.data1, m.data2);
    }
    EXPECT_EQ(pairs, c.expected);
  }
}

// Packing is the reverse of decoding, so the bend's 8192 must split into 0x00 and 0x40 again.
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
  // 0x91 is a note-on with channel bits left in; the lookup wants the bare type and does not mask
  // them off.
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0x91), "UNKNOWN");
  EXPECT_EQ(v::MIDIMessage::GetTypeName(0), "UNKNOWN");
}

TEST(MIDIMessage, EqualityIgnoresTheTimeStamp) {
  v::MIDIMessage a(0, 0xB0, 7, 10);
  v::MIDIMessage b(0, 0xB0, 7, 10);
  // Moves the time stamps apart, so that equality can hold only if they are not compared.
  b.timestamp += 1000000;
  EXPECT_EQ(a, b);
  b.data2 = 11;
  EXPECT_NE(a, b);
}

} // namespace
